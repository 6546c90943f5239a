// Databases and their table operations: a folder's or a server's connection answers
// each (see BdeEngine.h).
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bde/BdeInternal.h"

namespace sa::bde {
namespace detail {

// An owner before a point is dropped from a server's table names.
std::string withoutOwner(const Database* database, const std::string& table) {
    // A null database and a folder's database keep the name whole, point included, so only a
    // server's names are cut.
    if (database == nullptr || database->folder.size() > 0)
        return table;
    // Only the first point counts: "A.ORDERS" becomes "ORDERS", "A.B.C" becomes "B.C", and a name
    // without a point comes back unchanged.
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

namespace {

// Identifies the running boot of this host. The result is empty when the file cannot be read, and
// processGone then declines to judge.
std::string bootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// A process's start (clock ticks after boot, field 22 of its stat line); empty when it
// does not run.
std::string startOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::string();
    // The command name, in parentheses, may hold blanks: the fields count after it.
    const std::size_t close = line.rfind(')');
    // The search runs from the end because the command name may itself hold a closing parenthesis;
    // only the last one surely ends it.
    if (close == std::string::npos)
        return std::string();
    // The first word after the parenthesis is field 3, so the count starts at 3 and 19 words are
    // passed over before field 22 is returned.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n)
        if (n == 22)
            return field;
    return std::string();
}

}  // namespace

// Builds four words parted by blanks, which processGone reads back in the same order. The number
// of a finished process can be given out again, so the start time is what tells two holders of one
// number apart.
std::string processTag() {
    const long pid = static_cast<long>(::getpid());
    return "HOST " + bootId() + " " + std::to_string(pid) + " " + startOf(pid);
}

// Answers true only when the tag is well formed, comes from this boot of this host and its process
// no longer runs. Every doubtful case gives false, so a holder that cannot be judged counts as
// still there. A tag written without a boot id, such as "HOST  123 456", falls one word short here
// and gives false too.
bool processGone(const std::string& tag) {
    std::istringstream in(tag);
    std::string kind, boot, start;
    long pid = 0;
    if (!(in >> kind >> boot >> pid >> start) || kind != "HOST" || pid <= 0)
        return false;
    // Another host's process (or this host's before it started again) is not known here.
    const std::string ours = bootId();
    // An empty boot id of our own proves nothing about the tag, so it must not reach the look at
    // the process list.
    if (ours.empty() || boot != ours)
        return false;
    // No start means that no such process runs; a different start means that its number now
    // belongs to another. With 5000 in the tag, a process started at 9000 is not the holder, so
    // the holder is gone.
    const std::string now = startOf(pid);
    return now.empty() || now != start;
}

std::string Connection::holderTag() {
    return processTag();
}

// The verdict comes back in gone, and the return code is 0 even for a tag that cannot be read, for
// which gone is false.
short Connection::holderGone(const std::string& tag, bool& gone) {
    gone = processGone(tag);
    return 0;
}

}  // namespace detail

using detail::withoutOwner;

// Gives the bound in milliseconds from a setting in seconds: "2.5" yields 2500. Without a usable
// entry the default yields 30000. The loop does not stop at a match, so the last valid entry wins.
std::int64_t waitBound() {
    constexpr double kDefaultSeconds = 30;
    double seconds = kDefaultSeconds;
    if (auto init = configList("\\SYSTEM\\INIT"))
        for (const auto& entry : *init)
            if (::strcasecmp(entry.name.c_str(), "RESERVATION WAIT") == 0) {
                char* end = nullptr;
                const double given = std::strtod(entry.value.c_str(), &end);
                // An end still at the start of the text means that no number was read. Zero,
                // negative values and a full day (86400) or more are ignored, leaving the earlier
                // value; text after the number is accepted, so "45 s" counts as 45.
                if (end != entry.value.c_str() && given > 0 && given < 86400)
                    seconds = given;
            }
    return static_cast<std::int64_t>(seconds * 1000);
}

short setLockWait(Database* database, std::int64_t milliseconds) {
    if (database == nullptr)
        return kDriverNotSupported;
    // Zero and negative waits are raised to one millisecond, so the connection is never handed a
    // bound below 1 from here.
    return database->connection->setLockWait(milliseconds < 1 ? 1 : milliseconds);
}

short databaseState(Database* database) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->state();
}

short beginTransaction(Database* database) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->begin();
}

short commitTransaction(Database* database) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->commit();
}

void rollbackTransaction(Database* database) {
    if (database != nullptr)
        database->connection->rollback();
}

bool ddlInTransaction(Database* database) {
    return database != nullptr && database->connection->ddlInTransaction();
}

std::string holderTag(Database* database) {
    // Without a database the tag still names this process, in the form that processGone
    // understands.
    return database ? database->connection->holderTag() : detail::processTag();
}

short holderGone(Database* database, const std::string& tag, bool& gone) {
    // Cleared before the null check, so a caller that gets an error code does not find a stale
    // true.
    gone = false;
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->holderGone(tag, gone);
}

// Opens an existing directory. The output is set to null before anything can fail, so it is
// non-null only on success; the caller then ends its use with closeDatabase.
short openDatabase(const std::string& name, Database** database) {
    if (database == nullptr)
        return kInvalidParameter;
    *database = nullptr;
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDriverNotSupported;
    std::string folder = name;
    // The stored folder ends in a slash: "/data/x" becomes "/data/x/". It is also never empty,
    // which is how isServer and withoutOwner tell a folder from a server.
    if (folder.back() != '/')
        folder += '/';
    short result = 0;
    auto connection = detail::openFolder(folder, result);
    if (!connection)
        return result;
    *database = new Database{std::move(connection), folder, std::string()};
    return 0;
}

// Resolves an alias to a folder or a server. STANDARD goes through openDatabase and ignores the
// password; any other type needs a SERVER NAME, without which the alias counts as unknown.
short openAlias(const std::string& alias, const std::string& password, Database** database) {
    if (database == nullptr)
        return kInvalidParameter;
    *database = nullptr;
    auto definition = detail::aliasDefinition(alias);
    if (!definition)
        return kUnknownAlias;
    std::string type;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char c : definition->type)
        type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type == "STANDARD")
        return openDatabase(detail::parameter(definition->parameters, "PATH"), database);
    const std::string source = detail::parameter(definition->parameters, "SERVER NAME");
    if (source.empty())
        return kUnknownAlias;
    short result = 0;
    auto connection = detail::openServer(
        source, detail::parameter(definition->parameters, "USER NAME"), password, result);
    if (!connection)
        return result;
    // Every wait on a lock that another connection holds has the stations' bound.
    connection->setLockWait(waitBound());
    *database = new Database{std::move(connection), std::string(), type};
    return 0;
}

// Null is accepted, as delete does nothing with it. References obtained from databaseFolder or
// databaseDriverType end with the object.
void closeDatabase(Database* database) {
    delete database;
}

const std::string& databaseFolder(const Database* database) {
    // The result is a reference, so the empty answer for null needs a string that outlives the
    // call.
    static const std::string none;
    return database ? database->folder : none;
}

const std::string& databaseDriverType(const Database* database) {
    static const std::string none;
    return database ? database->driverType : none;
}

bool isServer(const Database* database) {
    // An empty folder is the mark of a server, set by openAlias; null is neither kind and gives
    // false.
    return database != nullptr && database->folder.empty();
}

short executeStatement(Database* database, const std::string& statement,
                       const std::vector<Param>& params) {
    if (database == nullptr)
        return kDriverNotSupported;
    short result = database->connection->run(statement, params, nullptr, nullptr, 0, nullptr);
    // Every failure becomes kSqlError here, a lock conflict included. A caller that wants to tell
    // conflicts apart needs the overload with changes.
    return result == 0 ? 0 : kSqlError;
}

short executeStatement(Database* database, const std::string& statement,
                       const std::vector<Param>& params, std::int64_t& changes) {
    changes = 0;
    if (database == nullptr)
        return kDriverNotSupported;
    short result = database->connection->run(statement, params, nullptr, nullptr, 0, &changes);
    // kLockConflict passes through unchanged, so the caller can tell a held lock from a failed
    // statement; other failures become kSqlError.
    return result == 0 || result == kLockConflict ? result : kSqlError;
}

short validateStatement(Database* database, const std::string& statement) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->validate(statement) == 0 ? 0 : kSqlError;
}

short tableInfo(Database* database, const std::string& table, TableInfo& info) {
    info = TableInfo{};
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->tableInfo(withoutOwner(database, table), info);
}

short tableExists(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    // The connection's own error is reported first, so that it is not mistaken for a missing
    // table.
    if (short state = database->connection->state())
        return state;
    return database->connection->storedName(withoutOwner(database, table)).empty() ? kTableNotFound
                                                                                   : 0;
}

short tableType(Database* database, const std::string& table, std::string& type, int& level) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->tableType(withoutOwner(database, table), type, level);
}

short createTable(Database* database, const std::string& table,
                  const std::vector<FieldDesc>& fields, const std::vector<IndexDesc>& indexes,
                  const TableOptions& options) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->createTable(withoutOwner(database, table), fields, indexes,
                                             options);
}

short deleteTable(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->deleteTable(withoutOwner(database, table));
}

short renameTable(Database* database, const std::string& table, const std::string& newName) {
    if (database == nullptr)
        return kDriverNotSupported;
    // Both names lose their owner on a server: renaming "A.OLD" to "B.NEW" asks for OLD to become
    // NEW.
    return database->connection->renameTable(withoutOwner(database, table),
                                             withoutOwner(database, newName));
}

short emptyTable(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->emptyTable(withoutOwner(database, table));
}

short addIndex(Database* database, const std::string& table, const IndexDesc& index) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->addIndex(withoutOwner(database, table), index);
}

short deleteIndex(Database* database, const std::string& table, const std::string& index) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->deleteIndex(withoutOwner(database, table), index);
}

short rebuildIndexes(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->rebuildIndexes(withoutOwner(database, table));
}

short addFields(Database* database, const std::string& table, const std::vector<FieldDesc>& fields,
                int position) {
    if (database == nullptr)
        return kDriverNotSupported;
    return database->connection->addFields(withoutOwner(database, table), fields, position);
}

// Looks the table up first and passes on the name as stored rather than as the caller wrote it.
// The list is cleared at the start, so an early error leaves it empty.
short tableFields(Database* database, const std::string& table, std::vector<FieldDesc>& fields) {
    fields.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    detail::Connection& c = *database->connection;
    if (short state = c.state())
        return state;
    std::string name = c.storedName(withoutOwner(database, table));
    return name.empty() ? kTableNotFound : c.tableFields(name, fields);
}

short tableIndexes(Database* database, const std::string& table, std::vector<IndexDesc>& indexes) {
    indexes.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    detail::Connection& c = *database->connection;
    if (short state = c.state())
        return state;
    std::string name = c.storedName(withoutOwner(database, table));
    return name.empty() ? kTableNotFound : c.tableIndexes(name, indexes);
}

// Works on its own copy of the fields and returns them with the types that the driver keeps. Only
// ORACLE and DBASE, in any letter case, change something; level matters only for DBASE.
std::vector<FieldDesc> physicalFields(const std::string& driverType, int level,
                                      std::vector<FieldDesc> fields) {
    if (::strcasecmp(driverType.c_str(), "ORACLE") == 0) {
        // Oracle keeps every integer as a number.
        for (FieldDesc& f : fields)
            if (f.type == FieldType::Int16 || f.type == FieldType::Int32)
                f.type = FieldType::Float;
        return fields;
    }
    if (::strcasecmp(driverType.c_str(), "DBASE") != 0)
        return fields;
    for (FieldDesc& f : fields) {
        // Int16 becomes a number at every level, Int32 only below level 7: at level 5 it turns
        // into Float with 0 decimals, at level 7 it stays Int32. Because the branches exclude each
        // other, a field converted here keeps its 0 decimals instead of getting the 6 of a true
        // Float.
        if (f.type == FieldType::Int16 || (f.type == FieldType::Int32 && level < 7)) {
            // A number column of whole numbers.
            f.type = FieldType::Float;
            f.decimals = 0;
        } else if (f.type == FieldType::Float) {
            f.decimals = 6;
        } else if (f.type == FieldType::Timestamp) {
            f.type = FieldType::Date;
        }
    }
    return fields;
}

}  // namespace sa::bde

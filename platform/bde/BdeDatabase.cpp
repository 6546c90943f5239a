// Databases and their table operations: a folder's or a server's connection answers
// each (see BdeEngine.h).
#include <sys/stat.h>

#include <strings.h>

#include "bde/BdeInternal.h"

namespace sa::bde {
namespace detail {

// An owner before a point is dropped from a server's table names.
std::string withoutOwner(const Database* database, const std::string& table) {
    if (database == nullptr || database->folder.size() > 0)
        return table;
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

}  // namespace detail

using detail::withoutOwner;

short openDatabase(const std::string& name, Database** database) {
    if (database == nullptr)
        return kInvalidParameter;
    *database = nullptr;
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDriverNotSupported;
    std::string folder = name;
    if (folder.back() != '/')
        folder += '/';
    short result = 0;
    auto connection = detail::openFolder(folder, result);
    if (!connection)
        return result;
    *database = new Database{std::move(connection), folder, std::string()};
    return 0;
}

short openAlias(const std::string& alias, const std::string& password, Database** database) {
    if (database == nullptr)
        return kInvalidParameter;
    *database = nullptr;
    auto definition = detail::aliasDefinition(alias);
    if (!definition)
        return kUnknownAlias;
    std::string type;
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
    *database = new Database{std::move(connection), std::string(), type};
    return 0;
}

void closeDatabase(Database* database) {
    delete database;
}

const std::string& databaseFolder(const Database* database) {
    static const std::string none;
    return database ? database->folder : none;
}

const std::string& databaseDriverType(const Database* database) {
    static const std::string none;
    return database ? database->driverType : none;
}

bool isServer(const Database* database) {
    return database != nullptr && database->folder.empty();
}

short executeStatement(Database* database, const std::string& statement,
                       const std::vector<Param>& params) {
    if (database == nullptr)
        return kDriverNotSupported;
    short result = database->connection->run(statement, params, nullptr, nullptr, 0, nullptr);
    return result == 0 ? 0 : kSqlError;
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

short tableFields(Database* database, const std::string& table, std::vector<FieldDesc>& fields) {
    fields.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    detail::Connection& c = *database->connection;
    std::string name = c.storedName(withoutOwner(database, table));
    return name.empty() ? kTableNotFound : c.tableFields(name, fields);
}

short tableIndexes(Database* database, const std::string& table, std::vector<IndexDesc>& indexes) {
    indexes.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    detail::Connection& c = *database->connection;
    std::string name = c.storedName(withoutOwner(database, table));
    return name.empty() ? kTableNotFound : c.tableIndexes(name, indexes);
}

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

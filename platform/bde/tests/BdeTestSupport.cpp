/*
 * Builds the surroundings the database tests run in: a configuration file with aliases that the
 * registry points to, and connection strings for SQLite or for a private PostgreSQL server. That
 * server is made on the first call of pgServer(), in a temporary folder, by running initdb and
 * pg_ctl as child processes. Users, databases and other SQL go to it through psql. The process
 * that created the server stops it and deletes its folder when it exits; forked children leave it
 * alone.
 */
#include "BdeTestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "win/Registry.h"

namespace fs = std::filesystem;

namespace sa::bde::test {
namespace {

// The newest installed server's programs.
fs::path serverPrograms() {
    fs::path best;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // message below is thrown. Versions are compared as numbers, since as text "9" would come
    // after "16".
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") &&
            (best.empty() || std::stoi(entry.path().filename().string()) >
                                 std::stoi(best.parent_path().filename().string())))
            best = bin;
    }
    if (best.empty())
        throw std::runtime_error(
            "PostgreSQL's initdb and pg_ctl are not installed (/usr/lib/postgresql/*/bin): "
            "run scripts/install-deps.sh");
    return best;
}

struct Account {
    uid_t uid;
    gid_t gid;
};

// Root runs the server as nobody.
std::unique_ptr<Account> serverAccount() {
    // PostgreSQL refuses to run as root. A null result means that the programs run under the
    // caller's own account.
    if (::geteuid() != 0)
        return nullptr;
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr)
        throw std::runtime_error("no user nobody to run PostgreSQL as");
    return std::make_unique<Account>(Account{pw->pw_uid, pw->pw_gid});
}

// Runs a program, optionally as another account, with its output into a log file;
// throws with the log when it fails.
void runProgram(const std::vector<std::string>& arguments, const Account* account,
                const fs::path& log, const std::string& input = {}) {
    int in[2];
    if (::pipe(in) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        // Opened before the change of account, so the log may lie where only the caller can write.
        // Appending keeps the output of earlier runs.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // The order matters: groups first, then the group id, then the user id, because after
        // setuid the process no longer has the right to change its groups.
        if (account != nullptr && (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 ||
                                   ::setuid(account->uid) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer after the last argument. If it fails, _exit ends the child
        // without running the parent's exit handlers or static destructors.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    // The pipe's end is closed right after the text, so a program that reads its standard input to
    // the end can finish.
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as failed too. The message carries the whole log, earlier
    // runs included.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream text(log);
        std::string said((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        throw std::runtime_error(arguments[0] + " failed: " + said);
    }
}

// Makes an SQL string literal by doubling the quotes inside: it's becomes 'it''s'.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

fs::path configureAliases(const fs::path& folder, const std::vector<Alias>& aliases) {
    const fs::path file = folder / "engine.cfg";
    std::ofstream out(file, std::ios::trunc);
    for (const Alias& a : aliases) {
        out << "[DATABASES\\" << a.name << "\\DB INFO]\nTYPE=" << a.type << "\n";
        out << "[DATABASES\\" << a.name << "\\DB OPEN]\n";
        // A STANDARD alias has its folder in the server field, and its user is not written. The
        // extra entries below land in the same DB OPEN section, so they must follow here.
        if (a.type == "STANDARD")
            out << "PATH=" << a.server << "\n";
        else
            out << "SERVER NAME=" << a.server << "\nUSER NAME=" << a.user << "\n";
        for (const auto& [key, value] : a.more)
            out << key << "=" << value << "\n";
    }
    // Closing writes out the buffered text before the registry points the engine to the file.
    out.close();
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, "Software\\Borland\\Database Engine",
                              "CONFIGFILE01", sa::win::RegistryValue::string(file.string()));
    return file;
}

std::string sqliteSource(const fs::path& file) {
    return "DRIVER=SQLite3;Database=" + file.string();
}

PgServer::PgServer() : m_bin(serverPrograms()) {
    auto account = serverAccount();
    // The folder must be reachable by the server's account: under /tmp for nobody.
    const char* base = account ? "/tmp" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    // mkdtemp replaces the six X in place, so the string holds the real folder name afterwards.
    std::string pattern = std::string(base) + "/sa-pg-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make the server's folder");
    m_folder = pattern;
    // mkdtemp gives access to the owner alone; without the change of owner, nobody could not
    // create the data folder inside.
    if (account && ::chown(m_folder.c_str(), account->uid, account->gid) != 0)
        throw std::runtime_error("cannot give the server's folder to nobody");
    const fs::path data = m_folder / "data";
    const fs::path log = m_folder / "setup.log";
    runProgram({(m_bin / "initdb").string(), "-D", data.string(), "-U", "postgres", "-E", "UTF8",
                "--no-locale", "--no-sync", "--auth-local=trust"},
               account.get(), log);
    {
        // Written before the start, so the server reads it at once. The first matching line
        // counts: postgres enters without a password, and all others on the socket must give
        // theirs, which lets the tests check a wrong one.
        std::ofstream hba(data / "pg_hba.conf", std::ios::trunc);
        hba << "local all postgres trust\nlocal all all scram-sha-256\n";
    }
    // -w waits until the server accepts connections, so SQL can follow at once. With no listen
    // address it is reached through a socket in its folder, and the port merely names that socket.
    // Syncing is off because the data is thrown away.
    runProgram({(m_bin / "pg_ctl").string(), "-D", data.string(), "-l",
                (m_folder / "server.log").string(), "-w", "-o",
                "-k " + m_folder.string() +
                    " -c listen_addresses='' -p 5432 -c fsync=off "
                    "-c full_page_writes=off -c synchronous_commit=off",
                "start"},
               account.get(), log);
    m_running = true;
}

PgServer::~PgServer() {
    if (!m_running)
        return;
    // An exception must not leave a destructor. The immediate mode skips an orderly shutdown, as
    // the data is deleted next.
    try {
        auto account = serverAccount();
        runProgram({(m_bin / "pg_ctl").string(), "-D", (m_folder / "data").string(), "-m",
                    "immediate", "-w", "stop"},
                   account.get(), m_folder / "setup.log");
    } catch (const std::exception&) {
        // The folder goes all the same.
    }
    std::error_code error;
    fs::remove_all(m_folder, error);
}

std::string PgServer::source(const std::string& database) const {
    // A server name that begins with a slash is taken by PostgreSQL's client library as the folder
    // of the socket.
    return "DRIVER={PostgreSQL Unicode};Servername=" + m_folder.string() +
           ";Port=5432;Database=" + database;
}

void PgServer::sql(const std::string& statement, const std::string& database) const {
    // ON_ERROR_STOP makes psql end with an error status when a statement fails, which runProgram
    // turns into an exception. No change of account is needed, as postgres is let in without a
    // password.
    runProgram({(m_bin / "psql").string(), "-h", m_folder.string(), "-p", "5432", "-U", "postgres",
                "-d", database, "-v", "ON_ERROR_STOP=1", "-q", "-f", "-"},
               nullptr, m_folder / "psql.log", statement + "\n");
}

// Works as sql() does but returns the process id without waiting, so a statement that blocks does
// not hold up the test. The caller has to wait for the process and look at its status.
int PgServer::sqlInBackground(const std::string& statement, const std::string& database) const {
    int in[2];
    if (::pipe(in) != 0)
        throw std::runtime_error("pipe");
    const std::vector<std::string> arguments = {(m_bin / "psql").string(),
                                                "-h",
                                                m_folder.string(),
                                                "-p",
                                                "5432",
                                                "-U",
                                                "postgres",
                                                "-d",
                                                database,
                                                "-v",
                                                "ON_ERROR_STOP=1",
                                                "-q",
                                                "-f",
                                                "-"};
    const fs::path log = m_folder / "psql.log";
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    const std::string text = statement + "\n";
    (void)!::write(in[1], text.data(), text.size());
    ::close(in[1]);
    return static_cast<int>(pid);
}

void PgServer::addUser(const std::string& user, const std::string& password) {
    // The quotes keep the name as written; without them PostgreSQL would turn ADMIN into admin.
    sql("CREATE ROLE \"" + user + "\" LOGIN PASSWORD " + literal(password) + ";");
}

void PgServer::addDatabase(const std::string& database, const std::string& owner) {
    // The owner has to exist already, so addUser comes first.
    sql("CREATE DATABASE \"" + database + "\" OWNER \"" + owner + "\";");
}

namespace {

// The program's server and the process that started it: a forked station that ends
// never stops it.
struct ProgramServer {
    std::unique_ptr<PgServer> server;
    pid_t owner = 0;
    // This body runs before the member is destroyed. In a forked child it gives up the pointer, so
    // ~PgServer does not run there and the parent keeps its server.
    ~ProgramServer() {
        if (server && owner != ::getpid())
            (void)server.release();
    }
};

ProgramServer& programServer() {
    static ProgramServer instance;
    return instance;
}

}  // namespace

PgServer& pgServer() {
    // A child forked after the first call inherits the pointer and uses the same server; the owner
    // remains the process that made it.
    ProgramServer& p = programServer();
    if (!p.server) {
        p.server = std::make_unique<PgServer>();
        p.owner = ::getpid();
    }
    return *p.server;
}

}  // namespace sa::bde::test

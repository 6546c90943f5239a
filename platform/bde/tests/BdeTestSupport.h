#pragma once
// Helpers of the tests that reach the engine's servers: the engine's configuration
// file with the aliases a test names, SQLite's ODBC driver for the quick cases, and a
// PostgreSQL server of the test program's own.
//
// PgServer runs initdb and pg_ctl (Debian's postgresql package) in a scratch folder,
// the server listening on a Unix socket in that folder only (no TCP port); a test
// process run as root runs the server as the user "nobody", as PostgreSQL refuses
// root. Local connections of the superuser "postgres" are trusted (the test's own SQL
// through psql); every other role logs in with its password (scram-sha-256). The
// server stops and its folder goes when the object goes. A program that uses it runs
// its tests in one process (sa_add_test ONE_PROCESS) with one server for all of them
// (pgServer()); a machine without the server's programs fails those tests, it does
// not skip them.

#include <filesystem>
#include <string>
#include <vector>

namespace sa::bde::test {

// One alias of the engine's configuration.
struct Alias {
    std::string name;
    std::string type;    // "MSSQL", "ORACLE", ..., or "STANDARD"
    std::string server;  // SERVER NAME: the ODBC data source (PATH for STANDARD)
    std::string user;    // USER NAME
    std::vector<std::pair<std::string, std::string>> more;  // further DB OPEN entries
};

// Writes the engine's configuration file with these aliases into folder and names it
// in the registry (the sandbox's); returns the file.
std::filesystem::path configureAliases(const std::filesystem::path& folder,
                                       const std::vector<Alias>& aliases);

// The ODBC data source of an SQLite database file, through SQLite's ODBC driver.
std::string sqliteSource(const std::filesystem::path& file);

class PgServer {
public:
    // Starts a server; throws std::runtime_error saying why it cannot.
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // The ODBC data source (a connection string without user and password) of a
    // database of this server.
    std::string source(const std::string& database) const;
    // Runs SQL as the superuser in a database; throws when psql fails.
    void sql(const std::string& statement, const std::string& database = "postgres") const;
    // Starts psql running SQL as the superuser in a database without waiting for it
    // (another program that holds locks meanwhile); the caller reaps the process.
    int sqlInBackground(const std::string& statement, const std::string& database) const;
    // A login role with a password and a database of its own, made once.
    void addUser(const std::string& user, const std::string& password);
    void addDatabase(const std::string& database, const std::string& owner);

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_bin;
    bool m_running = false;
};

// The test program's server, started on first use and stopped when the program ends.
PgServer& pgServer();

}  // namespace sa::bde::test

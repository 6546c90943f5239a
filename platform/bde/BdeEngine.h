#pragma once
// The database engine of the ERP files that are not the ERP's own flat files.
//
// This is the stub that stands until the engine is built: starting and stopping
// succeed, the engine reports no drivers and no aliases, and every database or table
// of an engine kind is refused with kDriverNotSupported (0x0904, "Driver no
// soportado"), so that ERP companies keep every file on the ERP's own file kinds.
//
// The engine's date and timestamp encodings are real: a date is the number of days
// since 1 January of the year 1 (that day is 1), a timestamp the milliseconds since
// the start of that day held in a double. Process-wide state, single-threaded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sa::bde {

// The result code of an engine kind that this engine does not serve.
inline constexpr short kDriverNotSupported = 0x0904;

// Starts the engine with a work folder and a language code ("0009"); true when it
// runs (also when it ran already).
bool startEngine(const std::string& workDir, const std::string& language);
void stopEngine();
bool engineStarted();
const std::string& engineWorkDir();

// The engine's drivers and aliases (databases); nullopt when a list cannot be opened.
std::optional<std::vector<std::string>> driverNames();
std::optional<std::vector<std::string>> aliasNames();
// The driver type of an alias ("STANDARD", "PARADOX", ...), nullopt for an unknown one.
std::optional<std::string> aliasDriverType(const std::string& alias);

// An open database of the engine.
struct Database;
// Opens a database by alias or folder; 0 and the database, or the engine's code.
short openDatabase(const std::string& name, Database** database);
void closeDatabase(Database* database);
// Runs a statement on an open database; 0 or the engine's code.
short executeStatement(Database* database, const std::string& statement);
// Opens a table of a database folder; 0, or the engine's code.
short openTable(const std::string& folder, const std::string& table);

// Dates and timestamps as the engine keeps them.
std::int32_t encodeDate(int year, int month, int day);
bool decodeDate(std::int32_t date, int& year, int& month, int& day);
double encodeTimestamp(std::int32_t date, std::int32_t milliseconds);
bool decodeTimestamp(double timestamp, std::int32_t& date, std::int32_t& milliseconds);

}  // namespace sa::bde

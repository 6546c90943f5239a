#pragma once
// The one open ERP company of the process: operations 0 (connect) and 1 (disconnect).
//
// Connecting finds the ERP program, checks its version, keeps its image loaded, loads
// the file dictionary, checks the company number against the company file, loads the
// company's parameters, the user and password, starts the database engine, checks that
// the company's work files exist, loads the receivable concepts and opens the files
// 0 to 52 into `Base::LstArchs`. Each failure answers its error number (ErpLinkApi.h),
// in the order 136, 152, 133, 134, 135, 132, 143, 138, 153 (a record file whose control
// record counts more records than it holds), 139; what a failed connection loaded
// stays until the next disconnection. Once connected, what stations that died while
// writing left is finished (RedoRecord.h). Disconnecting releases all of it.
// See ErpLink.h for the invariants.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "erplink/ErpLinkApi.h"
#include "pe/PeResources.h"

class Base;
class ZubFil;

namespace sa::erplink {

class OwnedFileList;

class CompanyConnection {
public:
    static CompanyConnection& instance();

    // Operation 0: 1 connected, 0 failed (the error and its text in the record).
    std::int32_t connect(PARAM_CONEXION& record);
    // Operation 1.
    void disconnect();

    bool isOpen() const { return m_open; }
    // Grows with every connection made: file objects of an earlier one are gone.
    unsigned generation() const { return m_generation; }
    short company() const { return m_company; }
    // The data folder in use as the parameter record holds it (Windows-1252).
    const std::string& dataFolder() const { return m_dataFolder; }

    // Puts the open company's program folder, dictionary, settings and parameters back
    // after an operation that loaded another's; nothing when no company is open.
    void restore();

    // Calls restore() when it goes: for the operations that load another company's
    // program folder, dictionary or parameters.
    class RestoreOnExit {
    public:
        RestoreOnExit() = default;
        ~RestoreOnExit() { CompanyConnection::instance().restore(); }
        RestoreOnExit(const RestoreOnExit&) = delete;
        RestoreOnExit& operator=(const RestoreOnExit&) = delete;
    };

private:
    CompanyConnection();
    ~CompanyConnection();

    int ConectaProgramaVaro(PARAM_CONEXION& record);
    int AbreArchivosVaro(PARAM_CONEXION& record);
    // 153 when a record file counts more records than it holds.
    int recordCounts();
    void LiberaProgramaVaro();
    // Gives dictionary entry 3 the receivable index by date when the company does not
    // keep its receivables by document.
    void useReceivablesIndexByDate();
    // The data folder in use into the parameter record and BaseLib::subdir.
    void applyDataFolder();

    bool m_open = false;
    unsigned m_generation = 0;
    short m_company = 0;
    std::string m_programFolder;  // the program folder (UTF-8, ending in "/")
    std::string m_dataFolder;     // the data folder in use (Windows-1252)
    std::optional<sa::pe::PeImage> m_program;
    std::unique_ptr<Base> m_base;
    std::unique_ptr<OwnedFileList> m_files;
    std::unique_ptr<ZubFil> m_receivablesIndex;
};

}  // namespace sa::erplink

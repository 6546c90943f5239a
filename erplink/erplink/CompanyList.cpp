// The ERP's companies without a connection: operations 24, 23 and 19 (ErpLink.h).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/VaroUtil.h"
#include "erplink/CompanyConnection.h"
#include "erplink/CompanyFile.h"
#include "erplink/ErpLink.h"
#include "erpproc/ErpProc.h"
#include "win/WinPaths.h"

namespace sa::erplink {

namespace {

constexpr const char* kArchivoEmpresas = "empresaw.varo";

// The names handed out by DameNomEmpresas: the caller keeps the pointers and frees
// nothing, so they stay here for as long as the library is loaded.
struct HandedOutNames {
    // Moving these owners, or growing the vectors, leaves the arrays and blocks where they are on
    // the heap, so pointers already given to a caller stay good.
    std::vector<std::unique_ptr<char*[]>> arreglos;
    std::vector<std::unique_ptr<char[]>> bloques;
};

HandedOutNames& handedOutNames() {
    static HandedOutNames kept;
    return kept;
}

// Keeps BaseLib::num_emp for the open company's files while a query reads another.
class CompanyInQuery {
public:
    // Declare it before the CompanyFile of the query: locals go in reverse order, so the file is
    // closed before the open company's number comes back.
    explicit CompanyInQuery(short company) : m_previous(BaseLib::num_emp) {
        BaseLib::num_emp = company;
    }
    ~CompanyInQuery() { BaseLib::num_emp = m_previous; }
    CompanyInQuery(const CompanyInQuery&) = delete;
    CompanyInQuery& operator=(const CompanyInQuery&) = delete;

private:
    short m_previous;
};

}  // namespace

// -1 means the file could not be opened or its count read, which keeps that case apart from a file
// that holds no companies.
int countCompanies() {
    CompanyFile file(ZUB_MODE_SHARED_RW);
    return file.isOpen() ? file.companies() : -1;
}

// The program folder comes from the caller's record or, when that is null or empty, from
// appPathsFolder; the dictionary must be loaded from it before countCompanies can open the company
// file. Both replace what an open company uses, hence the restore on every way out. A file without
// companies answers 0 with error 0, so the error number tells it from a failure.
std::int32_t CuentaEmpresasVaro(PARAM_EMPRESAS& record) {
    CompanyConnection::RestoreOnExit restoreOnExit;
    std::string folder;
    if (record.programDir != nullptr && record.programDir[0] != 0) {
        // The caller's text is read, never written: its room is unknown.
        folder = recordFolder(record.programDir, std::strlen(record.programDir));
        if (!setProgramFolder(folder)) {
            record.error = ERPLINK_ERR_COMPANY_FILE;
            return 0;
        }
    } else {
        auto found = appPathsFolder();
        if (!found || !setProgramFolder(*found)) {
            record.error = ERPLINK_ERR_APP_PATH;
            return 0;
        }
        folder = *found;
    }
    // With the error code the check answers false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sa::win::resolveNoCase(folder + kArchivoEmpresas), ec)) {
        record.error = ERPLINK_ERR_COMPANY_FILE;
        return 0;
    }
    if (!loadDictionary()) {
        record.error = ERPLINK_ERR_DICTIONARY;
        return 0;
    }
    const int count = countCompanies();
    if (count < 0) {
        record.error = ERP_ERR_ARCHIVOS;
        return 0;
    }
    record.count = count;
    record.error = 0;
    return count > 0 ? 1 : 0;
}

// Company k is read from records 6k - 2 (name), 6k - 1 (data folder) and 6k (flag): company 3 uses
// 16, 17 and 18. The record's fields are filled when all three were read; otherwise the answer is
// 0 with error 0 and they stay as they came.
std::int32_t LeeDatosEmpresa(PARAM_EMPRESA& record) {
    const std::int32_t company = record.company;
    CompanyInQuery consultada(static_cast<short>(company));
    CompanyFile file(ZUB_MODE_SHARED_RW);
    if (!file.isOpen()) {
        record.error = ERP_ERR_ARCHIVOS;
        return 0;
    }
    if (company < 1 || file.companies() < company) {
        record.error = ERPLINK_ERR_COMPANY;
        return 0;
    }
    std::vector<char> nombre, carpeta, bandera;
    const int k = company;
    const bool leidos =
        file.read(6 * k - 2, nombre) && file.read(6 * k - 1, carpeta) && file.read(6 * k, bandera);
    if (leidos) {
        // The folder with its terminator; the rest of the field stays as the caller left it.
        const char* texto = carpeta.data() + kCarpetaEmpresa;
        // One byte of the field is held back for the terminator, so a longer folder is cut to fit.
        const std::size_t largo = ::strnlen(texto, sizeof record.dataDir - 1);
        std::memcpy(record.dataDir, texto, largo);
        record.dataDir[largo] = 0;
        arroba(nombre.data(), -1);
        std::memcpy(record.name, nombre.data() + kNombreEmpresa, sizeof record.name);
        record.flag = bandera[kBanderaEmpresa] != 0 ? 1 : 0;
    }
    record.error = 0;
    return leidos ? 1 : 0;
}

// Each call that opens the file builds a new set of names and adds it to the kept ones, so an
// earlier caller's pointers are not disturbed.
std::int32_t DameNomEmpresas(PARAM_NOM_EMPRESAS& record) {
    CompanyFile file(ZUB_MODE_EXCLUSIVE);
    if (!file.isOpen())
        return record.count;
    const int count = file.companies();
    HandedOutNames& kept = handedOutNames();
    auto arreglo = std::make_unique<char*[]>(static_cast<std::size_t>(count));
    std::vector<std::unique_ptr<char[]>> bloques;
    std::vector<char> registro;
    for (int k = 1; k <= count; ++k) {
        auto bloque = std::make_unique<char[]>(ERPLINK_COMPANY_NAME);
        if (file.read(6 * k - 2, registro)) {
            arroba(registro.data(), -1);
            std::memcpy(bloque.get(), registro.data() + kNombreEmpresa, ERPLINK_COMPANY_NAME);
        } else {
            // An unreadable name becomes blanks, so position k - 1 still belongs to company k.
            std::memset(bloque.get(), ' ', ERPLINK_COMPANY_NAME);
        }
        arreglo[static_cast<std::size_t>(k - 1)] = bloque.get();
        bloques.push_back(std::move(bloque));
    }
    record.count = count;
    record.names = arreglo.get();
    kept.arreglos.push_back(std::move(arreglo));
    for (auto& bloque : bloques)
        kept.bloques.push_back(std::move(bloque));
    return count;
}

}  // namespace sa::erplink

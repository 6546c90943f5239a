#pragma once
// EmpresasVaro: the ERP's companies as the ERP folder and company block lists them,
// read straight from the ERP link library of the ERP program folder, without
// connecting to any company.
//
// The link (libErpLink.so of the ERP program folder; one already loaded in the process
// is reused, and it stays loaded, as the ERP interface object expects to find it) is
// asked for the number of companies (operation 24, which also makes that folder the
// link's ERP program folder) and then for each company's data (operation 23 with the
// 177-byte company record, zeroed before each call). Every company the link answers
// is kept, however many there are. The process's current folder is never changed.
//
// Failures: the company file missing throws EmpresasVaroError " No se encontró el
// archivo " + its path; a link that cannot be loaded or lacks its dispatcher, or an
// ERP whose count is refused, gives an empty list (the callers say so).

#include "error/Error.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace sa::storeadmin {

class EmpresasVaroError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

struct EmpresaVaro {
    QString numero;      // three digits ("%3.3d")
    QString nombre;      // up to 60 characters, blanks on the right removed
    QString directorio;  // the company's data folder as the ERP keeps it
    bool multimoneda = false;
    // 'S' or 'N', as the forms keep it beside the list.
    QChar Letra() const { return multimoneda ? QLatin1Char('S') : QLatin1Char('N'); }
};

namespace empresas {
// The ERP's company file in the ERP program folder (looked up without regard to case).
inline constexpr const char* kArchivoEmpresas = "EmpresaW.VARO";
inline constexpr const char* kProgramaErp = "ERPWIN.EXE";
}  // namespace empresas

// The companies of the ERP whose program folder is `dirExeVaro`.
std::vector<EmpresaVaro> LeeEmpresasVaro(const std::filesystem::path& dirExeVaro);

}  // namespace sa::storeadmin

/*
 * Opens the company file through the object's own list and keeps the count from its record 1 as
 * the bound for later reads. m_file is set last, so a count that cannot be read leaves the object
 * not open.
 */
#include "erplink/CompanyFile.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "erpfiles/ZubFil.h"
#include "erplink/ErpLink.h"

namespace sa::erplink {

namespace {
constexpr int kDigitosEnUso = 5;
}

CompanyFile::CompanyFile(int mode) : m_list({kEmpresas}) {
    if (!m_list.open(mode))
        return;
    ZubFil* archivo = m_list.archivo(kEmpresas);
    if (archivo == nullptr || archivo->LongReg() < kDigitosEnUso)
        return;
    std::vector<char> primero(
        std::max<std::size_t>(kRegistroEmpresa, static_cast<std::size_t>(archivo->LongReg())));
    if (archivo->Lee(1, primero.data(), 1, 0) != 0)
        return;
    const std::string digitos(primero.data(), kDigitosEnUso);
    m_inUse = std::max(0, std::atoi(digitos.c_str()));
    m_file = archivo;
}

bool CompanyFile::read(int n, std::vector<char>& buffer) {
    if (m_file == nullptr || n < 1 || n > std::max(m_inUse, 1))
        return false;
    buffer.assign(
        std::max<std::size_t>(kRegistroEmpresa, static_cast<std::size_t>(m_file->LongReg())), 0);
    return m_file->Lee(static_cast<unsigned>(n), buffer.data(), 1, 0) == 0;
}

// With 15 records in use, (15 - 3) / 6 gives 2 companies; the division drops an incomplete group
// of six.
int CompanyFile::companies() const {
    return std::max(0, (m_inUse - 3) / 6);
}

}  // namespace sa::erplink

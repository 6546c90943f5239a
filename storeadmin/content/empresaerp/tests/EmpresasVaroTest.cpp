/*
 * Checks how the list of companies is read from an ERP folder: the fields of one company, a list
 * of 130, and the error for a folder without the company file. The ERP folders are made by the
 * fixture in a temporary directory, and LeeEmpresasVaro takes only the path.
 */
#include "empresaerp/EmpresasVaro.h"

#include "InstalacionPrueba.h"
#include "win/Cp1252.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

// The fixture's name is converted from code page 1252 and loses its trailing blanks, which the
// list is expected to leave out too.
QString nombreFixture() {
    std::string nombre = sa::win::cp1252::toUtf8(sa::erpfixture::kCompanyName);
    while (!nombre.empty() && nombre.back() == ' ')
        nombre.pop_back();
    return QString::fromStdString(nombre);
}

TEST(ErpCompanyList, ListsTheFixtureCompanyWithItsNameFolderAndNumber) {
    sa::test::TempDir dir{"erp"};
    const fs::path erp = dir / "varo";
    pruebas::CreaErp(erp, erp / "datos01");

    const std::vector<EmpresaVaro> lista = LeeEmpresasVaro(erp);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].numero, QStringLiteral("001"));
    EXPECT_EQ(lista[0].nombre, nombreFixture());
    EXPECT_TRUE(lista[0].directorio.contains(QStringLiteral("datos01")))
        << lista[0].directorio.toStdString();
    // The fixture company works with several currencies.
    EXPECT_EQ(lista[0].Letra(), QLatin1Char('S'));
}

TEST(ErpCompanyList, GrowsPastOneHundredCompanies) {
    sa::test::TempDir dir{"erp"};
    const fs::path erp = dir / "varo";
    pruebas::CreaErp(erp, erp / "datos01");
    constexpr int kEmpresas = 130;
    std::vector<sa::erpfixture::CompanyEntry> otras;
    // Starts at 2 because CreaErp has already made company 1; the 129 added here bring the total
    // to 130.
    for (int n = 2; n <= kEmpresas; ++n) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "Empresa %d", n);
        char carpeta[32];
        std::snprintf(carpeta, sizeof carpeta, "datos%03d", n);
        otras.push_back({n, nombre, erp / carpeta});
    }
    sa::erpfixture::writeCompanyEntries(erp, otras);

    const std::vector<EmpresaVaro> lista = LeeEmpresasVaro(erp);
    ASSERT_EQ(lista.size(), std::size_t(kEmpresas));
    for (int n = 2; n <= kEmpresas; ++n) {
        // Company n is expected at position n - 1, so the test also fixes the order: company 2 is
        // lista[1].
        const EmpresaVaro& e = lista[std::size_t(n - 1)];
        // Numbers are padded to three digits: 2 gives "002", 130 stays "130".
        EXPECT_EQ(e.numero, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(e.nombre, QStringLiteral("Empresa %1").arg(n));
        EXPECT_TRUE(
            e.directorio.endsWith(QStringLiteral("datos%1").arg(n, 3, 10, QLatin1Char('0'))) ||
            e.directorio.contains(QStringLiteral("datos%1").arg(n, 3, 10, QLatin1Char('0'))))
            << e.directorio.toStdString();
    }
}

TEST(ErpCompanyList, AFolderWithoutTheCompanyFileIsRefusedWithItsPath) {
    sa::test::TempDir dir{"vacia"};
    try {
        LeeEmpresasVaro(dir.path());
        FAIL() << "no error";
    } catch (const EmpresasVaroError& e) {
        // The whole text is compared, including the blank it begins with and the full path of the
        // file.
        EXPECT_EQ(std::string(e.what()),
                  " No se encontró el archivo " + (dir.path() / "EmpresaW.VARO").string());
    }
}

}  // namespace

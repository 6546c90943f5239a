// The design templates: which folders are templates, their proportions, and applying
// one to a store with and without the mark that templates must be sent.
#include "creacion/Plantillas.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Missing parent folders are created first, so a test can name a file deep in an empty tree.
// Binary mode keeps the \r\n endings and the single byte \xF1 as they are written.
void escribe(const fs::path& archivo, const std::string& texto) {
    fs::create_directories(archivo.parent_path());
    std::ofstream(archivo, std::ios::binary) << texto;
}

}  // namespace

TEST(Plantillas, OnlyFoldersWithTheirDescriptionFileAreListedByName) {
    TempDir d{"prog"};
    escribe(d / "Plantillas/Moderna/estilo.ini", "[Estilo]\r\nDescripcion=Dise\xF1o moderno\r\n");
    escribe(d / "Plantillas/Clasica/estilo.ini", "[Proporciones]\r\nLogo=2.5\r\n");
    // Four entries on disk must give a list of two: a folder without estilo.ini is left out, and
    // so is an ini file lying loose in Plantillas.
    escribe(d / "Plantillas/SinEstilo/preliminar.gif", "GIF");
    escribe(d / "Plantillas/suelto.ini", "[Estilo]");
    const auto lista = LeePlantillas(q(d.path()));
    ASSERT_EQ(lista.size(), 2u);
    // Clasica was written after Moderna but is expected first, so the order comes from the name
    // and not from creation.
    EXPECT_EQ(lista[0].carpeta, QStringLiteral("Clasica"));
    EXPECT_EQ(lista[0].descripcion, QString());
    EXPECT_EQ(lista[1].carpeta, QStringLiteral("Moderna"));
    EXPECT_EQ(lista[1].descripcion, QStringLiteral("Diseño moderno"));
    EXPECT_EQ(IndicePlantilla(lista, QStringLiteral("Moderna")), 1);
    // The look-up is exact about case, and a name that is not in the list gives -1.
    EXPECT_EQ(IndicePlantilla(lista, QStringLiteral("moderna")), -1);
    EXPECT_EQ(IndicePlantilla(lista, QStringLiteral("SinEstilo")), -1);
}

TEST(Plantillas, TheLogoProportionIsReadWithADotWhateverTheLocale) {
    TempDir d{"prog"};
    escribe(d / "A/estilo.ini", "[Proporciones]\r\nLogo=2.5\r\nAltoLogo=60\r\nAnchoLogo=150\r\n");
    escribe(d / "B/estilo.ini", "[Estilo]\r\n");
    // Holds the current default locale so that it can be put back. Spanish of Spain writes
    // decimals with a comma, so a parse that followed the locale would not read "2.5" as 2.5.
    const QLocale anterior;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const EstiloPlantilla a = LeeEstiloPlantilla(q(d / "A"));
    const EstiloPlantilla b = LeeEstiloPlantilla(q(d / "B"));
    QLocale::setDefault(anterior);
    EXPECT_DOUBLE_EQ(a.proporcion, 2.5);
    EXPECT_EQ(a.alto, 60);
    EXPECT_EQ(a.ancho, 150);
    // B has no [Proporciones] section, so these three values are the defaults.
    EXPECT_DOUBLE_EQ(b.proporcion, 1.3);
    EXPECT_EQ(b.alto, 50);
    EXPECT_EQ(b.ancho, 80);
}

TEST(Plantillas, ApplyingCopiesTheFolderAndMarksItForSendingUnlessThePortServesIt) {
    TempDir inst{"inst"};
    sa::install::buildInstallation(
        {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    const fs::path bin = inst / "bin";
    sa::ui::ScriptedMessages cajas;
    escribe(bin / "Plantillas/00071/estilo.ini", "[Estilo]\r\n");
    escribe(bin / "Plantillas/00071/diseno.css", "body{}");
    TdtmPrincipal p(q(bin));
    struct Caso {
        int puerto;
        bool enviar;
    };
    // Both passes work on store 0, so each one first undoes what the previous pass left behind.
    for (const Caso c : {Caso{80, true}, Caso{kPuertoSinEnvioPlantillas, false}}) {
        SCOPED_TRACE(c.puerto);
        ASSERT_TRUE(p.BuscaTienda(0));
        auto& t = p.tblTienda();
        const fs::path local = t.field(QStringLiteral("DIR_LOCAL")).asString().toStdString();
        // Without this the second pass would find the first pass's copy, and the last check would
        // prove nothing. Removing a file that is not there is no error.
        fs::remove_all(local / "Plantillas/diseno.css");
        t.edit();
        t.setValue(QStringLiteral("PUERTO"), c.puerto);
        // Starting from false means that a true read back later was set during this pass.
        t.setValue(QStringLiteral("ENVIO_PLANTILLAS"), false);
        // The port is set before this call because the expected mark depends on it, and the record
        // is still in edit until GrabaTienda.
        AplicaPlantilla(p, 0, QStringLiteral("00071"));
        p.GrabaTienda();
        // The store is looked up again so that the checks see the record after saving.
        ASSERT_TRUE(p.BuscaTienda(0));
        EXPECT_EQ(t.field(QStringLiteral("ENVIO_PLANTILLAS")).asBoolean(), c.enviar);
        EXPECT_EQ(t.field(QStringLiteral("CVE_PLANTILLA")).asString(), QStringLiteral("00071"));
        EXPECT_TRUE(fs::exists(local / "Plantillas/diseno.css"));
    }
}

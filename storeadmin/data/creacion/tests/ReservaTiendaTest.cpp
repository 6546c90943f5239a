// The reservation of a new store's number and folder, the informative texts and the
// wizard's page checks.
#include "creacion/ReservaTienda.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Every test gets its own installation, so counters and folders never carry over from one to
// another. `bin` is initialised from `inst` and must stay declared after it.
struct Reserva : ::testing::Test {
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    }
    // Reads the number the next reservation starts from, in the first record of the control table.
    // The refresh comes before the read so that a value changed since the table was opened, by a
    // reservation for instance, is the one returned. The table is left open on that record.
    int contador(TdtmPrincipal& p) {
        Table& control = p.tblControl();
        control.open();
        control.refresh();
        control.first();
        return static_cast<int>(control.field(QStringLiteral("CONTROLTIENDA")).asInteger());
    }
    void escribe(const fs::path& archivo, const char* texto) {
        fs::create_directories(archivo.parent_path());
        std::ofstream(archivo) << texto;
    }
};

}  // namespace

TEST_F(Reserva, LeftoverFoldersAndTakenNumbersArePassedOverAndTheCounterMovesPastThem) {
    TdtmPrincipal p(q(bin));
    const int primero = contador(p);
    // Only a folder stands here, with no store created by the test, and that alone must make the
    // number unusable. If the counter were 5, Tienda5 would exist, the reservation would give 6
    // and the counter would end at 7.
    fs::create_directories(bin / "Tiendas" / ("Tienda" + std::to_string(primero)));
    escribe(bin / "Plantillas/Clasica/EsqQSomos.html", "Somos");
    escribe(bin / "Plantillas/Clasica/estilo.ini", "[Estilo]");
    const TiendaReservada r = ReservaTienda(p, QStringLiteral("Clasica"));
    EXPECT_EQ(r.numero, primero + 1);
    EXPECT_EQ(r.carpeta, q(bin / "Tiendas" / ("Tienda" + std::to_string(primero + 1))));
    EXPECT_EQ(contador(p), primero + 2);
    for (const char* sub : {"Envio", "Plantillas", "Imagenes", "PaqEntrante"})
        EXPECT_TRUE(fs::is_directory(fs::path(r.carpeta.toStdString()) / sub)) << sub;
    // Of the two files in the template only the text may arrive here; estilo.ini belongs to the
    // template and must stay out.
    const fs::path textos = fs::path(r.carpeta.toStdString()) / "Plantillas/QuienesSomos";
    EXPECT_TRUE(fs::exists(textos / "EsqQSomos.html"));
    EXPECT_FALSE(fs::exists(textos / "estilo.ini"));
}

// A reservation that fails keeps the counter and leaves no folder.
TEST_F(Reserva, AFailedReservationKeepsTheCounterAndRemovesItsFolder) {
    TdtmPrincipal p(q(bin));
    const int primero = contador(p);
    // A text that cannot be copied: a folder in its place.
    fs::create_directories(bin / "Plantillas/Rota/EsqQSomos.html");
    // The failure comes after a number has been chosen, so both the counter and the store's folder
    // have to be as they were before the call.
    EXPECT_THROW(ReservaTienda(p, QStringLiteral("Rota")), TiendaNuevaError);
    EXPECT_EQ(contador(p), primero);
    EXPECT_FALSE(fs::exists(bin / "Tiendas" / ("Tienda" + std::to_string(primero))));
    // Reserving again, now without a template, must give the very number that failed, which shows
    // that it was neither used up nor blocked by a leftover folder.
    EXPECT_EQ(ReservaTienda(p, QString()).numero, primero);
}

TEST_F(Reserva, StationsReservingAtOnceGetDifferentNumbers) {
    constexpr int kEstaciones = 4;
    {
        // The parent opens the installation and its control table once by itself, and the inner
        // block destroys `p` before the children start, so no table of the parent stays open while
        // they compete.
        TdtmPrincipal p(q(bin));
        (void)contador(p);
    }
    // Each child builds its own TdtmPrincipal, as a separate station would. Variables set in a
    // child process do not reach the parent, so each one leaves its number in a file named after
    // its index.
    sa::test::runInChildren(kEstaciones, [&](int i) {
        TdtmPrincipal p(q(bin));
        const TiendaReservada r = ReservaTienda(p, QString());
        std::ofstream(inst / ("numero" + std::to_string(i))) << r.numero;
    });
    std::set<int> numeros;
    for (int i = 0; i < kEstaciones; ++i) {
        // If a file is missing or empty the read fails and n stays -1. Two such children would
        // share one entry of the set and make the count below fall short.
        int n = -1;
        std::ifstream(inst / ("numero" + std::to_string(i))) >> n;
        numeros.insert(n);
    }
    // A set drops duplicates, so four entries mean four different numbers.
    EXPECT_EQ(numeros.size(), static_cast<std::size_t>(kEstaciones));
    TdtmPrincipal p(q(bin));
    // The last element of the ordered set is the highest number reserved, and the counter must
    // stand just past it whichever child finished last.
    EXPECT_EQ(contador(p), *numeros.rbegin() + 1);
}

TEST_F(Reserva, TheTextsOfVersionOneAreCopiedOnlyWhenTranslating) {
    const fs::path origen = inst / "origen";
    escribe(origen / "body.txt", "nuevo");
    escribe(origen / "body.html", "viejo");
    const fs::path destino = inst / "destino";
    // The destination already holds an older body.txt, so reading "nuevo" afterwards proves that
    // an existing text is overwritten.
    escribe(destino / "body.txt", "anterior");
    CopiaTextosQuienesSomos(q(origen), q(destino), false);
    std::string texto;
    // The extraction stops at the first blank, which is enough because the texts written here are
    // single words.
    std::ifstream(destino / "body.txt") >> texto;
    EXPECT_EQ(texto, "nuevo");
    EXPECT_FALSE(fs::exists(destino / "body.html"));
    // The same call with the flag on must now bring body.html, which the first call left out.
    CopiaTextosQuienesSomos(q(origen), q(destino), true);
    EXPECT_TRUE(fs::exists(destino / "body.html"));
}

TEST_F(Reserva, PageChecksAnswerTheirMessagesInOrder) {
    const QString existe = q(inst.path());
    struct CasoRutas {
        QString exe, datos, mensaje;
    };
    // The second row lacks both paths and gets the program's message, so that path is checked
    // before the data folder. An empty data path and one that does not exist have different
    // messages. The last row is complete and expects none.
    const CasoRutas rutas[] = {
        {QStringLiteral("/varo"), QString(),
         QStringLiteral("Favor de proporcionar la ruta donde se encuentran\rlos datos de la "
                        "empresa seleccionada")},
        {QString(), QString(), QStringLiteral("Favor de proporcionar la ruta de TOLVANE-VARO.")},
        {QStringLiteral("/varo"), existe + QStringLiteral("/no-existe"),
         QStringLiteral("Favor de verificar la ruta donde se encuentran\rlos datos de la "
                        "empresa seleccionada")},
        {QStringLiteral("/varo"), existe, QString()},
    };
    // An empty `mensaje` means that the check must return normally. If a message was expected and
    // nothing is thrown, the line after the call fails; if something is thrown, its text is
    // compared, so an unexpected message fails too.
    for (const CasoRutas& c : rutas) {
        SCOPED_TRACE(c.mensaje.toStdString());
        try {
            VerificaRutasVaro(c.exe, c.datos);
            EXPECT_TRUE(c.mensaje.isEmpty());
        } catch (const TiendaNuevaError& e) {
            EXPECT_EQ(e.Mensaje(), c.mensaje);
        }
    }

    TdtmPrincipal p(q(bin));
    Table& tiendas = p.tblTienda();
    ASSERT_TRUE(p.BuscaTienda(0));
    // Gives an existing store the key that the rows below try to use again; it is posted so that
    // the check finds it in the table passed to it.
    tiendas.edit();
    tiendas.setValue(QStringLiteral("CVE_ASOCIADO"), QStringLiteral("FerreCentro"));
    tiendas.post();
    struct CasoDatos {
        QString nombre, correo, giro, afiliado;
        bool traduccion;
        QString mensaje;
    };
    const QString n = QStringLiteral("Tienda"), c = QStringLiteral("a@b.mx"),
                  g = QStringLiteral("Otros");
    // Each of the first rows mends what the row before got wrong, so the next check is the one
    // that answers: name, mail, line of business, affiliate key. A name of one blank counts as
    // missing. "ferrecentro" clashes with "FerreCentro", so case does not count, but the same key
    // passes when translating. A different key or an empty one passes as well.
    const CasoDatos datos[] = {
        {QStringLiteral(" "), c, g, QString(), false,
         QStringLiteral("Favor de proporcionar el nombre de la tienda")},
        {n, QStringLiteral("sin-arroba"), g, QString(), false,
         QStringLiteral("Favor de proporcionar su dirección de correo electrónico")},
        {n, c, QString(), QString(), false,
         QStringLiteral("Favor de proporcionar el giro de la tienda")},
        {n, c, g, QStringLiteral("ferrecentro"), false,
         QStringLiteral("Favor de proporcionar otra clave de afiliado.")},
        {n, c, g, QStringLiteral("ferrecentro"), true, QString()},
        {n, c, g, QStringLiteral("otra"), false, QString()},
        {n, c, g, QString(), false, QString()},
    };
    for (const CasoDatos& d : datos) {
        SCOPED_TRACE(d.mensaje.toStdString());
        try {
            VerificaDatosTienda(d.nombre, d.correo, d.giro, d.afiliado, d.traduccion, tiendas);
            EXPECT_TRUE(d.mensaje.isEmpty());
        } catch (const TiendaNuevaError& e) {
            EXPECT_EQ(e.Mensaje(), d.mensaje);
        }
    }
}

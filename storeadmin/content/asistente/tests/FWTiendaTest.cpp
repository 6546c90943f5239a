// The new-store wizard under offscreen on an installation with a fixture ERP company:
// the forward path with its checks, the store created once, the folder reserved once,
// and what closing does with and without a created store.
#include "asistente/FWTienda.h"
#include "changelog/MBitacora.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

struct Asistente : ::testing::Test {
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datos = inst / "varo/Empresa01";
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> principal;
    std::unique_ptr<TInterfaz> interfaz;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options o;
        o.programDir = erp;
        o.dataDir = datos;
        sa::erpfixture::build(o);
        principal = std::make_unique<TdtmPrincipal>(q(bin));
        principal->PonBitacora(&bitacora);
        principal->PonEliminar(&eliminar);
        cajas.clear();
    }
    void TearDown() override {
        principal.reset();
        interfaz.reset();
    }
    std::unique_ptr<TfrmWNuevaTienda> asistente() {
        auto w = std::make_unique<TfrmWNuevaTienda>(*principal);
        w->PonConectaVaro([this](short empresa, const QString& exe, const QString& bd) {
            interfaz = std::make_unique<TInterfaz>(empresa, exe.toStdString(), bd.toStdString(),
                                                   bin / "STOREADMIN.Ini");
            return interfaz.get();
        });
        // The fixture's program folder has this build's ERP libraries already.
        w->Bloque()->PonActualizaDlls({});
        return w;
    }
    template <class T>
    T* hijo(QWidget& w, const char* nombre) {
        auto* h = w.findChild<T*>(QString::fromLatin1(nombre));
        EXPECT_NE(h, nullptr) << nombre;
        return h;
    }
    // Pages 0-2 filled and passed: the wizard on page 3.
    void hastaPagina3(TfrmWNuevaTienda& w) {
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 1);
        w.Bloque()->PonDirExeVaro(q(erp));
        ASSERT_TRUE(w.Bloque()->VerificaRutaVaro(true));
        w.Bloque()->SeleccionaEmpresa(1);
        w.Bloque()->PonDirBdVaro(q(datos));
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 2) << (cajas.count() ? cajas.last().text.toStdString() : "");
        hijo<QLineEdit>(w, "edtTienda")->setText(QStringLiteral("Ferretería del Centro"));
        hijo<QLineEdit>(w, "edtCorreoElectronico")->setText(QStringLiteral("a@b.mx"));
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 3) << (cajas.count() ? cajas.last().text.toStdString() : "");
    }
};

}  // namespace

TEST_F(Asistente, TheForwardPathChecksEachPageCreatesTheStoreOnceAndReopensItOnClosing) {
    auto w = asistente();
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 1);
    // No folders (the installation's ERP folder taken away): page 1 stays.
    w->Bloque()->PonDirExeVaro(QString());
    w->Bloque()->PonDirBdVaro(QString());
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 1);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Favor de proporcionar la ruta de TOLVANE-VARO."));
    w->Bloque()->PonDirExeVaro(q(erp));
    ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
    w->Bloque()->SeleccionaEmpresa(1);
    w->Bloque()->PonDirBdVaro(q(datos));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 2) << cajas.last().text.toStdString();
    EXPECT_GT(hijo<QComboBox>(*w, "cmbMonedas")->count(), 0);
    // No e-mail: page 2 stays and nothing is reserved.
    hijo<QLineEdit>(*w, "edtTienda")->setText(QStringLiteral("Ferretería del Centro"));
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 2);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Favor de proporcionar su dirección de correo electrónico"));
    EXPECT_EQ(w->Reservada().numero, -1);
    hijo<QLineEdit>(*w, "edtCorreoElectronico")->setText(QStringLiteral("a@b.mx"));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 3);
    const TiendaReservada reservada = w->Reservada();
    ASSERT_GE(reservada.numero, 0);
    EXPECT_TRUE(fs::is_directory(reservada.carpeta.toStdString()));
    // Back and forward again keeps the reservation.
    w->btnAnteriorClick();
    EXPECT_EQ(w->Pagina(), 2);
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 3);
    EXPECT_EQ(w->Reservada().numero, reservada.numero);

    const auto antes = cajas.count();
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 4) << cajas.last().text.toStdString();
    EXPECT_EQ(cajas.count(), antes);
    EXPECT_EQ(w->CreadaClave(), reservada.numero);
    EXPECT_FALSE(hijo<QPushButton>(*w, "btnAnterior")->isEnabled());
    EXPECT_EQ(hijo<QPushButton>(*w, "btnCancelar")->text(), QStringLiteral("&Finalizar"));
    w->close();
    EXPECT_FALSE(w->Cancelada());
    EXPECT_FALSE(principal->CreandoTienda);
    EXPECT_EQ(principal->TiendaActual(), reservada.numero);
    ASSERT_TRUE(principal->BuscaTienda(reservada.numero));
    EXPECT_EQ(principal->tblTienda().field(QStringLiteral("NOMBRE_TIENDA")).asString(),
              QStringLiteral("Ferretería del Centro"));
}

TEST_F(Asistente, CancellingBeforeTheCreationAsksAndDeletesTheReservedFolder) {
    auto w = asistente();
    hastaPagina3(*w);
    const QString carpeta = w->Reservada().carpeta;
    cajas.answer(sa::ui::Answer::No);
    w->close();
    EXPECT_FALSE(w->Cancelada());
    EXPECT_TRUE(fs::exists(carpeta.toStdString()));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("¿Realmente desea cancelar la creación de la tienda?"));
    EXPECT_TRUE(w->Cancelada());
    EXPECT_FALSE(fs::exists(carpeta.toStdString()));
    EXPECT_EQ(w->CreadaClave(), -1);
}

TEST_F(Asistente, HelpOpensThePageOfTheStepShown) {
    sa::ui::setHelpProgramFolder(q(bin));
    sa::ui::RecordingHelp ayuda;
    auto w = asistente();
    auto* boton = hijo<QPushButton>(*w, "btnAyuda");
    boton->click();
    hastaPagina3(*w);
    boton->click();
    EXPECT_EQ(ayuda.pages(), (QStringList{"70.htm", "101.htm"}));
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(Asistente, CountryStateAndBusinessKindFollowEachOther) {
    auto w = asistente();
    auto* pais = hijo<QComboBox>(*w, "cmbCvePais");
    auto* estado = hijo<QComboBox>(*w, "dblckcmbCveEstado");
    auto* otroEstado = hijo<QLineEdit>(*w, "edtOtroEstado");
    ASSERT_GE(pais->findData(484), 0);
    ASSERT_GE(estado->findData(33), 0);
    pais->setCurrentIndex(pais->findData(484));
    EXPECT_TRUE(estado->isEnabled());
    estado->setCurrentIndex(estado->findData(33));
    EXPECT_EQ(pais->currentData().toInt(), 1000);
    EXPECT_TRUE(otroEstado->isEnabled());
    otroEstado->setText(QStringLiteral("Ontario"));
    estado->setCurrentIndex(estado->findData(9));
    EXPECT_EQ(pais->currentData().toInt(), 484);
    EXPECT_FALSE(otroEstado->isEnabled());
    EXPECT_TRUE(otroEstado->text().isEmpty());
    pais->setCurrentIndex(pais->findData(32));
    EXPECT_EQ(estado->currentData().toInt(), 33);
    EXPECT_FALSE(estado->isEnabled());
    EXPECT_TRUE(otroEstado->isEnabled());
    pais->setCurrentIndex(pais->findData(484));
    EXPECT_EQ(estado->currentData().toInt(), 9);

    auto* giro = hijo<QComboBox>(*w, "cmbCveGiro");
    auto* otroGiro = hijo<QLineEdit>(*w, "edtOtroGiro");
    EXPECT_EQ(giro->findData(QStringLiteral("099x000x000x0000")), giro->count() - 1);
    giro->setCurrentIndex(giro->count() - 1);
    EXPECT_TRUE(otroGiro->isEnabled());
    giro->setCurrentIndex(0);
    EXPECT_FALSE(otroGiro->isEnabled());
}

// Page 1 offers again what was typed for the last store, and its ERP folder.
TEST_F(Asistente, PageOneOffersTheDataTypedLast) {
    {
        auto w = asistente();
        w->btnSiguienteClick();
        hijo<QLineEdit>(*w, "edtResponsable")->setText(QStringLiteral("Ana López"));
        hijo<QLineEdit>(*w, "edtRFC")->setText(QStringLiteral("LOAA800101AB1"));
        auto* pais = hijo<QComboBox>(*w, "cmbCvePais");
        pais->setCurrentIndex(pais->findData(484));
        auto* estado = hijo<QComboBox>(*w, "dblckcmbCveEstado");
        estado->setCurrentIndex(estado->findData(21));
        w->Bloque()->PonDirExeVaro(q(erp));
        ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
        w->btnAnteriorClick();
        EXPECT_EQ(w->Pagina(), 0);
        cajas.answer(sa::ui::Answer::Yes);
        w->close();
    }
    auto w = asistente();
    w->btnSiguienteClick();
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtResponsable")->text(), QStringLiteral("Ana López"));
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtRFC")->text(), QStringLiteral("LOAA800101AB1"));
    EXPECT_EQ(hijo<QComboBox>(*w, "dblckcmbCveEstado")->currentData().toInt(), 21);
    EXPECT_EQ(hijo<QComboBox>(*w, "cmbCvePais")->currentData().toInt(), 484);
    EXPECT_TRUE(w->Bloque()->DirExeVaro().startsWith(q(erp)));
}

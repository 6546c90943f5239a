/*
 * Lets the user point an existing store at another ERP folder and company, and carries the change
 * through. TBloqueEmpresaVaro does the choosing and checking; this dialog loads it from the
 * store's row and acts on the result in Acepta. There the order matters: link libraries, store
 * row, new ERP connection, opening the store, and last the catalogues, which need both the
 * connection and the open store. Failures up to saving the row leave the dialog open for another
 * try; later ones close it as rejected.
 */
#include "empresaerp/FDatosTolvaneVaro.h"

#include "consultaerp/CursorVaro.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "empresaerp/CambioCatalogos.h"
#include "empresaerp/GetRuta.h"
#include "erpversion/ErpVersion.h"
#include "interfaz/Interfaz.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/ArchEmp.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "win/WinPaths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace sa::storeadmin {

namespace {

QString u(const char* texto) {
    return QString::fromUtf8(texto);
}

// The hourglass while the dialog works; the normal cursor on every way out.
class RelojDeArena {
public:
    // Qt keeps override cursors on a stack, so each object must push one and pop one. That is why
    // copying is disabled: a copy would pop a cursor it never pushed.
    RelojDeArena() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~RelojDeArena() { QApplication::restoreOverrideCursor(); }
    RelojDeArena(const RelojDeArena&) = delete;
    RelojDeArena& operator=(const RelojDeArena&) = delete;
};

}  // namespace

TfrmDatosTolvaneVaro::TfrmDatosTolvaneVaro(TdtmPrincipal& dtm, int tienda, QWidget* parent)
    : QDialog(parent), m_dtm(dtm), m_tienda(tienda) {
    setObjectName(QStringLiteral("frmDatosTolvaneVaro"));
    setWindowTitle(u(datosvaro::kTitulo));
    auto* capa = new QVBoxLayout(this);

    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Nombre:"), this));
    m_nombre = new QLabel(this);
    m_nombre->setObjectName(QStringLiteral("dblblNombreTiendaVirtual"));
    fila->addWidget(m_nombre, 1);
    capa->addLayout(fila);

    auto* grupo = new QGroupBox(QStringLiteral("Datos de Tolvane-Varo"), this);
    auto* capaGrupo = new QVBoxLayout(grupo);
    m_bloque = new TBloqueEmpresaVaro(TBloqueEmpresaVaro::Forma::Dialogo, grupo);
    capaGrupo->addWidget(m_bloque);
    capa->addWidget(grupo);

    auto* botones = new QDialogButtonBox(this);
    m_aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    auto* cancelar = botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    auto* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    capa->addWidget(botones);
    connect(m_aceptar, &QPushButton::clicked, this, &TfrmDatosTolvaneVaro::Acepta);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(datosvaro::kAyuda); });
    m_bloque->AlHabilitar([this](bool activo) { m_aceptar->setEnabled(activo); });

    const QString ini = StoreAdminIni(m_dtm.CarpetaPrograma()).path();
    // `ini` is captured by value because the block keeps this function after the constructor has
    // returned.
    m_bloque->PonVersion([ini](const fs::path& programa) {
        return ObtenVersionVaro(programa, fs::path(ini.toStdString()));
    });
    PonActualizaDlls([this, ini](const QString& dirExeVaro, const std::string& version) {
        sa::storeadmin::ActualizaDllsVaro(fs::path(dirExeVaro.toStdString()), version,
                                          fs::path(m_dtm.CarpetaPrograma().toStdString()),
                                          fs::path(ini.toStdString()));
    });
    // Done last, when the layout has its contents. The width is at least 560 and the height is the
    // layout's own: a hint of 480 by 300 becomes 560 by 300, one of 640 by 300 stays.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

TfrmDatosTolvaneVaro::~TfrmDatosTolvaneVaro() = default;

void TfrmDatosTolvaneVaro::PonActualizaDlls(ActualizaDlls actualiza) {
    // Kept here as well as in the block because Acepta calls it directly; setting only one of them
    // would leave the two using different functions.
    m_actualizaDlls = std::move(actualiza);
    m_bloque->PonActualizaDlls(m_actualizaDlls);
}

void TfrmDatosTolvaneVaro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing loads the store, so hiding and showing the dialog again keeps what
    // the user typed. Muestra sets the flag too, so calling it beforehand also counts.
    if (!m_mostrado) {
        m_mostrado = true;
        Muestra();
    }
}

void TfrmDatosTolvaneVaro::Muestra() {
    m_mostrado = true;
    if (!m_dtm.BuscaTienda(m_tienda))
        return;
    tabledb::Table& t = m_dtm.tblTienda();
    m_nombre->setText(t.field(QStringLiteral("NOMBRE_TIENDA")).asString());
    // The order matters: the check fills the company list, the selection needs that list, and the
    // stored data folder goes in last because choosing a company proposes its own folder. With no
    // stored folder the proposal remains.
    m_bloque->PonDirExeVaro(t.field(QStringLiteral("DIR_EXEVARO")).asString());
    m_bloque->VerificaRutaVaro(false);
    const auto empresa = t.field(QStringLiteral("NUM_EMPRESA"));
    if (!empresa.isNull())
        m_bloque->SeleccionaEmpresa(static_cast<int>(empresa.asInteger()));
    const QString datos = t.field(QStringLiteral("DIR_BDVARO")).asString();
    if (!datos.isEmpty())
        m_bloque->PonDirBdVaro(datos);
}

std::string TfrmDatosTolvaneVaro::versionVaro(const QString& dirExeVaro) const {
    const fs::path programa =
        sa::win::resolveNoCase(fs::path(dirExeVaro.toStdString()) / empresas::kProgramaErp);
    return ObtenVersionVaro(programa,
                            fs::path(StoreAdminIni(m_dtm.CarpetaPrograma()).path().toStdString()));
}

void TfrmDatosTolvaneVaro::Acepta() {
    if (!m_bloque->Valida())
        return;
    if (ui::ask(u(datosvaro::kConfirmacion)) != ui::Answer::Yes)
        return;

    // Read only after Valida, which completes the data folder with its final separator.
    const QString dirExe = m_bloque->DirExeVaro();
    const QString dirBd = m_bloque->DirBdVaro();
    const int empresa = m_bloque->Empresa();
    std::string version;
    try {
        version = versionVaro(dirExe);
        // For version "F" neither the package nor the library update is needed, so this whole step
        // is passed over.
        if (version != "F") {
            const QString paquete =
                m_dtm.CarpetaPrograma() + QLatin1Char('/') + QString::fromLatin1(kPaqueteErp);
            // Checked before the connection is dropped, so a missing package leaves the current
            // one working.
            if (!sa::win::findNoCase(fs::path(paquete.toStdString()))) {
                ui::showError(u(datosvaro::kSinPaquete) + paquete);
                return;
            }
            RelojDeArena reloj;
            // The link libraries are replaced: no connection may keep the old ones busy.
            Interfaz.reset();
            if (m_actualizaDlls)
                m_actualizaDlls(dirExe, version);
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }

    RelojDeArena reloj;
    try {
        // The row is looked up again so that the edit surely falls on this store.
        if (!m_dtm.BuscaTienda(m_tienda))
            throw sa::UserError("No existe la tienda.");
        tabledb::Table& t = m_dtm.tblTienda();
        t.edit();
        t.setValue(QStringLiteral("DIR_EXEVARO"), dirExe);
        t.setValue(QStringLiteral("NUM_EMPRESA"), empresa);
        t.setValue(QStringLiteral("DIR_BDVARO"), dirBd);
        // The version is saved only in tables that have a column for it.
        if (t.hasField(QStringLiteral("VERSIONVARO")))
            t.setValue(QStringLiteral("VERSIONVARO"), QString::fromStdString(version));
        m_dtm.GrabaTienda();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }

    // The row is already saved at this point, so a failed connection gives a warning and closes
    // the dialog without undoing the new folders.
    try {
        // Released first on its own: a plain assignment would build the new connection while the
        // old one was still alive.
        Interfaz.reset();
        Interfaz = std::make_unique<TInterfaz>(
            static_cast<short>(empresa), sa::win::withoutTrailingSlash(dirExe.toStdString()),
            dirBd.toStdString(),
            fs::path(StoreAdminIni(m_dtm.CarpetaPrograma()).path().toStdString()));
        if (!Interfaz->Conectado())
            throw InterfazError(interfaz::kNoSeCargo);
    } catch (const std::exception&) {
        Interfaz.reset();
        ui::showWarning(u(datosvaro::kSinConexion));
        reject();
        return;
    }

    try {
        m_dtm.CreandoTienda = true;
        m_dtm.AbreTienda(m_tienda);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        reject();
        return;
    }
    // Acepta answers accepted only when the catalogues were replaced as well.
    if (!cambiaCatalogos()) {
        reject();
        return;
    }
    accept();
}

bool TfrmDatosTolvaneVaro::cambiaCatalogos() {
    try {
        CursorInterfaz cursor(*Interfaz);
        // Read in full before the store is touched: a failing read keeps the old rows.
        const CatalogosEmpresa nuevos = LeeCatalogosEmpresa(cursor);
        // The call commits before it returns, so the warnings appear with the new rows already
        // stored, and no transaction waits on the user.
        for (const QString& aviso : ReemplazaCatalogos(*m_dtm.BDStoreAdminTiendas(), nuevos))
            ui::showWarning(aviso);
        return true;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

}  // namespace sa::storeadmin

/*
 * Shows the customer import window for one store and carries a run from the chosen filters to the
 * final message. ImportaClientes reads the store's ERP settings, makes the cursor and the data
 * object, and runs the window modally; afterwards it copies the policies choice to the store's row
 * and refreshes an open customer table. Inside the window, Ejecuta saves the choices, prepares the
 * data object, lets the process dialog call Paso for each record, imports the policies when asked
 * and ends with Termina. The lookup boxes and the run share one cursor, so a run has to reopen it
 * on its own file.
 */
#include "clientes/FImportaClientes.h"

#include "consultaerp/Consulta.h"
#include "consultaerp/CursorVaro.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "ui/ProcessDialog.h"
#include "winipc/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace sa::storeadmin {

namespace {

// Every lookup box of the window works over the caller's cursor, passed by address, and takes at
// most five characters, the width RellenaClave pads to.
TConsulta* cajaConsulta(const char* nombre, const QString& archivo, CursorVaro& cursor,
                        QWidget* padre) {
    auto* caja = new TConsulta(padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    caja->PonArchivo(archivo);
    caja->PonTblDatos2(&cursor);
    caja->setMaxLength(5);
    return caja;
}

}  // namespace

TfrmImpClientes::TfrmImpClientes(ImportaClientesData& datos, CursorVaro& cursor, QWidget* parent)
    : QDialog(parent), m_datos(datos) {
    setObjectName(QStringLiteral("frmImpClientes"));
    setWindowTitle(QStringLiteral("Importación de clientes"));

    m_todos = new QCheckBox(QStringLiteral("&Importar todos los clientes"), this);
    m_todos->setObjectName(QStringLiteral("chkbTodos"));

    m_rango = new QGroupBox(QStringLiteral("Rango de clientes"), this);
    m_desde = cajaConsulta("cmbCveClienteInicial", QStringLiteral("CLIENTES"), cursor, m_rango);
    m_hasta = cajaConsulta("cmbCveClienteFinal", QStringLiteral("CLIENTES"), cursor, m_rango);
    auto* rango = new QFormLayout(m_rango);
    auto* etiquetaDesde = new QLabel(QStringLiteral("&Desde"), m_rango);
    etiquetaDesde->setBuddy(m_desde);
    auto* etiquetaHasta = new QLabel(QStringLiteral("&Hasta"), m_rango);
    etiquetaHasta->setBuddy(m_hasta);
    rango->addRow(etiquetaDesde, m_desde);
    rango->addRow(etiquetaHasta, m_hasta);

    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cmbStatus"));
    // The position in the list is the filter value: Pasa reads 1 as records marked 'A', 2 as
    // records marked 'S' and 0 as no status filter. Reordering the entries would change what a run
    // imports.
    m_status->addItems(
        {QStringLiteral("Todos"), QStringLiteral("Activos"), QStringLiteral("Suspendidos")});
    m_clasificacion = new QLineEdit(this);
    m_clasificacion->setObjectName(QStringLiteral("edtClasificacion"));
    m_clasificacion->setMaxLength(5);
    m_vendedor = cajaConsulta("cmbCveVendedor", QStringLiteral("VENDEDORES"), cursor, this);
    m_vendedor->PonLargoTecleado(2);

    auto* filtros = new QFormLayout;
    auto* etiquetaStatus = new QLabel(QStringLiteral("&Estatus:"), this);
    etiquetaStatus->setBuddy(m_status);
    auto* etiquetaClasificacion = new QLabel(QStringLiteral("C&lasificación"), this);
    etiquetaClasificacion->setBuddy(m_clasificacion);
    auto* etiquetaVendedor = new QLabel(QStringLiteral("&Vendedor"), this);
    etiquetaVendedor->setBuddy(m_vendedor);
    filtros->addRow(etiquetaStatus, m_status);
    filtros->addRow(etiquetaClasificacion, m_clasificacion);
    filtros->addRow(etiquetaVendedor, m_vendedor);

    m_observaciones = new QCheckBox(
        QStringLiteral("Importar las &observaciones del cliente registradas en su Tolvane-Varo"),
        this);
    m_observaciones->setObjectName(QStringLiteral("chkObservaciones"));
    m_politicas = new QCheckBox(QStringLiteral("Ha&bilitar políticas"), this);
    m_politicas->setObjectName(QStringLiteral("chkPoliticas"));

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_aceptar);
    botones->addWidget(m_cancelar);
    botones->addWidget(ayuda);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_todos);
    layout->addWidget(m_rango);
    layout->addLayout(filtros);
    layout->addWidget(m_observaciones);
    layout->addWidget(m_politicas);
    layout->addLayout(botones);

    connect(m_todos, &QCheckBox::toggled, this, [this] { todosCambiado(); });
    // A key typed as 12 becomes three blanks and 12 when the box is left, so it lines up with
    // other padded keys. Setting the text from code does not emit editingFinished, so the handler
    // does not call itself.
    for (TConsulta* caja : {m_desde, m_hasta, m_vendedor})
        connect(caja, &QLineEdit::editingFinished, caja,
                [caja] { caja->setText(RellenaClave(caja->text())); });
    // This signal reports focus changes of the whole application, not just of this window;
    // focoCambiado picks out those that leave the range group.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* antes, QWidget* ahora) { focoCambiado(antes, ahora); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Ejecuta(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });

    // Comes last because PonOpciones writes to the controls made above.
    PonOpciones(m_datos.CargaOpciones());
}

// The focus watch goes before the dialog's parts: the focus moves while QDialog's own
// destructor hides the window, when this object is no longer a TfrmImpClientes.
TfrmImpClientes::~TfrmImpClientes() {
    disconnect(qApp, nullptr, this, nullptr);
}

// Takes the texts as they stand in the boxes; trimming, padding and upper case for the comparison
// are left to Filtros.
OpcionesImportacion TfrmImpClientes::Opciones() const {
    OpcionesImportacion o;
    o.todos = m_todos->isChecked();
    o.observaciones = m_observaciones->isChecked();
    o.politicas = m_politicas->isChecked();
    o.desde = m_desde->text();
    o.hasta = m_hasta->text();
    o.status = m_status->currentIndex();
    o.clasificacion = m_clasificacion->text();
    o.vendedor = m_vendedor->text();
    return o;
}

void TfrmImpClientes::PonOpciones(const OpcionesImportacion& o) {
    m_todos->setChecked(o.todos);
    m_observaciones->setChecked(o.observaciones);
    m_politicas->setChecked(o.politicas);
    m_desde->setText(o.desde);
    m_hasta->setText(o.hasta);
    // A remembered value outside 0 to 2, such as 7, falls back to the first entry; an index of -1
    // would leave the box with nothing selected.
    m_status->setCurrentIndex(o.status >= 0 && o.status <= 2 ? o.status : 0);
    m_clasificacion->setText(o.clasificacion);
    m_vendedor->setText(o.vendedor);
    // Called directly because toggled fires only on a change: loading an unticked box over an
    // unticked box would send no signal.
    todosCambiado();
}

// The filters are disabled but keep their text, which Pasa ignores while all customers are chosen.
// The observations and policies boxes stay enabled, since they apply to either kind of run.
void TfrmImpClientes::todosCambiado() {
    const bool filtros = !m_todos->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_desde, m_hasta, m_status, m_clasificacion, m_vendedor})
        control->setEnabled(filtros);
}

// Moving between the two range boxes is not checked, because the second key may still be pending;
// moving from the group to, say, the status box is.
void TfrmImpClientes::focoCambiado(QWidget* antes, QWidget* ahora) {
    const auto enRango = [this](QWidget* w) { return w != nullptr && m_rango->isAncestorOf(w); };
    // Focus leaving the program (ahora null) is not leaving the group.
    if (ahora != nullptr && enRango(antes) && !enRango(ahora))
        verificaRango();
}

void TfrmImpClientes::verificaRango() {
    if (!RangoCorrecto(m_desde->text(), m_hasta->text()))
        ui::showWarning(QString::fromUtf8(importaclientes::kRangoIncorrecto));
}

// Both buttons stay off until the run and its messages are over. The choices are read once and
// saved before the work starts, so they are remembered even if the run fails.
void TfrmImpClientes::Ejecuta() {
    m_aceptar->setEnabled(false);
    m_cancelar->setEnabled(false);
    const OpcionesImportacion opciones = Opciones();
    m_datos.GuardaOpciones(opciones);
    try {
        const Preparacion p = m_datos.Prepara(opciones);
        ui::TDialogoProcesos dialogo;
        dialogo.Caption = windowTitle();
        dialogo.ElegirProceso = ui::TipoProceso::Sincrono1;
        dialogo.VerAnimacion = true;
        dialogo.MinimoProceso = p.primero;
        dialogo.MaximoProceso = p.ultimo;
        dialogo.TextoProceso = p.texto;
        std::exception_ptr fallo;
        // Each call handles one record. The text is fetched after Paso because the last step
        // changes it.
        dialogo.OnProceso = [this](ui::TDialogoProcesos& d, int& contador, bool& cancelar) {
            m_datos.Paso(contador, cancelar);
            d.TextoProceso = m_datos.Texto();
        };
        // Counts on by one, and on a cancel jumps to the width of the subprocess range: limits 0
        // and 100 give 100.
        dialogo.OnSubProceso = [](ui::TDialogoProcesos& d, int& contador, bool& cancelar) {
            ++contador;
            if (cancelar)
                contador = d.MaximoSubproceso - d.MinimoSubproceso;
        };
        dialogo.OnCancelarButton = [this](ui::TDialogoProcesos&) { m_datos.Cancela(); };
        // The exception is only kept here and thrown again once the dialog has returned, so that
        // failures in the steps and in Prepara reach the same catch.
        dialogo.OnException = [&fallo](ui::TDialogoProcesos&, std::exception_ptr e) { fallo = e; };
        dialogo.Ejecuta(this);
        // Set before the rethrow: a run that fails halfway counts too, because the customers added
        // until then are already committed and the caller must refresh its table.
        m_ejecutado = true;
        if (fallo)
            std::rethrow_exception(fallo);
        // Not reached after a failed step, because of the rethrow above. The answer is not needed:
        // when it is false, ImportaPoliticas has already shown its own warning.
        if (m_politicas->isChecked())
            m_datos.ImportaPoliticas();
        ui::showInformation(m_datos.Resumen());
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // Runs after success and failure alike, and before the buttons come back, so the next run
    // starts with the cursor closed and the tables released.
    m_datos.Termina();
    m_aceptar->setEnabled(true);
    m_cancelar->setEnabled(true);
}

void TfrmImpClientes::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool ImportaClientes(TdtmPrincipal& dtm, int tienda, QWidget* padre) {
    try {
        // Without both databases the function answers false and shows no message.
        tabledb::Database* registro = dtm.BDStoreAdmin();
        tabledb::Database* bd = dtm.BDStoreAdminTiendas();
        if (registro == nullptr || bd == nullptr)
            return false;
        tabledb::Table tiendas(*registro, QStringLiteral("TIENDAS"));
        const TiendaVaro datosTienda = LeeTiendaVaro(tiendas, tienda);
        TInterfaz& erp =
            AseguraInterfaz(datosTienda.empresa, datosTienda.dirExeVaro, datosTienda.dirBdVaro);
        // Declared before the data object and the window so that it is destroyed after them; the
        // destructor of ImportaClientesData still closes this cursor.
        CursorInterfaz cursor(erp);
        std::unique_ptr<HandleTable> manijas;
        try {
            manijas = std::make_unique<HandleTable>();
        } catch (const std::exception&) {
            // Without the handle table ErpSync cannot be running either.
        }
        // The window of ErpSync is looked up for each message, so the program may start or stop
        // meanwhile; when it has no window, nothing is posted.
        const auto avisa = [&manijas](std::uint32_t mensaje) {
            if (manijas)
                if (const auto ventana = manijas->window(Program::ErpSync))
                    sa::win::postMessage(ventana, mensaje);
        };
        ImportaClientesData datos(*bd, cursor, dtm.CarpetaPrograma(),
                                  QString::fromStdString(datosTienda.dirExeVaro), avisa);
        TfrmImpClientes ventana(datos, cursor, padre);
        ventana.exec();
        if (!ventana.Ejecutado())
            return false;
        // The policies box stands for the store's ENV_POLITICAS in the registry.
        const bool politicas = ventana.chkPoliticas()->isChecked();
        // The box is read after the window closes, so its last state counts. The row is written
        // only when the value differs.
        if (dtm.BuscaTienda(tienda)) {
            tabledb::Table& fila = dtm.tblTienda();
            if (fila.field(QStringLiteral("ENV_POLITICAS")).asBoolean() != politicas) {
                fila.edit();
                fila.setValue(QStringLiteral("ENV_POLITICAS"), politicas);
                dtm.GrabaTienda();
            }
        }
        tabledb::Table& clientes = dtm.tblClientes();
        // The import wrote through its own CLIENTES table object, so the one already open here
        // must be reread to show the new customers.
        if (clientes.isOpen())
            clientes.refresh();
        return true;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

}  // namespace sa::storeadmin

// The product import window and the additional lines dialog (see FImpInventario.h).
#include "importa/FImpInventario.h"

#include "importa/CajaFecha.h"

#include "consultaerp/Consulta.h"
#include "consultaerp/CursorVaro.h"
#include "consultaerp/FAyudaXDemanda.h"
#include "importa/AltaProducto.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "ui/ProcessDialog.h"
#include "winipc/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace sa::storeadmin {

namespace {

// Taken from the date box, so that what its calendar writes is also what fecha() can parse.
const char* const kFormatoFecha = CajaFecha::kFormato;
const char* const kRangoClaves = "El producto final no debe ser menor al inicial.";
const char* const kRangoFechas = "El rango de fechas es incorrecto.\r\nFavor de verificarlo.";
const char* const kFechaInvalida = "Fecha inválida. Favor de verificarlo.";
const char* const kSinProductos =
    "No se logró importar producto alguno con el rango proporcionado.\rPara establecer otro "
    "rango, haga clic en el botón No.\r¿Desea continuar?";
const char* const kErrorLineas = "Error al cargar las líneas disponibles";
// The question before a new warehouse is kept, when the store has products.
const char* const kCambioAlmacenConProductos =
    "Si cambia el número del almacén notará lo siguiente: \r\n\r\nSe actualizarán las "
    "existencias de los productos por las del nuevo almacén, \r\nse eliminarán productos que "
    "no existan en éste (nuevo almacén) por medio de \r\nla sincronización, que tendrá efecto "
    "al finalizar la Importación de inventario.\r\n\r\n¿Está seguro que desea modificarlo?";

const QStringList& comparaciones() {
    static const QStringList lista = {QStringLiteral("Todos"), QStringLiteral("Exacto"),
                                      QStringLiteral("Mayor"), QStringLiteral("Mayor o igual"),
                                      QStringLiteral("Menor"), QStringLiteral("Menor o igual")};
    return lista;
}

// Inverse of fecha(): a missing or invalid date becomes an empty box.
QString textoFecha(const std::optional<QDate>& fecha) {
    return fecha && fecha->isValid() ? fecha->toString(QString::fromLatin1(kFormatoFecha))
                                     : QString();
}

// An empty box and an unreadable date both give nullopt; verificaFecha looks at the text itself to
// tell them apart.
std::optional<QDate> fecha(const QLineEdit* caja) {
    const QDate d = QDate::fromString(caja->text().trimmed(), QString::fromLatin1(kFormatoFecha));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The range type of a pair of dates: 2 both, 0 from only, 1 to only, 3 none.
int tipoRango(const QLineEdit* desde, const QLineEdit* hasta) {
    // An unreadable date counts as a missing one. With 01/03/2024 in the first box and nothing in
    // the second, a is true and b is false, which gives 0.
    const bool a = fecha(desde).has_value();
    const bool b = fecha(hasta).has_value();
    return a && b ? 2 : a ? 0 : b ? 1 : 3;
}

// The box keeps to 16 characters, the width to which AltaProducto.cpp pads and cuts an ERP key.
// Both key boxes of the window are given the same cursor, which belongs to the caller.
TConsulta* cajaConsulta(const char* nombre, CursorVaro& cursor, QWidget* padre) {
    auto* caja = new TConsulta(padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    caja->PonArchivo(QStringLiteral("PRODUCTOS"));
    caja->PonTblDatos2(&cursor);
    caja->setMaxLength(16);
    return caja;
}

// Handed back as a plain QLineEdit, since the window only reads, writes and validates its text; F2
// still works because the key handler is virtual.
QLineEdit* cajaFecha(const char* nombre, QWidget* padre) {
    auto* caja = new CajaFecha(padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    return caja;
}

}  // namespace

// --- TfrmLineasAdicionales --------------------------------------------------------------

TfrmLineasAdicionales::TfrmLineasAdicionales(const QString& dirTienda, QWidget* parent)
    : QDialog(parent), m_dirTienda(dirTienda) {
    setObjectName(QStringLiteral("frmLineasAdicionales"));
    setWindowTitle(QStringLiteral("Lineas Adicionales"));
    auto* formulario = new QFormLayout;
    QStringList mascaras;
    try {
        // A settings file that cannot be read is not reported: the list stays empty and the dialog
        // opens with blank boxes.
        mascaras = TiendaIni(m_dirTienda).LineasAdicionales();
    } catch (const std::exception&) {
    }
    // Boxes beyond the end of the saved list stay blank. The length limit is set before the text,
    // so a longer saved mask is cut to 5 characters on loading.
    for (int i = 0; i < 5; ++i) {
        auto* caja = new QLineEdit(this);
        caja->setObjectName(QStringLiteral("edtLinea%1").arg(i + 1));
        caja->setMaxLength(5);
        if (i < mascaras.size())
            caja->setText(mascaras[i]);
        m_lineas[static_cast<std::size_t>(i)] = caja;
        formulario->addRow(QStringLiteral("Linea %1").arg(i + 1), caja);
    }
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formulario);
    layout->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Writes the five boxes in their order, blank ones included, so each mask keeps its position; the
// import window skips the blanks when it lists them. A failed save shows the error and leaves the
// dialog open with what was typed.
void TfrmLineasAdicionales::Acepta() {
    QStringList mascaras;
    for (QLineEdit* caja : m_lineas)
        mascaras << caja->text();
    try {
        TiendaIni(m_dirTienda).GrabaLineasAdicionales(mascaras);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    accept();
}

// --- TfrmImpInventario ------------------------------------------------------------------

TfrmImpInventario::TfrmImpInventario(ImportaInventarioData& datos, CursorVaro& cursor,
                                     const QString& dirTienda, const QStringList& lineasErp,
                                     int categoria, const QString& nombreCategoria, short almacen,
                                     bool multialmacen, QWidget* parent)
    : QDialog(parent),
      m_datos(datos),
      m_dirTienda(dirTienda),
      m_categoria(categoria),
      m_almacenInicial(multialmacen ? almacen : 0),
      m_almacenAceptado(m_almacenInicial) {
    // The order of construction matters: widgets first, then their connections, and last the saved
    // options, which rely on both. Without multi-warehouse handling the initial and the accepted
    // number are both 0, whatever almacen says.
    setObjectName(QStringLiteral("frmImpInventario"));
    setWindowTitle(QStringLiteral("Importación de Inventario"));

    // The warehouse and the target.
    m_almacen = new QLineEdit(QString::number(m_almacenInicial), this);
    m_almacen->setObjectName(QStringLiteral("edtAlmacen"));
    // Up to 9999 the number fits a short, so the cast in NumAlmacenExit loses nothing.
    m_almacen->setValidator(new QIntValidator(0, 9999, m_almacen));
    m_almacen->setEnabled(multialmacen);
    m_destino = new QLabel(QStringLiteral("y se depositarán en ") + nombreCategoria, this);
    m_destino->setObjectName(QStringLiteral("lblDestino"));
    auto* origen = new QHBoxLayout;
    origen->addWidget(new QLabel(
        QStringLiteral("Los productos que se importen se tomarán del almacén número "), this));
    origen->addWidget(m_almacen);
    origen->addWidget(m_destino, 1);

    // Key range.
    auto* rango = new QGroupBox(QStringLiteral("Rango de productos"), this);
    m_desde = cajaConsulta("cmbCveArticuloInicial", cursor, rango);
    m_hasta = cajaConsulta("cmbCveArticuloFinal", cursor, rango);
    // Both lookups start on the window's warehouse; NumAlmacenExit moves them together when
    // another one is accepted.
    m_desde->SetAlmacen(m_almacenInicial);
    m_hasta->SetAlmacen(m_almacenInicial);
    auto* formaRango = new QFormLayout(rango);
    formaRango->addRow(QStringLiteral("&Inicial"), m_desde);
    formaRango->addRow(QStringLiteral("&Final"), m_hasta);

    // Kinds and serial numbers.
    auto* tipos = new QGroupBox(QStringLiteral("Tipo"), this);
    m_productos = new QCheckBox(QStringLiteral("&Productos"), tipos);
    m_productos->setObjectName(QStringLiteral("chkProductos"));
    m_servicios = new QCheckBox(QStringLiteral("&Servicios"), tipos);
    m_servicios->setObjectName(QStringLiteral("chkServicios"));
    m_kits = new QCheckBox(QStringLiteral("&Kits"), tipos);
    m_kits->setObjectName(QStringLiteral("chkKits"));
    auto* formaTipos = new QVBoxLayout(tipos);
    for (QCheckBox* c : {m_productos, m_servicios, m_kits})
        formaTipos->addWidget(c);
    m_serie = new QCheckBox(QStringLiteral("Solo con &números de serie"), this);
    m_serie->setObjectName(QStringLiteral("chkNumerosSerie"));

    // Stock and annual sales.
    m_existenciaIncluye = new QComboBox(this);
    m_existenciaIncluye->setObjectName(QStringLiteral("cmbExistencia"));
    m_existenciaIncluye->addItems(comparaciones());
    m_existencia = new QLineEdit(this);
    m_existencia->setObjectName(QStringLiteral("edtExistencia"));
    // No bounds are given, so a negative stock can be typed as well. The filter keeps the text,
    // not a number.
    m_existencia->setValidator(new QIntValidator(m_existencia));
    m_ventaIncluye = new QComboBox(this);
    m_ventaIncluye->setObjectName(QStringLiteral("cmbVentaAnual"));
    m_ventaIncluye->addItems(comparaciones());
    m_venta = new QLineEdit(this);
    m_venta->setObjectName(QStringLiteral("edtVentaAnual"));
    m_venta->setValidator(new QIntValidator(m_venta));
    auto* cantidades = new QGridLayout;
    // Each caption's mnemonic moves to its comparison box (a label without a buddy
    // would show the "&").
    auto* lblExistencia = new QLabel(QStringLiteral("E&xistencia"), this);
    lblExistencia->setBuddy(m_existenciaIncluye);
    auto* lblVenta = new QLabel(QStringLiteral("&Venta anual"), this);
    lblVenta->setBuddy(m_ventaIncluye);
    cantidades->addWidget(lblExistencia, 0, 0);
    cantidades->addWidget(m_existenciaIncluye, 0, 1);
    cantidades->addWidget(m_existencia, 0, 2);
    cantidades->addWidget(lblVenta, 1, 0);
    cantidades->addWidget(m_ventaIncluye, 1, 1);
    cantidades->addWidget(m_venta, 1, 2);

    // Dates.
    auto* fechas = new QGroupBox(QStringLiteral("Fechas"), this);
    // The order is fixed: 0 and 1 are the purchase range, 2 and 3 the sale range. The range check,
    // Opciones and PonOpciones all address the boxes by these positions.
    m_fechas = {cajaFecha("edtCompraInicial", fechas), cajaFecha("edtCompraFinal", fechas),
                cajaFecha("edtVentaInicial", fechas), cajaFecha("edtVentaFinal", fechas)};
    auto* formaFechas = new QGridLayout(fechas);
    formaFechas->addWidget(new QLabel(QStringLiteral("Última compra"), fechas), 0, 0);
    formaFechas->addWidget(m_fechas[0], 0, 1);
    formaFechas->addWidget(m_fechas[1], 0, 2);
    formaFechas->addWidget(new QLabel(QStringLiteral("Última venta"), fechas), 1, 0);
    formaFechas->addWidget(m_fechas[2], 1, 1);
    formaFechas->addWidget(m_fechas[3], 1, 2);

    // Lines.
    auto* lineas = new QGroupBox(QStringLiteral("Líneas"), this);
    m_todasLineas = new QCheckBox(QStringLiteral("Todas las líneas"), lineas);
    m_todasLineas->setObjectName(QStringLiteral("chkTodasLineas"));
    m_lineas = new QListWidget(lineas);
    m_lineas->setObjectName(QStringLiteral("lstLineas"));
    // The caption is for the user only; the value Opciones collects is the one under Qt::UserRole,
    // here the marker for products without a line. This entry also means the list is never empty,
    // even when no ERP lines were passed.
    auto* sinLinea = new QListWidgetItem(QStringLiteral("Sin línea"), m_lineas);
    sinLinea->setData(Qt::UserRole, QString::fromLatin1(importainventario::kSinLinea));
    for (const QString& linea : lineasErp) {
        auto* item = new QListWidgetItem(linea, m_lineas);
        item->setData(Qt::UserRole, linea);
    }
    // Each item needs an explicit check state, or the list draws no box for it. itemChanged is not
    // connected yet, so nothing is recounted during this loop.
    for (int i = 0; i < m_lineas->count(); ++i) {
        m_lineas->item(i)->setFlags(m_lineas->item(i)->flags() | Qt::ItemIsUserCheckable);
        m_lineas->item(i)->setCheckState(Qt::Unchecked);
    }
    m_adicionales = new QListWidget(lineas);
    m_adicionales->setObjectName(QStringLiteral("lstAdicionales"));
    m_botonAdicionales = new QPushButton(QStringLiteral("Líneas a&dicionales..."), lineas);
    m_botonAdicionales->setObjectName(QStringLiteral("btnAdicionales"));
    auto* formaLineas = new QVBoxLayout(lineas);
    formaLineas->addWidget(m_todasLineas);
    formaLineas->addWidget(m_lineas);
    formaLineas->addWidget(m_adicionales);
    formaLineas->addWidget(m_botonAdicionales);

    m_observaciones = new QCheckBox(QStringLiteral("Asignar &observaciones"), this);
    m_observaciones->setObjectName(QStringLiteral("chkObservaciones"));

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

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(rango);
    izquierda->addWidget(tipos);
    izquierda->addWidget(m_serie);
    izquierda->addLayout(cantidades);
    izquierda->addWidget(fechas);
    izquierda->addWidget(m_observaciones);
    auto* centro = new QHBoxLayout;
    centro->addLayout(izquierda);
    centro->addWidget(lineas);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(origen);
    layout->addLayout(centro);
    layout->addLayout(botones);

    for (QCheckBox* c : {m_productos, m_servicios, m_kits})
        connect(c, &QCheckBox::toggled, this, [this] { tiposCambiados(); });
    // clicked comes from the user alone, while toggled and itemChanged also follow changes made by
    // code. lineaCambiada can therefore set this box without starting todasCambiada again.
    connect(m_todasLineas, &QCheckBox::clicked, this, [this] { todasCambiada(); });
    connect(m_lineas, &QListWidget::itemChanged, this, [this] { lineaCambiada(); });
    connect(m_hasta, &QLineEdit::editingFinished, this, [this] { verificaRango(); });
    connect(m_almacen, &QLineEdit::editingFinished, this, [this] {
        // Closing the window leaves the box too: nothing is asked then.
        if (!m_cerrando && isVisible())
            NumAlmacenExit(QApplication::focusWidget());
    });
    // Both checks run in this order on leaving a date box: a bad date is cleared first, and the
    // range check then sees it as missing. The integer division picks the pair, so box 3 checks
    // group 1.
    for (int i = 0; i < 4; ++i)
        connect(m_fechas[static_cast<std::size_t>(i)], &QLineEdit::editingFinished, this,
                [this, i] {
                    verificaFecha(m_fechas[static_cast<std::size_t>(i)]);
                    verificaFechas(i / 2);
                });
    connect(m_botonAdicionales, &QPushButton::clicked, this, [this] {
        // The dialog writes the settings file itself; the list here is read again only when it was
        // accepted.
        TfrmLineasAdicionales dialogo(m_dirTienda, this);
        if (dialogo.exec() == QDialog::Accepted)
            cargaAdicionales();
    });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Ejecuta(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });

    // When loading fails, the default options are applied after the message, so the window still
    // opens with its controls in a consistent state.
    try {
        m_cargadas = m_datos.CargaOpciones(lineasErp);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    PonOpciones(m_cargadas);
}

// Asks about a changed warehouse and returns true only when the new number was accepted. destino
// is the widget about to get the focus: on the way to Cancel or Help nothing is asked, and the
// typed number stays in the box unconfirmed. The buttons are recognized by object name, so
// renaming them would bring the question back. Nothing is stored here; ImportaInventario writes
// the number after a completed run.
bool TfrmImpInventario::NumAlmacenExit(QWidget* destino) {
    if (destino && (destino->objectName() == QLatin1String("btnCancelar") ||
                    destino->objectName() == QLatin1String("btnAyuda")))
        return false;
    // A blank box means no warehouse. QLineEdit does not signal editingFinished for text its
    // validator rejects, and blank is such text, so this case comes from Ejecuta.
    if (m_almacen->text().trimmed().isEmpty())
        m_almacen->setText(QStringLiteral("0"));
    const short nuevo = static_cast<short>(m_almacen->text().toInt());
    // The comparison is with the last accepted number, not the initial one. Once the user has
    // answered, a second call finds no difference and does not ask again; going from 1 to 2 and
    // back to 1 asks both times.
    if (nuevo == m_almacenAceptado)
        return false;
    bool hayProductos = false;
    try {
        // The owner's callback decides when it is set; otherwise the store's products are counted.
        // The result only selects the wording of the question.
        hayProductos = HayProductos ? HayProductos() : m_datos.ProductosEnTienda() > 0;
    } catch (const std::exception&) {
        // Asked as for an empty inventory.
    }
    const QString pregunta = hayProductos
                                 ? QString::fromUtf8(kCambioAlmacenConProductos)
                                 : QStringLiteral("¿Está seguro que desea modificar el almacén?");
    // Any answer but Yes puts the accepted number back: with 1 accepted and 2 typed, the box shows
    // 1 again.
    if (ui::ask(pregunta, ui::buttons::YesNo, ui::captions::Warning, ui::MessageKind::Warning) !=
        ui::Answer::Yes) {
        m_almacen->setText(QString::number(m_almacenAceptado));
        return false;
    }
    m_almacenAceptado = nuevo;
    // The lookups list the products of the warehouse the import takes.
    m_desde->SetAlmacen(nuevo);
    m_hasta->SetAlmacen(nuevo);
    return true;
}

// Hiding the window takes the focus from the warehouse box, which would signal editingFinished and
// raise its question. The flag silences that handler for the duration of the base call, and is
// cleared afterwards so the window can be shown again.
void TfrmImpInventario::reject() {
    m_cerrando = true;
    QDialog::reject();
    m_cerrando = false;
}

OpcionesInventario TfrmImpInventario::Opciones() const {
    // Starting from the loaded options keeps the values that have no control in this window; those
    // that have one are overwritten below.
    OpcionesInventario o = m_cargadas;
    FiltrosProductos& f = o.filtros;
    f.filtrado = true;
    f.cveArticuloInicial = m_desde->text();
    f.cveArticuloFinal = m_hasta->text();
    f.productos = m_productos->isChecked();
    f.servicios = m_servicios->isChecked();
    f.kits = m_kits->isChecked();
    f.numerosDeSerie = m_serie->isChecked();
    f.existenciaIncluye = m_existenciaIncluye->currentIndex();
    f.existenciaCantidad = m_existencia->text();
    f.ventaAnualIncluye = m_ventaIncluye->currentIndex();
    f.ventaAnualCantidad = m_venta->text();
    f.ultimaCompraFechaInicial = fecha(m_fechas[0]);
    f.ultimaCompraFechaFinal = fecha(m_fechas[1]);
    f.ultimaVentaFechaInicial = fecha(m_fechas[2]);
    f.ultimaVentaFechaFinal = fecha(m_fechas[3]);
    // Derived from the same boxes as the four dates above, so the range type agrees with the dates
    // that are present.
    f.tipoRangoUltimaCompra = tipoRango(m_fechas[0], m_fechas[1]);
    f.tipoRangoUltimaVenta = tipoRango(m_fechas[2], m_fechas[3]);
    o.asignarObservaciones = m_observaciones->isChecked();
    // The copy still holds the loaded lines and masks; without clearing both lists, the current
    // ones would be added to them.
    o.lineas.clear();
    for (int i = 0; i < m_lineas->count(); ++i)
        if (m_lineas->item(i)->checkState() == Qt::Checked)
            o.lineas << m_lineas->item(i)->data(Qt::UserRole).toString();
    o.mascaras.clear();
    for (int i = 0; i < m_adicionales->count(); ++i)
        o.mascaras << m_adicionales->item(i)->text();
    return o;
}

void TfrmImpInventario::PonOpciones(const OpcionesInventario& o) {
    const FiltrosProductos& f = o.filtros;
    m_desde->setText(f.cveArticuloInicial);
    m_hasta->setText(f.cveArticuloFinal);
    m_productos->setChecked(f.productos);
    m_servicios->setChecked(f.servicios);
    m_kits->setChecked(f.kits);
    m_serie->setChecked(f.numerosDeSerie);
    const auto indice = [](int n) { return n >= 0 && n <= 5 ? n : 0; };
    m_existenciaIncluye->setCurrentIndex(indice(f.existenciaIncluye));
    m_existencia->setText(f.existenciaCantidad);
    m_ventaIncluye->setCurrentIndex(indice(f.ventaAnualIncluye));
    m_venta->setText(f.ventaAnualCantidad);
    m_fechas[0]->setText(textoFecha(f.ultimaCompraFechaInicial));
    m_fechas[1]->setText(textoFecha(f.ultimaCompraFechaFinal));
    m_fechas[2]->setText(textoFecha(f.ultimaVentaFechaInicial));
    m_fechas[3]->setText(textoFecha(f.ultimaVentaFechaFinal));
    m_observaciones->setChecked(o.asignarObservaciones);
    // Each setCheckState can signal itemChanged. The flag holds those calls back, and a single
    // recount follows once all items are set. A saved line that has no item in the list ticks
    // nothing.
    m_actualizandoLineas = true;
    for (int i = 0; i < m_lineas->count(); ++i) {
        QListWidgetItem* item = m_lineas->item(i);
        item->setCheckState(o.lineas.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                                   : Qt::Unchecked);
    }
    m_actualizandoLineas = false;
    lineaCambiada();
    m_adicionales->clear();
    for (const QString& m : o.mascaras)
        if (!m.trimmed().isEmpty())
            m_adicionales->addItem(m);
    // setChecked signals toggled only when the value changes, so the enabled state is worked out
    // explicitly here.
    tiposCambiados();
}

void TfrmImpInventario::cargaAdicionales() {
    try {
        // If reading throws, the assignment does not happen, and both the loaded masks and the
        // visible list stay as they were. The member keeps blank masks too; only the list leaves
        // them out.
        m_cargadas.mascaras = TiendaIni(m_dirTienda).LineasAdicionales();
    } catch (const std::exception&) {
        return;
    }
    m_adicionales->clear();
    for (const QString& m : m_cargadas.mascaras)
        if (!m.trimmed().isEmpty())
            m_adicionales->addItem(m);
}

void TfrmImpInventario::tiposCambiados() {
    // An import needs at least one kind of product. Without one, Accept and the filters are
    // disabled but keep their contents, so ticking a kind again brings them back as they were. The
    // warehouse box and Cancel are not touched.
    const bool alguno = m_productos->isChecked() || m_servicios->isChecked() || m_kits->isChecked();
    m_aceptar->setEnabled(alguno);
    // The element type is spelled out because pointers to different widget classes do not deduce
    // to a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_desde, m_hasta, m_serie, m_existenciaIncluye, m_existencia, m_ventaIncluye, m_venta,
             m_todasLineas, m_lineas, m_adicionales, m_botonAdicionales})
        w->setEnabled(alguno);
    for (QLineEdit* caja : m_fechas)
        caja->setEnabled(alguno);
}

void TfrmImpInventario::todasCambiada() {
    // A click on the grey box ticks everything.
    const Qt::CheckState estado =
        m_todasLineas->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    m_actualizandoLineas = true;
    for (int i = 0; i < m_lineas->count(); ++i)
        m_lineas->item(i)->setCheckState(estado);
    m_actualizandoLineas = false;
    // Recounting turns the passing grey state into a full tick, since all the items are marked
    // now.
    lineaCambiada();
}

void TfrmImpInventario::lineaCambiada() {
    if (m_actualizandoLineas)
        return;
    // The box above the list is a summary of it: of 4 items, none marked gives empty, 4 give
    // ticked, and 1 to 3 give grey.
    int marcadas = 0;
    for (int i = 0; i < m_lineas->count(); ++i)
        if (m_lineas->item(i)->checkState() == Qt::Checked)
            ++marcadas;
    m_todasLineas->setTristate(true);
    m_todasLineas->setCheckState(marcadas == 0                   ? Qt::Unchecked
                                 : marcadas == m_lineas->count() ? Qt::Checked
                                                                 : Qt::PartiallyChecked);
}

// Only warns; both keys stay as typed, and an empty end leaves the range open. The keys are
// compared as text, character by character, so "10" counts as lower than "9".
void TfrmImpInventario::verificaRango() {
    const QString desde = m_desde->text();
    const QString hasta = m_hasta->text();
    if (!desde.isEmpty() && !hasta.isEmpty() && hasta.compare(desde) < 0)
        ui::showWarning(QString::fromUtf8(kRangoClaves));
}

// An empty box is accepted as no date. Something like 31/02/2024 passes the box's validator, which
// looks only at the characters, but is no real date: it is reported and removed.
void TfrmImpInventario::verificaFecha(QLineEdit* caja) {
    if (!caja->text().trimmed().isEmpty() && !fecha(caja)) {
        ui::showWarning(QString::fromUtf8(kFechaInvalida));
        caja->clear();
    }
}

// Group 0 reads boxes 0 and 1, group 1 reads boxes 2 and 3. Equal dates are a valid range of one
// day, and a reversed one is reported without changing the boxes.
void TfrmImpInventario::verificaFechas(int grupo) {
    const auto desde = fecha(m_fechas[static_cast<std::size_t>(2 * grupo)]);
    const auto hasta = fecha(m_fechas[static_cast<std::size_t>(2 * grupo + 1)]);
    if (desde && hasta && *hasta < *desde)
        ui::showWarning(QString::fromUtf8(kRangoFechas));
}

void TfrmImpInventario::Ejecuta() {
    // "&Aceptar" takes the focus from the warehouse box: a number typed there is
    // confirmed (or put back) before the run takes it.
    if (m_almacen->isEnabled())
        NumAlmacenExit(m_aceptar);
    // Both buttons stay disabled during the run, so that a click cannot start a second one or
    // close the window under it.
    m_aceptar->setEnabled(false);
    m_cancelar->setEnabled(false);
    bool cerrar = false;
    try {
        // The options are stored and read back before the run, which therefore works on what was
        // saved and not directly on the controls.
        m_datos.GuardaOpciones(Opciones());
        m_cargadas = m_datos.CargaOpciones({});
        const PreparacionInventario p = m_datos.Prepara(m_cargadas, m_categoria, Almacen());
        ui::TDialogoProcesos dialogo;
        dialogo.Caption = windowTitle();
        dialogo.ElegirProceso = ui::TipoProceso::Sincrono1;
        dialogo.MinimoProceso = p.primero;
        dialogo.MaximoProceso = p.ultimo;
        dialogo.TextoProceso = p.texto;
        // A failure inside a step is only kept by the handler below. It is thrown again after the
        // dialog has ended and Termina has run, so it reaches the same catch as errors from the
        // preparation.
        std::exception_ptr fallo;
        // Paso gets the counter and the cancel flag by reference and can change both. The text is
        // fetched after the step, so it reflects the state that step left.
        dialogo.OnProceso = [this](ui::TDialogoProcesos& d, int& contador, bool& cancelar) {
            m_datos.Paso(contador, cancelar);
            d.TextoProceso = m_datos.Texto();
        };
        dialogo.OnCancelarButton = [this](ui::TDialogoProcesos&) { m_datos.Cancela(); };
        dialogo.OnException = [&fallo](ui::TDialogoProcesos&, std::exception_ptr e) { fallo = e; };
        dialogo.Ejecuta(this);
        // Termina runs before the stored failure is thrown, and the catch below calls it again. It
        // must therefore tolerate a second call, and also a call with no run prepared, as when
        // saving the options fails.
        m_datos.Termina();
        if (fallo)
            std::rethrow_exception(fallo);
        cerrar = true;
        // With no products in the store after the run, the user may try another range: any answer
        // but Yes leaves the window open with its filters.
        if (m_datos.ProductosEnTienda() == 0 &&
            ui::ask(QString::fromUtf8(kSinProductos), ui::buttons::YesNo,
                    QStringLiteral("Confirmación")) != ui::Answer::Yes)
            cerrar = false;
    } catch (const std::exception& e) {
        m_datos.Termina();
        ui::showError(ui::boxText(e));
    }
    // Accept is enabled first and then left to tiposCambiados, which disables it again if no kind
    // is ticked.
    m_aceptar->setEnabled(true);
    m_cancelar->setEnabled(true);
    tiposCambiados();
    if (cerrar) {
        // Set only on this path; the caller uses it to tell a finished import from a window that
        // was closed.
        m_completado = true;
        accept();
    }
}

// F1 is taken before the base class sees it; Enter and Esc go on to QDialog, which handles them as
// usual.
void TfrmImpInventario::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

// --- the entry ---------------------------------------------------------------------------

bool ImportaInventario(TdtmPrincipal& dtm, int categoria, QWidget* padre,
                       bool verificaMultialmacen) {
    // Every early exit and every error returns false; true means the import window reported a
    // completed run. Exceptions stop here and become an error box, so the caller does not see
    // them.
    try {
        // Two databases are used: the registry, which holds the list of stores, and the one with
        // the current store's own tables.
        tabledb::Database* registro = dtm.BDStoreAdmin();
        tabledb::Database* bd = dtm.BDStoreAdminTiendas();
        if (registro == nullptr || bd == nullptr)
            return false;
        // One inventory manager at a time among the stations.
        const InventoryLockScope bloqueo(dtm);
        // The scope object lives until the function returns, so it spans the window, the run and
        // the request to ErpSync.
        if (!bloqueo.Tomado())
            return false;
        const int tienda = dtm.TiendaActual();
        tabledb::Table tiendas(*registro, QStringLiteral("TIENDAS"));
        const TiendaVaro datosTienda = LeeTiendaVaro(tiendas, tienda);
        TInterfaz& erp =
            AseguraInterfaz(datosTienda.empresa, datosTienda.dirExeVaro, datosTienda.dirBdVaro);
        if (verificaMultialmacen && !dtm.VerificaMultialmacen(erp))
            return false;
        // Both the import data and the window refer to this cursor. It is declared before them and
        // so outlives them; keep that order.
        CursorInterfaz cursor(erp);

        QString nombreCategoria;
        {
            // The block ends the table's life before the window opens. A category that is not
            // found leaves the name empty and does not stop the import.
            tabledb::Table categorias(*bd, QStringLiteral("CATEGORIAS"));
            categorias.open();
            if (categorias.findKey({categoria}))
                nombreCategoria = categorias.field(QStringLiteral("NOMBRE")).asString();
        }
        tabledb::Table& configuracion = dtm.tblConfiguracion();
        if (!configuracion.isOpen())
            configuracion.open();
        // A store without its configuration row has no warehouse to keep.
        const bool hayConfiguracion = configuracion.first();
        const short almacen =
            hayConfiguracion
                ? static_cast<short>(configuracion.field(QStringLiteral("NUMALMACEN")).asInteger())
                : 0;
        const bool multialmacen = erp.EsMultialmacen();

        // The two callbacks hold references to dtm and erp, which both outlive this object. The
        // second one supplies the stock of a product in a given warehouse.
        ImportaInventarioData datos(
            *bd, cursor, dtm.DirTienda(),
            [&dtm](const QString& producto, int destino) {
                return dtm.ClasificaProducto(producto, destino);
            },
            [&erp](const std::string& clave, short num, double& existencia) {
                return erp.LeeExistenciaAlmacen(clave, num, &existencia);
            });
        // Failing to read the lines is reported but not fatal: the window then offers only "Sin
        // línea" and the additional masks.
        QStringList lineasErp;
        try {
            lineasErp = datos.LineasErp();
        } catch (const std::exception&) {
            ui::showError(QString::fromUtf8(kErrorLineas));
        }
        // The warehouse box is editable only when the ERP handles several warehouses and the
        // configuration row exists, so a changed number has a row to be written to.
        TfrmImpInventario ventana(datos, cursor, dtm.DirTienda(), lineasErp, categoria,
                                  nombreCategoria, almacen, multialmacen && hayConfiguracion,
                                  padre);
        // Must be set before exec(), as the window asks it when the warehouse changes; without it
        // the window counts the products itself.
        ventana.HayProductos = [&dtm] { return dtm.ExisteProdEnInv(); };
        ventana.exec();
        // A warehouse confirmed in a window that was then cancelled is dropped here and does not
        // reach the configuration.
        if (!ventana.Completado())
            return false;
        if (ventana.AlmacenCambiado()) {
            // The order counts: the new number is posted and the inventory-only setting written
            // before ErpSync is asked to synchronize, so it finds both in place.
            configuracion.edit();
            configuracion.setValue(QStringLiteral("NUMALMACEN"), ventana.Almacen());
            configuracion.post();
            try {
                TiendaIni(dtm.DirTienda()).SetSoloInventario(true);
            } catch (const std::exception&) {
                // ErpSync is asked all the same: it then synchronizes in full.
            }
            try {
                // The window handle is looked up at this moment; when there is none, no message is
                // sent and the import still counts as done.
                HandleTable manijas;
                if (const auto ventanaErpSync = manijas.window(Program::ErpSync))
                    sa::win::sendMessage(ventanaErpSync, WM_SINCRONIZAR, 1, 0);
            } catch (const std::exception&) {
                // Without the handle table ErpSync cannot be running either.
            }
        }
        // The main window's product table was opened before the import wrote its rows, so it is
        // reread; a closed one needs nothing.
        tabledb::Table& productos = dtm.tblProducto();
        if (productos.isOpen())
            productos.refresh();
        return true;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

// Lets the user choose an ERP product and puts it into the category. Returns the key as the store
// keeps it, also when the product was already there, and an empty string when nothing was chosen,
// a database is absent, the category is not positive or an error was shown.
QString AltaProductoVaro(TdtmPrincipal& dtm, int categoria, QWidget* padre,
                         EligeProductoVaro elige) {
    try {
        tabledb::Database* registro = dtm.BDStoreAdmin();
        tabledb::Database* bd = dtm.BDStoreAdminTiendas();
        if (registro == nullptr || bd == nullptr || categoria <= 0)
            return {};
        tabledb::Table tiendas(*registro, QStringLiteral("TIENDAS"));
        const TiendaVaro datosTienda = LeeTiendaVaro(tiendas, dtm.TiendaActual());
        TInterfaz& erp =
            AseguraInterfaz(datosTienda.empresa, datosTienda.dirExeVaro, datosTienda.dirBdVaro);
        CursorInterfaz cursor(erp);
        // Stays 0, meaning no warehouse, when the configuration has no row. Only the low byte of
        // the stored number is kept, so 258 would come out as 2.
        short almacen = 0;
        {
            tabledb::Table configuracion(*bd, QStringLiteral("CONFIGURACION"));
            configuracion.open();
            // Kept in one byte by the ERP's reads.
            if (configuracion.first())
                almacen = static_cast<short>(
                    configuracion.field(QStringLiteral("NUMALMACEN")).asInteger() & 0xFF);
        }
        // A caller can pass its own way of choosing; otherwise the on-demand catalogue opens over
        // padre. elige is a by-value parameter, so filling it in does not affect the caller's.
        if (!elige)
            elige = [padre](CursorVaro& c, short a, QString& clave) {
                return MuestraAyudaXDemanda(padre, QStringLiteral("PRODUCTOS"), QString(), clave, a,
                                            c);
            };
        QString clave;
        const bool elegido = elige(cursor, almacen, clave);
        // Closed whatever the user answered, since the catalogue was browsing with it;
        // AgregaProductoVaro opens it again on the product table.
        cursor.Cierra();
        if (!elegido || clave.trimmed().isEmpty())
            return {};
        // The chosen key goes in as it came; padding and trimming happen inside. Nothing was
        // written to the store before this call, so giving up in the catalogue leaves no trace
        // there.
        const ResultadoAltaProducto r = AgregaProductoVaro(
            *bd, cursor, dtm.CarpetaPrograma(), dtm.DirTienda(), categoria, clave, almacen,
            [&erp](const std::string& producto, short num, double& existencia) {
                return erp.LeeExistenciaAlmacen(producto, num, &existencia);
            });
        // Rereads the shared product table so that it shows a product just added.
        tabledb::Table& productos = dtm.tblProducto();
        if (productos.isOpen())
            productos.refresh();
        return r.clave;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return {};
    }
}

}  // namespace sa::storeadmin

/*
 * Puts the customer detail on screen and passes the user's edits to DetalleCliente, which checks
 * and stores them. muestra fills the boxes from the current customer; Edicion gathers them again
 * for Accept, Apply and the navigator, and a failed check comes back as the box to focus. Two
 * flags steer this: m_cargando keeps the filling from counting as an edit, and m_intacto tells the
 * check whether the web boxes or the zone were touched. Leaving through reject drops the pending
 * edits, while a successful accept sets m_cerrando so that closing does not. The orders frame is
 * created only when its page is first shown.
 */
#include "clientes/FClientesDetalle.h"

#include "messages/MessageService.h"
#include "ui/Help.h"
#include "zonas/FDialogoZonas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// These are tab indexes, so the order must be that of the addTab calls in the constructor. The
// page shortcuts, enfoca and paginaMostrada all depend on it.
enum Pagina { PagGenerales, PagTienda, PagPedidos };

// One read-only box is made for each title, in this order, and muestra fills them by position from
// its valores array. Both lists have 17 entries; a title added here without its value there would
// make that loop read past the array. Dato finds a box by the same text.
const char* const kDatos[] = {"Cliente",
                              "Nombre",
                              "Clasificación",
                              "RFC",
                              "Dirección",
                              "Colonia",
                              "Población",
                              "Código postal",
                              "Teléfono",
                              "Fax",
                              "Vendedor",
                              "Saldo",
                              "% Desc",
                              "Límite de crédito",
                              "Días de crédito",
                              "Estatus del cliente en Varo",
                              "Saldo en mon. ext."};

// Two decimals, at least five characters wide and no thousands separator: 3.5 gives " 3.50" and
// 1234.5 gives "1234.50".
QString importe(double valor) {
    return QString::asprintf("%5.2f", valor);
}

// Drops what the web store refuses (and the placeholder's asterisks) from a box as
// typed, so that typing into the placeholder replaces it.
void filtraCaja(QLineEdit* caja) {
    // The text is set only when something was removed, because setText sends the cursor to the end
    // and would disturb typing in the middle. It does not emit textEdited, so the handler that
    // calls this is not entered again.
    const QString limpio = SinRechazados(caja->text());
    if (limpio != caja->text())
        caja->setText(limpio);
}

// Joins with " - " but puts no separator before the first part: an empty start and "A" give "A",
// and adding "B" gives "A - B".
QString une(const QString& hasta, const QString& texto) {
    return hasta.isEmpty() ? texto : hasta + QStringLiteral(" - ") + texto;
}

}  // namespace

// Builds the widgets, then the connections, and calls muestra last, since it writes to nearly
// every box. datos is handed on to DetalleCliente, which holds it by reference, so it must outlive
// the window.
TfrmClientesDetalle::TfrmClientesDetalle(ClientesData& datos, const QStringList& claves, int actual,
                                         int modo, const DerechosPedidos& derechos,
                                         TfmePedidos::FuenteDatos pedidos, QWidget* parent)
    : QDialog(parent),
      m_detalle(std::make_unique<DetalleCliente>(datos, claves, actual)),
      m_modo(modo),
      m_derechos(derechos),
      m_fuentePedidos(std::move(pedidos)) {
    setObjectName(QStringLiteral("frmClientesDetalle"));
    setWindowTitle(QStringLiteral("Detalle de cliente"));
    setProperty("HelpContext", kAyuda);
    auto* capa = new QVBoxLayout(this);

    m_navegador = new QWidget(this);
    auto* nav = new QHBoxLayout(m_navegador);
    nav->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, DetalleCliente::Movimiento> botones[] = {
        {"|<", DetalleCliente::Movimiento::Primero},
        {"<", DetalleCliente::Movimiento::Anterior},
        {">", DetalleCliente::Movimiento::Siguiente},
        {">|", DetalleCliente::Movimiento::Ultimo}};
    for (const auto& [texto, movimiento] : botones) {
        auto* b = new QToolButton(m_navegador);
        b->setText(QString::fromLatin1(texto));
        connect(b, &QToolButton::clicked, this, [this, m = movimiento] { Navega(m); });
        nav->addWidget(b);
    }
    nav->addStretch();
    // A window opened for a single customer keeps the navigator buttons but hides them.
    m_navegador->setVisible(modo != kModoUnico);
    capa->addWidget(m_navegador);

    m_paginas = new QTabWidget(this);
    capa->addWidget(m_paginas, 1);

    auto* generales = new QWidget(m_paginas);
    auto* forma = new QFormLayout(generales);
    for (const char* titulo : kDatos) {
        auto* caja = new QLineEdit(generales);
        caja->setReadOnly(true);
        forma->addRow(QString::fromUtf8(titulo), caja);
        m_datos << qMakePair(QString::fromUtf8(titulo), caja);
    }
    m_observaciones = new QPlainTextEdit(generales);
    forma->addRow(QStringLiteral("Observaciones"), m_observaciones);
    m_paginas->addTab(generales, QStringLiteral("Generales"));

    auto* tienda = new QWidget(m_paginas);
    auto* formaTienda = new QFormLayout(tienda);
    m_clave = new QLineEdit(tienda);
    m_clave->setMaxLength(clientes::kLargoClave);
    m_contrasena = new QLineEdit(tienda);
    m_confirmacion = new QLineEdit(tienda);
    for (QLineEdit* caja : {m_contrasena, m_confirmacion}) {
        caja->setMaxLength(clientes::kLargoClave);
        caja->setEchoMode(QLineEdit::Password);
    }
    m_correo = new QLineEdit(tienda);
    m_correo->setMaxLength(255);
    formaTienda->addRow(QStringLiteral("Clave de acceso"), m_clave);
    formaTienda->addRow(QStringLiteral("Contraseña"), m_contrasena);
    formaTienda->addRow(QStringLiteral("Confirmar contraseña"), m_confirmacion);
    formaTienda->addRow(QStringLiteral("Correo electrónico"), m_correo);
    m_suspendido = new QCheckBox(QStringLiteral("Suspendido en la tienda virtual"), tienda);
    m_credito = new QCheckBox(QStringLiteral("Puede usar el crédito de Varo"), tienda);
    formaTienda->addRow(m_suspendido);
    formaTienda->addRow(m_credito);
    auto* zona = new QGroupBox(QStringLiteral("Zona de entrega"), tienda);
    auto* capaZona = new QVBoxLayout(zona);
    m_ciudad = new QLineEdit(zona);
    m_ciudad->setReadOnly(true);
    m_region = new QLabel(zona);
    auto* zonas = new QPushButton(QStringLiteral("&Zonas de envío"), zona);
    capaZona->addWidget(m_ciudad);
    capaZona->addWidget(m_region);
    capaZona->addWidget(zonas);
    formaTienda->addRow(zona);
    m_paginas->addTab(tienda, QStringLiteral("Tienda Virtual"));

    m_paginaPedidos = new QWidget(m_paginas);
    auto* capaPedidos = new QVBoxLayout(m_paginaPedidos);
    capaPedidos->setContentsMargins(0, 0, 0, 0);
    m_paginas->addTab(m_paginaPedidos, QStringLiteral("Pedidos"));

    auto* botonera = new QHBoxLayout;
    botonera->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_aplicar = new QPushButton(QStringLiteral("A&plicar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    aceptar->setDefault(true);
    for (QPushButton* b : {aceptar, cancelar, m_aplicar, ayuda})
        botonera->addWidget(b);
    capa->addLayout(botonera);

    connect(aceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(cancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(m_aplicar, &QPushButton::clicked, this, [this] { Aplicar(); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
    // textEdited fires only for the user's typing, so the setText calls in muestra do not pass
    // through here. The filter runs before tocado, leaving the box with its final text when the
    // edit is marked.
    for (QLineEdit* caja : {m_clave, m_contrasena, m_confirmacion})
        connect(caja, &QLineEdit::textEdited, this, [this, caja] {
            filtraCaja(caja);
            tocado();
        });
    // The e-mail is marked as touched like the other web boxes but is not filtered while typing;
    // Edicion only trims it.
    connect(m_correo, &QLineEdit::textEdited, this, [this] { tocado(); });
    // clicked, unlike toggled, is not emitted by setChecked, so loading a customer does not mark
    // the boxes as touched.
    connect(m_suspendido, &QCheckBox::clicked, this, [this] { tocado(); });
    connect(m_credito, &QCheckBox::clicked, this, [this] { tocado(); });
    // textChanged also fires when muestra fills the box, which is why cambiado looks at
    // m_cargando. Going to cambiado rather than tocado enables Apply but leaves m_intacto alone:
    // editing the observations does not count as touching the web boxes.
    connect(m_observaciones, &QPlainTextEdit::textChanged, this, [this] { cambiado(); });
    connect(zonas, &QPushButton::clicked, this, [this] {
        if (eligeZona)
            eligeZona(*this);
    });
    // Connected after the tabs are added, because adding the first one already changes the current
    // page.
    connect(m_paginas, &QTabWidget::currentChanged, this,
            [this](int pagina) { paginaMostrada(pagina); });
    auto* siguiente = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(siguiente, &QShortcut::activated, this, [this] {
        if (m_paginas->currentIndex() < PagPedidos)
            m_paginas->setCurrentIndex(m_paginas->currentIndex() + 1);
    });
    auto* anterior = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(anterior, &QShortcut::activated, this, [this] {
        if (m_paginas->currentIndex() > PagGenerales)
            m_paginas->setCurrentIndex(m_paginas->currentIndex() - 1);
    });

    // Cancelling the dialog, or closing it without a choice, returns false and leaves the zone and
    // the edit state as they were. The zone changes only through PonZona, which also marks the
    // edit.
    eligeZona = [](TfrmClientesDetalle& ventana) {
        TfrmDialogoZonas dialogo(ventana.Detalle().Datos().Tienda(),
                                 TfrmDialogoZonas::Origen::Cliente, &ventana);
        if (dialogo.exec() != QDialog::Accepted || !dialogo.Eleccion())
            return false;
        ventana.PonZona(dialogo.Nivel1(), dialogo.Nivel2(), dialogo.Nivel3());
        return true;
    };
    muestra();
}

TfrmClientesDetalle::~TfrmClientesDetalle() = default;

QString TfrmClientesDetalle::Dato(const QString& titulo) const {
    for (const auto& [t, caja] : m_datos)
        if (t == titulo)
            return caja->text();
    return {};
}

// Loads the customer the navigator stands on, at opening and after each successful move.
// m_cargando stays true until all boxes are filled; otherwise setting the observations would
// enable Apply on a customer nobody has edited.
void TfrmClientesDetalle::muestra() {
    m_cargando = true;
    const DatosCliente d = m_detalle->Lee();
    const EdicionCliente e = m_detalle->EdicionInicial();
    QString simbolo;
    double cambio = 0;
    QString extranjera;
    // The foreign balance is the balance divided by the exchange rate: 1850 at 18.5 shows the
    // currency symbol and "100.00". A rate of zero leaves the box empty, which also avoids the
    // division.
    try {
        if (m_detalle->Datos().Moneda(simbolo, cambio) && cambio != 0)
            extranjera = simbolo + QLatin1Char(' ') + importe(d.saldo / cambio);
    } catch (const std::exception&) {
        // Without the store's currency the box stays empty.
    }
    const QString valores[] = {
        d.clave,
        d.nombre,
        d.clasificacion,
        d.rfc,
        d.direccion,
        d.colonia,
        d.poblacion,
        d.cp,
        d.telefono,
        d.fax,
        d.vendedor,
        importe(d.saldo),
        importe(d.descuento),
        importe(d.limiteCredito),
        QString::number(d.diasCredito),
        d.suspendidoVaro ? QStringLiteral("Suspendido") : QStringLiteral("Activo"),
        extranjera};
    for (int i = 0; i < m_datos.size(); ++i)
        m_datos[i].second->setText(valores[i]);
    m_observaciones->setPlainText(e.observaciones);
    m_clave->setText(e.claveAcceso);
    m_contrasena->setText(e.contrasena);
    m_confirmacion->setText(e.confirmacion);
    m_correo->setText(e.correo);
    m_suspendido->setChecked(e.suspendido);
    m_credito->setChecked(e.credito);
    // The counter customer gets no access key or password, so those three boxes are disabled for
    // it. They are enabled again on moving to another customer, and the e-mail stays editable for
    // both.
    for (QLineEdit* caja : {m_clave, m_contrasena, m_confirmacion})
        caja->setEnabled(!d.mostrador());
    for (int i = 0; i < 3; ++i)
        m_niveles[i] = e.niveles[i];
    muestraZona();
    // Each customer starts untouched and with Apply disabled, so the marks of the previous one do
    // not carry over after a move.
    m_intacto = true;
    m_aplicar->setEnabled(false);
    m_cargando = false;
    // Once the orders page has been opened its frame follows the navigator. The key is assigned
    // before IniciarPedidos so that the frame starts with the new customer.
    if (m_pedidos) {
        m_pedidos->AsignaClave(m_detalle->Clave());
        m_pedidos->IniciarPedidos(m_detalle->Datos().NumTienda());
    }
}

// Goes from the third level down to the first, so levels with texts A, B and C read "C - B - A";
// the label below joins the texts of their parents in the same order. A level that is not found or
// throws is skipped. The level's own text is added before its parent is looked up, so a failure
// there costs only the parent's part.
void TfrmClientesDetalle::muestraZona() {
    QString ciudad;
    QString region;
    ClientesData& datos = m_detalle->Datos();
    for (int nivel = 2; nivel >= 0; --nivel) {
        QString texto;
        QString padre;
        try {
            if (!datos.Zona(m_niveles[nivel], texto, padre))
                continue;
            ciudad = une(ciudad, texto);
            QString textoPadre;
            QString abuelo;
            if (datos.Zona(padre, textoPadre, abuelo))
                region = une(region, textoPadre);
        } catch (const std::exception&) {
            continue;
        }
    }
    m_ciudad->setText(ciudad);
    m_region->setText(region);
    // Only the first level decides whether the zone box is shown; the label beneath it is not
    // hidden.
    m_ciudad->setVisible(!m_niveles[0].trimmed().isEmpty());
}

// For the web boxes and the zone: besides enabling Apply it clears m_intacto, which goes with the
// edit to Acepta and Mueve.
void TfrmClientesDetalle::tocado() {
    if (m_cargando)
        return;
    m_intacto = false;
    cambiado();
}

void TfrmClientesDetalle::cambiado() {
    if (!m_cargando)
        m_aplicar->setEnabled(true);
}

// Replaces all three levels together, so none from the earlier zone remains mixed with the new
// ones. Nothing is stored until the edit is accepted, applied or carried along by a move.
void TfrmClientesDetalle::PonZona(const QString& nivel1, const QString& nivel2,
                                  const QString& nivel3) {
    m_niveles[0] = nivel1;
    m_niveles[1] = nivel2;
    m_niveles[2] = nivel3;
    muestraZona();
    tocado();
}

// The password boxes are copied as they stand, placeholder included, because recognising an
// unchanged password is left to the check. Only the e-mail is trimmed here.
EdicionCliente TfrmClientesDetalle::Edicion() const {
    EdicionCliente e;
    e.claveAcceso = m_clave->text();
    e.contrasena = m_contrasena->text();
    e.confirmacion = m_confirmacion->text();
    e.correo = m_correo->text().trimmed();
    e.observaciones = m_observaciones->toPlainText();
    e.suspendido = m_suspendido->isChecked();
    e.credito = m_credito->isChecked();
    for (int i = 0; i < 3; ++i)
        e.niveles[i] = m_niveles[i];
    return e;
}

// The page is switched first, since a box on a hidden tab cannot show the focus. Its text is then
// selected so that typing replaces it. With Ninguno, as when the failure concerns no particular
// box, the page does not change.
void TfrmClientesDetalle::enfoca(const ResultadoCheca& r) {
    QLineEdit* caja = nullptr;
    switch (r.foco) {
        case FocoCliente::Clave:
            caja = m_clave;
            break;
        case FocoCliente::Contrasena:
            caja = m_contrasena;
            break;
        case FocoCliente::Correo:
            caja = m_correo;
            break;
        case FocoCliente::Ninguno:
            return;
    }
    m_paginas->setCurrentIndex(PagTienda);
    caja->setFocus();
    caja->selectAll();
}

bool TfrmClientesDetalle::acepta(bool cerrar) {
    ResultadoCheca r;
    if (!m_detalle->Acepta(Edicion(), m_intacto, &r)) {
        enfoca(r);
        return false;
    }
    if (cerrar) {
        // Set before accept() so that a close event arising from it does not call Cancela.
        m_cerrando = true;
        QDialog::accept();
    }
    return true;
}

void TfrmClientesDetalle::Aceptar() {
    acepta(true);
}

void TfrmClientesDetalle::Aplicar() {
    // Apply is disabled only after a successful write; after a refusal it stays enabled so the
    // user can correct the box and try again.
    if (acepta(false))
        m_aplicar->setEnabled(false);
}

void TfrmClientesDetalle::Cancelar() {
    reject();
}

// QDialog also calls this for the Escape key, so Escape and the Cancel button drop the pending
// edits in the same way. They are dropped before the dialog is told to close.
void TfrmClientesDetalle::reject() {
    m_detalle->Cancela();
    m_cerrando = true;
    QDialog::reject();
}

// Covers a close that did not begin in acepta or reject, such as the title bar's button. Once
// either has set m_cerrando, nothing is dropped here.
void TfrmClientesDetalle::closeEvent(QCloseEvent* event) {
    if (!m_cerrando)
        m_detalle->Cancela();
    QDialog::closeEvent(event);
}

// The current edit goes along because Mueve checks it before leaving the customer. After a false
// result the boxes keep what the user typed; the focus moves only if the check failed, not when
// there is simply no further customer.
void TfrmClientesDetalle::Navega(DetalleCliente::Movimiento movimiento) {
    ResultadoCheca r;
    if (m_detalle->Mueve(movimiento, Edicion(), m_intacto, &r)) {
        muestra();
        return;
    }
    if (r.fallo)
        enfoca(r);
}

// Creates the orders frame on the first visit to its page, so a window closed without looking at
// the orders never loads them. Without a data source the page stays empty. Later visits return at
// once, and muestra keeps the frame on the current customer.
void TfrmClientesDetalle::paginaMostrada(int pagina) {
    if (pagina != PagPedidos || m_pedidos || !m_fuentePedidos)
        return;
    m_pedidos = new TfmePedidos(m_fuentePedidos, m_paginaPedidos);
    m_paginaPedidos->layout()->addWidget(m_pedidos);
    m_pedidos->AsignaModo(ModoPedidos::Cliente);
    m_pedidos->AsignaClave(m_detalle->Clave());
    const DerechosPedidos& d = m_derechos;
    // The orders frame takes its rights by position, so this order must match the one it expects:
    // 60, 61, 62, 63, 100, 140, 142, 64, 65.
    m_pedidos->AsignaDerechos({d.detalle, d.pagos, d.grabar, d.cancelar, d.datosCliente,
                               d.datosVisitante, d.grabarVisitante, d.eliminar, d.correo});
    m_pedidos->IniciarPedidos(m_detalle->Datos().NumTienda());
    m_pedidos->HabilitaAcciones();
}

}  // namespace sa::storeadmin

/*
 * Shows the state of a transmission: title, animated picture, progress, the day's log and one
 * button that cancels or closes. The transmission library reaches the window through the callbacks
 * in m_ventana, and other windows reach it through Mensaje(); both pass requests on to m_dueno.
 * InicioTransmision() and FinTransmision() bracket a run and switch the button's caption, which
 * decides what a click does. A cancel click just sets m_cancelado, and the running side learns of
 * it by asking ConsultaCancelacion(). Closing hides the window, and each activation reloads the
 * log.
 */
#include "transmisor/TfrmProgreso.h"

#include "ipc/Messages.h"
#include "transmisor/ConfiguracionWebSync.h"
#include "ui/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sa::websync {

using namespace sa::storeadmin;

namespace {

// The smallest width; AnchoNecesario() grows it when the caption or the bottom row needs more.
constexpr int kAncho = 336;
constexpr int kMargen = 24;
// Must equal the width of the pixmap dibujo() paints, or the picture is cut or off centre.
constexpr int kAnchoImagen = 265;
// What a title bar takes besides its text: the window's icon and its buttons.
constexpr int kMarcoTitulo = 140;
constexpr int kBotonArriba = 152;
constexpr int kBotonAlto = 25;
// These captions double as state: Button1Click() compares the button's text with kVerDetalles to
// know whether the details are folded.
const QString kVerDetalles = QStringLiteral("Ver &Detalles >>");
const QString kOcultarDetalles = QStringLiteral("<< Ocultar &Detalles");

// Turns a callback's context back into the window. It is valid because the constructor stores
// `this` there as exactly this type.
TfrmProgreso* ventana(void* contexto) {
    return static_cast<TfrmProgreso*>(contexto);
}

// Returns a UTF-8 copy made with malloc, to be released with free, or null when memory runs out.
// The extra byte carries the terminator: "añ" is 3 bytes and takes 4.
char* copia(const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    char* r = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
    if (r)
        std::memcpy(r, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return r;
}

// The pictures: the store, the web store and the dots between them; `paso` < 0 is the
// still picture, otherwise the dots that have left the store so far.
QPixmap dibujo(int paso) {
    QPixmap p(265, 41);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The store: a small house.
    g.setPen(QPen(QColor(40, 70, 120), 2));
    g.setBrush(QColor(220, 232, 248));
    g.drawRect(8, 16, 34, 22);
    g.drawPolygon(QPolygon({QPoint(4, 17), QPoint(25, 3), QPoint(46, 17)}));
    // The web store: a globe.
    g.drawEllipse(QRect(221, 3, 36, 36));
    g.drawLine(221, 21, 257, 21);
    g.drawEllipse(QRect(231, 3, 16, 36));
    // The road between them.
    g.setBrush(paso < 0 ? QColor(160, 160, 160) : QColor(30, 140, 60));
    g.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // The cycle has nine steps for eight dots: paso 0 lights one, paso 7 lights all eight,
        // paso 8 keeps them lit one tick longer and paso 9 starts again with one.
        const bool encendido = paso < 0 || i <= paso % 9;
        if (!encendido)
            continue;
        g.drawEllipse(QRect(60 + i * 19, 17, 8, 8));
    }
    return p;
}

}  // namespace

TfrmProgreso::TfrmProgreso(Dueno dueno, QWidget* parent)
    : QDialog(parent), m_dueno(std::move(dueno)) {
    setWindowTitle(QStringLiteral("Estado de la transmisión"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("frmProgreso"));

    m_lblTitulo = new QLabel(QStringLiteral("Sin transmisión iniciada."), this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setWordWrap(true);
    m_lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont negrita = m_lblTitulo->font();
    negrita.setBold(true);
    m_lblTitulo->setFont(negrita);

    m_lblProgreso = new QLabel(this);
    m_lblProgreso->hide();
    m_label1 = new QLabel(QStringLiteral("Avance del proceso :"), this);
    m_label1->setGeometry(24, 62, 120, 16);
    m_label1->hide();
    m_lblAvance = new QLabel(QStringLiteral("Avance general : "), this);
    m_lblAvance->hide();

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(dibujo(0));
    m_image1->hide();
    m_image2 = new QLabel(this);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setPixmap(dibujo(-1));
    // The animated picture moves while it is shown.
    auto* animacion = new QTimer(this);
    animacion->setInterval(150);
    // The counter lives in the lambda, which is why it is mutable. The timer keeps running while
    // the picture is hidden, but neither counts nor paints then.
    connect(animacion, &QTimer::timeout, this, [this, paso = 0]() mutable {
        if (m_image1->isVisible())
            m_image1->setPixmap(dibujo(++paso));
    });
    animacion->start();

    m_pbTransmision = new QProgressBar(this);
    m_pbTransmision->setRange(0, 20);
    m_pbTransmision->hide();
    m_pbGeneral = new QProgressBar(this);
    m_pbGeneral->setRange(0, 100);
    m_pbGeneral->hide();

    m_chkCerrar = new QCheckBox(QStringLiteral("Cerrar al &terminar"), this);
    m_chkCerrar->setObjectName(QStringLiteral("chkCerrar"));
    m_button1 = new QPushButton(kVerDetalles, this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setAutoDefault(false);
    m_cmdCancelar = new QPushButton(kCerrar, this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setAutoDefault(false);

    m_memoTrans = new QPlainTextEdit(this);
    m_memoTrans->setObjectName(QStringLiteral("memoTrans"));
    m_memoTrans->setReadOnly(true);
    m_memoTrans->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memoTrans->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memoTrans->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(m_cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelarClick(); });
    connect(m_button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // Needs every control to exist already. ajustaAltura() comes second because the width it sets
    // depends on the button widths acomoda() measures.
    acomoda();
    ajustaAltura();

    m_ventana.tamano = sizeof(m_ventana);
    // The callbacks are plain function pointers and capture nothing, so this pointer is their one
    // way back to the window; m_ventana must not be used after the window is gone.
    m_ventana.contexto = this;
    m_ventana.escribeMemo = [](void* c, const char* linea) {
        // The memo shows the day's log: what the library writes goes into both.
        TfrmProgreso* v = ventana(c);
        // A null line counts as an empty one. The memo breaks lines by itself, while the log needs
        // the break appended.
        const QString texto = QString::fromUtf8(linea ? linea : "");
        v->AgregaAlMemo(texto);
        if (v->m_dueno.escribeLog)
            v->m_dueno.escribeLog(texto + QStringLiteral("\r\n"));
    };
    m_ventana.consultaCancelacion = [](void* c, uint64_t) {
        return ventana(c)->ConsultaCancelacion() ? 1 : 0;
    };
    // The key goes in and out, the password just out. On 0 the caller's strings stay untouched. On
    // 1 each one is freed and replaced by a copy the caller then owns, so what comes in must be
    // null or allocated with malloc.
    m_ventana.cambiaContrasena = [](void* c, uint64_t, int solicitud, int claveExiste, char** clave,
                                    char** contrasena) {
        TfrmProgreso* v = ventana(c);
        if (!v->m_dueno.cambiaContrasena)
            return 0;
        QString k = QString::fromUtf8(clave && *clave ? *clave : "");
        QString p;
        if (!v->m_dueno.cambiaContrasena(solicitud, claveExiste != 0, k, p))
            return 0;
        if (clave) {
            std::free(*clave);
            *clave = copia(k);
        }
        if (contrasena) {
            std::free(*contrasena);
            *contrasena = copia(p);
        }
        return 1;
    };
    m_ventana.avance = [](void* c, uint64_t, int posicion, const char*) {
        QProgressBar* barra = ventana(c)->m_pbTransmision;
        // Scales a percentage to the bar's 0..20: 50 gives 10, 4 gives 0. The bounds matter
        // because QProgressBar ignores a value outside its range: 250 would leave the bar where it
        // was instead of full.
        barra->setValue(qBound(0, posicion * barra->maximum() / 100, barra->maximum()));
    };

    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        m_handle =
            endpoint->registerWindow([this](const sa::win::Message& m) { return Mensaje(m); });
}

TfrmProgreso::~TfrmProgreso() {
    // The registered handler captures `this`, so it has to go before the window does. The endpoint
    // is looked up again because it may no longer exist.
    if (auto* endpoint = sa::win::MessageEndpoint::instance(); endpoint && m_handle)
        endpoint->unregisterWindow(m_handle);
}

// The message route to the same requests the callbacks serve. For a password change, wParam is the
// request and lParam 1 says the key already exists; the key and password that come back are
// dropped, since a message result cannot carry them.
std::int64_t TfrmProgreso::Mensaje(const sa::win::Message& m) {
    switch (m.message) {
        case WM_CONSULTAR_CANCELACION:
            return ConsultaCancelacion() ? 1 : 0;
        case WM_CAMBIAR_CONTRASENA:
            if (m_dueno.cambiaContrasena) {
                QString clave, contrasena;
                m_dueno.cambiaContrasena(static_cast<int>(m.wParam), m.lParam == 1, clave,
                                         contrasena);
            }
            return 0;
        case WM_TRANSMITIR:
            if (m_dueno.transmitir)
                m_dueno.transmitir();
            return 0;
        default:
            return 0;
    }
}

// Pending events run first, so a click waiting in the queue reaches cmdCancelarClick() and sets
// the flag before it is read. A transmission that occupies the GUI thread would otherwise not
// notice the click. Other handlers can run inside this call too.
bool TfrmProgreso::ConsultaCancelacion() {
    QCoreApplication::processEvents();
    return m_cancelado;
}

void TfrmProgreso::AgregaAlMemo(const QString& linea) {
    m_memoTrans->appendPlainText(linea);
    alUltimoRenglon();
}

// Replaces the whole memo, where AgregaAlMemo() adds to it. "a\r\nb\r\n" is shown as two lines,
// without an empty third one at the bottom.
void TfrmProgreso::CargaMemo(QString texto) {
    // The log's lines end with their own line breaks; the memo adds its own.
    while (texto.endsWith(u'\n') || texto.endsWith(u'\r'))
        texto.chop(1);
    m_memoTrans->setPlainText(texto);
    alUltimoRenglon();
}

void TfrmProgreso::alUltimoRenglon() {
    // The caret at the start of the last line: the newest line is in view and every line
    // is read from its beginning (the end of a long line would scroll the log sideways).
    m_memoTrans->moveCursor(QTextCursor::End);
    m_memoTrans->moveCursor(QTextCursor::StartOfLine);
    m_memoTrans->horizontalScrollBar()->setValue(0);
}

// Has to run before the transmission starts asking about cancellation: a flag left over from an
// earlier run would stop the new one at once. The caption set here makes the next click a cancel
// instead of a close.
void TfrmProgreso::InicioTransmision() {
    m_image1->show();
    m_image2->hide();
    m_lblProgreso->clear();
    m_cancelado = false;
    PonAvance(5, 0);
    m_cmdCancelar->setText(kCancelar);
    m_cmdCancelar->setEnabled(true);
    m_chkCerrar->setEnabled(false);
}

// Leaves m_cancelado alone, so the caller can still tell a cancelled run from a finished one. It
// does not hide the window either; CerrarAlTerminar() merely reports the box for the caller to act
// on.
void TfrmProgreso::FinTransmision() {
    m_cmdCancelar->setText(kCerrar);
    m_cmdCancelar->setEnabled(true);
    m_chkCerrar->setEnabled(true);
    m_image2->show();
    m_image1->hide();
}

void TfrmProgreso::PonTitulo(const QString& texto, const QString& pista) {
    m_lblTitulo->setText(texto);
    m_lblTitulo->setToolTip(pista);
}

// The two scales differ: `principal` runs 0..20 and `general` 0..100, so (5, 40) fills a quarter
// of the first bar and 40 % of the second.
void TfrmProgreso::PonAvance(int principal, int general) {
    m_pbTransmision->setValue(principal);
    m_pbGeneral->setValue(general);
    m_lblAvance->setText(QStringLiteral("Avance general : %1 %.").arg(general));
}

void TfrmProgreso::PonBotonCancelar(bool habilitado) {
    m_cmdCancelar->setEnabled(habilitado);
}

bool TfrmProgreso::CerrarAlTerminar() const {
    return m_chkCerrar->isChecked();
}

bool TfrmProgreso::event(QEvent* e) {
    // Showing the window activates it; where the desktop does not report that
    // activation (no window manager, the offscreen platform) the showing counts.
    if (e->type() == QEvent::Show) {
        // A showing followed by its activation would run FormActivate() twice, so the flag makes
        // the first WindowActivate after a Show pass without effect. Later activations, such as
        // returning from another window, run it again. Hiding clears the flag, so it cannot
        // swallow an activation of a later showing.
        FormActivate();
        m_activadaAlMostrar = true;
    } else if (e->type() == QEvent::WindowActivate) {
        if (!m_activadaAlMostrar)
            FormActivate();
        m_activadaAlMostrar = false;
    } else if (e->type() == QEvent::Hide) {
        m_activadaAlMostrar = false;
    }
    return QDialog::event(e);
}

void TfrmProgreso::FormActivate() {
    // 1.
    if (m_primeraActivacion) {
        // Cleared before the call, so an activation caused by the owner's own work does not start
        // that work a second time.
        m_primeraActivacion = false;
        if (m_dueno.primeraActivacion)
            m_dueno.primeraActivacion();
    }
    // 2.
    m_memoTrans->clear();
    // The memo is rebuilt from the log file and stays empty when there is no path or the file
    // cannot be opened.
    const QString ruta = m_dueno.rutaLog ? m_dueno.rutaLog() : QString();
    if (!ruta.isEmpty()) {
        QFile log(ruta);
        if (log.open(QIODevice::ReadOnly))
            CargaMemo(QString::fromUtf8(log.readAll()));
    }
    // 3.
    m_cancelado = false;
    // 4.
    try {
        // The condition tests whether a value is stored, not what it is: a stored false unticks
        // the box, and just a missing value leads to writing the box's present state. If the
        // registry fails, the box keeps its state and the error goes to the log.
        if (const std::optional<bool> valor = ConfiguracionWebSync::LeeBool("cerrar_al_terminar"))
            m_chkCerrar->setChecked(*valor);
        else
            grabaCerrarAlTerminar();
    } catch (const std::exception& e) {
        if (m_dueno.escribeLog)
            m_dueno.escribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
}

// May throw when the registry refuses the write; both callers run it inside a try.
void TfrmProgreso::grabaCerrarAlTerminar() {
    ConfiguracionWebSync::GrabaBool("cerrar_al_terminar", m_chkCerrar->isChecked());
}

// One button with two jobs, told apart by its caption. Queued events run first, so a transmission
// that has just ended can change the caption before it is tested.
void TfrmProgreso::cmdCancelarClick() {
    QCoreApplication::processEvents();
    if (m_cmdCancelar->text() != kCerrar) {
        // Just a request: the run stops when it next asks. The caption turns to kCerrar at once,
        // so a second click hides the window without waiting for that.
        m_cancelado = true;
        m_cmdCancelar->setText(kCerrar);
        m_chkCerrar->setEnabled(true);
        m_image2->show();
        m_image1->hide();
        return;
    }
    try {
        grabaCerrarAlTerminar();
    } catch (const std::exception& e) {
        if (m_dueno.escribeLog)
            m_dueno.escribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
    // Reached even when saving the box failed, so a registry error cannot keep the window open.
    hide();
}

void TfrmProgreso::Button1Click() {
    m_detalles = m_button1->text() == kVerDetalles;
    m_button1->setText(m_detalles ? kOcultarDetalles : kVerDetalles);
    ajustaAltura();
    // Centred again because the height has changed. On a 1920x1040 area at 0,0 a window of 336x392
    // goes to 959-167, 519-195, that is 792,324.
    if (const QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
    QCoreApplication::processEvents();
}

int TfrmProgreso::AnchoNecesario() const {
    // The title bar shows the caption; the window is at least that wide (with room for
    // the bar's icon and buttons), so it is not cut short; and the bottom row holds the
    // check box and both buttons whole.
    const QString titulo = windowTitle();
    QFont letra = font();
    letra.setBold(true);
    // The margins and gaps repeat those acomoda() uses for the bottom row, so they must change
    // together. The button widths must be measured first. With a check box of 120 and buttons of
    // 120 and 66 the row needs 332, and kAncho wins; with a box of 140 it needs 352 and sets the
    // width.
    const int renglon =
        8 + m_chkCerrar->sizeHint().width() + 8 + m_anchoDetalles + 4 + m_anchoCancelar + 6;
    return std::max(
        {kAncho, QFontMetrics(letra).horizontalAdvance(titulo) + kMarcoTitulo, renglon});
}

void TfrmProgreso::acomoda() {
    // Each button as wide as the longest caption it takes.
    const auto anchoBoton = [](QPushButton* boton, const QStringList& textos, int minimo) {
        const QString actual = boton->text();
        int w = minimo;
        for (const QString& t : textos) {
            boton->setText(t);
            w = std::max(w, boton->sizeHint().width());
        }
        // The caption must be put back, as the click handlers read their state from it.
        boton->setText(actual);
        return w;
    };
    m_anchoCancelar = anchoBoton(m_cmdCancelar, {kCerrar, kCancelar}, 66);
    m_anchoDetalles = anchoBoton(m_button1, {kVerDetalles, kOcultarDetalles}, 120);
    const int ancho = AnchoNecesario();
    const int texto = ancho - 2 * kMargen;
    m_lblTitulo->setGeometry(kMargen, 10, texto, 57);
    m_lblProgreso->setGeometry(kMargen, 62, texto, 16);
    m_label1->setGeometry(kMargen, 62, texto, 16);
    m_lblAvance->setGeometry(kMargen, 124, texto, 16);
    const int izquierdaImagen = (ancho - kAnchoImagen) / 2;
    m_image1->setGeometry(izquierdaImagen, 80, kAnchoImagen, 41);
    m_image2->setGeometry(izquierdaImagen, 80, kAnchoImagen, 41);
    m_pbTransmision->setGeometry(kMargen, 80, texto, 16);
    m_pbGeneral->setGeometry(kMargen, 104, texto, 16);
    const int derecha = ancho - 6;
    // Placed from the right edge: at width 336 with buttons of 66 and 120, this one spans 264 to
    // 330 and the details button 140 to 260.
    m_cmdCancelar->setGeometry(derecha - m_anchoCancelar, kBotonArriba, m_anchoCancelar,
                               kBotonAlto);
    m_button1->setGeometry(derecha - m_anchoCancelar - 4 - m_anchoDetalles, kBotonArriba,
                           m_anchoDetalles, kBotonAlto);
    m_chkCerrar->setGeometry(8, kBotonArriba + 4, m_chkCerrar->sizeHint().width(),
                             std::max(17, m_chkCerrar->sizeHint().height()));
    m_memoTrans->setGeometry(0, 189, ancho, 204);
}

void TfrmProgreso::ajustaAltura() {
    // The memo is not hidden but lies at 189: the folded height of 152+25+6 = 183 ends above it,
    // and the unfolded 392 uncovers it.
    const int alto = kBotonArriba + kBotonAlto + (m_detalles ? 215 : 6);
    setFixedSize(AnchoNecesario(), alto);
}

// The close event is refused and the window hidden instead, so it can be shown again. Unlike the
// button, this neither saves the check box nor cancels a running transmission.
void TfrmProgreso::closeEvent(QCloseEvent* e) {
    e->ignore();
    hide();
}

// QDialog calls this for Escape; hiding skips the dialog's result handling, and a transmission
// goes on.
void TfrmProgreso::reject() {
    hide();
}

void TfrmProgreso::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        sa::ui::AbreAyuda(sa::ui::kMainHelpFile, kAyudaProgreso);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace sa::websync

/*
 * Lets the user choose one of the store's informative texts, edit it and save it. PonCarpetas must
 * come first: without it, loading and saving do nothing. A choice in the list and a call to
 * Selecciona both lead to alElegir, which offers to save the text being left and then has carga
 * show the new one. They share m_indice, the text now in the memo, and m_modificado, whether it
 * holds unsaved edits.
 */
#include "textos/FmeQuienesSomos.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// The list does not own its strings or its array. That works for kMarcadores because the table and
// the literals last as long as the program.
struct GrupoMarcadores {
    const char* submenu;
    std::initializer_list<const char*> marcadores;
};

// The trailing blanks of "<#CGI_DIR> " and "<#SIMB_MON>  " are part of what is inserted.
const GrupoMarcadores kMarcadores[] = {
    {"Generales",
     {"<#LIGA_INICIO>", "<#LIGA_SALIR>", "<#AUTENTIFICA>", "<#BUSCA_ACCION>", "<#LIGA_ANT>",
      "<#EXPOR>", "<#FECHA>"}},
    {"Asociado", {"<#CVE_ASOCIADO>", "<#LIGA_CORREO>", "<#LIGA_OLVIDO>", "<#LIGA_CAMBIADATOS>"}},
    {"Compras", {"<#LIGA_CARRITO>", "<#LIGA_PAGAR>"}},
    {"Empresa",
     {"<#EMPRESA>", "<#VAROIMG>", "<#CGI_DIR> ", "<#DESCRIP_MON>", "<#SIMB_MON>  ",
      "<#LIGA_QSOMOS>", "<#LIGA_SERVICIOS>", "<#LIGA_AYUDA>"}},
    {"Productos", {"<#LIGA_CATALOGO>", "<#LIGA_BUSCAR>", "<#LIGA_SEG>"}},
    {"Usuario", {"<#USUARIO>", "<#LIGA_REGISTRO>"}},
};

}  // namespace

TfmeQuienesSomos::TfmeQuienesSomos(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmeQuienesSomos"));
    auto* capas = new QVBoxLayout(this);
    auto* nota1 = new QLabel(QStringLiteral("Los siguientes archivos son textos informativos "
                                            "mediante los cuales se da a conocer su tienda "
                                            "virtual."),
                             this);
    nota1->setWordWrap(true);
    capas->addWidget(nota1);
    auto* nota2 = new QLabel(
        QStringLiteral("Esta opción puede realizarse más tarde desde el módulo de configuración."),
        this);
    nota2->setWordWrap(true);
    capas->addWidget(nota2);

    auto* etiqueta = new QLabel(QStringLiteral("&Escoja el texto a editar:"), this);
    capas->addWidget(etiqueta);
    m_lista = new QComboBox(this);
    m_lista->setObjectName(QStringLiteral("cmbTextos"));
    for (const EntradaTexto& e : kTextosInformativos)
        m_lista->addItem(QString::fromUtf8(e.lista));
    // Adding the first entry to a combo box selects it, so the selection is cleared: no text
    // counts as chosen until one is loaded.
    m_lista->setCurrentIndex(-1);
    etiqueta->setBuddy(m_lista);
    capas->addWidget(m_lista);

    capas->addWidget(new QLabel(QStringLiteral("Ubicación del archivo:"), this));
    m_ubicacion = new QLabel(this);
    m_ubicacion->setObjectName(QStringLiteral("lblUbicacion"));
    m_ubicacion->setWordWrap(true);
    m_ubicacion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capas->addWidget(m_ubicacion);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mmoTexto"));
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    m_memo->setMinimumHeight(120);
    capas->addWidget(m_memo, 1);

    // activated comes only from the user's choice, not from setCurrentIndex, so the code can move
    // the list without loading a text.
    connect(m_lista, &QComboBox::activated, this, [this](int indice) { alElegir(indice); });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText also emits textChanged; without this check each load would mark its own
        // text as edited.
        if (!m_cargando)
            m_modificado = true;
    });
    connect(m_memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& donde) { menuMemo(donde); });
}

TfmeQuienesSomos::~TfmeQuienesSomos() = default;

void TfmeQuienesSomos::PonCarpetas(const QString& carpetaTienda, const QString& carpetaTextos) {
    m_textos.emplace(carpetaTienda, carpetaTextos);
}

void TfmeQuienesSomos::actInicio() {
    // Goes past alElegir, so there is no question about unsaved edits, and an exception from the
    // load reaches the caller.
    carga(0);
}

void TfmeQuienesSomos::actAceptar() {
    if (!m_modificado || !m_textos || m_indice < 0)
        return;
    m_textos->Guarda(m_indice, m_memo->toPlainText());
    // Cleared only after Guarda has returned: if it throws, the text still counts as modified and
    // accepting again retries it.
    m_modificado = false;
    m_guardado = true;
}

void TfmeQuienesSomos::actCancelar() {
    if (m_textos)
        m_textos->Cancela();
}

void TfmeQuienesSomos::actInsertar(const QString& marcador) {
    // Inserts at the cursor, in place of a selection if there is one, and counts as an edit
    // because the memo reports the change.
    m_memo->insertPlainText(marcador);
}

void TfmeQuienesSomos::Selecciona(int indice) {
    {
        const QSignalBlocker bloqueo(m_lista);
        m_lista->setCurrentIndex(indice);
    }
    alElegir(indice);
}

QString TfmeQuienesSomos::Ubicacion() const {
    return m_ubicacion->text();
}

void TfmeQuienesSomos::alElegir(int indice) {
    if (!m_textos || indice < 0)
        return;
    // Kept because the list already shows the new entry while the memo still holds this one. If
    // saving or loading throws, regresa puts the list back on it.
    const int anterior = m_indice;
    auto regresa = [&] {
        const QSignalBlocker bloqueo(m_lista);
        m_lista->setCurrentIndex(anterior);
    };
    try {
        // Must come before carga, which overwrites the memo. Any answer but Yes drops the edits.
        if (m_modificado && anterior >= 0) {
            const auto respuesta = ui::showMessage(
                {ui::MessageKind::Question, ui::captions::Question,
                 QStringLiteral("El archivo ") + m_textos->Ruta(anterior) +
                     QStringLiteral(" ha sido modificado ¿Desea guardar los cambios?"),
                 ui::buttons::YesNo});
            if (respuesta == ui::Answer::Yes) {
                // Saved the same way as the accept action saves it, so that a text
                // saved again is the same file.
                m_textos->Guarda(anterior, m_memo->toPlainText());
                m_guardado = true;
            }
            m_modificado = false;
        }
        carga(indice);
    } catch (const std::exception& e) {
        regresa();
        ui::showError(ui::boxText(e));
    }
}

void TfmeQuienesSomos::carga(int indice) {
    if (!m_textos)
        return;
    // Both calls that can fail come before the first change to the page, so an exception leaves
    // the previous text, its index and its path in place.
    const QString texto = m_textos->Carga(indice);
    const QString ruta = m_textos->Ruta(indice);
    m_cargando = true;
    m_memo->setPlainText(texto);
    m_cargando = false;
    m_indice = indice;
    m_modificado = false;
    {
        const QSignalBlocker bloqueo(m_lista);
        m_lista->setCurrentIndex(indice);
    }
    m_ubicacion->setText(ruta + QLatin1Char(':'));
    m_ubicacion->setToolTip(ruta + QLatin1Char(':'));
}

void TfmeQuienesSomos::menuMemo(const QPoint& donde) {
    QMenu menu(this);
    menu.setToolTipsVisible(false);
    for (const GrupoMarcadores& g : kMarcadores) {
        QMenu* sub = menu.addMenu(QString::fromUtf8(g.submenu));
        for (const char* m : g.marcadores) {
            const QString marcador = QString::fromUtf8(m);
            // A menu item's text drops trailing blanks when shown, so the text to
            // insert is carried in its data.
            QAction* accion = sub->addAction(marcador.trimmed());
            // For example, "<#SIMB_MON>  " is shown without its two blanks but inserted with them.
            accion->setData(marcador);
        }
    }
    // exec waits for the menu to close and returns null when nothing was chosen. It needs screen
    // coordinates, while the signal gives the memo's own.
    if (QAction* elegida = menu.exec(m_memo->mapToGlobal(donde)))
        actInsertar(elegida->data().toString());
}

}  // namespace sa::storeadmin

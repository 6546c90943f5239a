/*
 * Builds the page once, in the constructor, with the heading and both links still empty, and
 * leaves the variable text to Muestra. The host fills it with the TiendaEnInternet that
 * TareasTienda hands to AlPublicar; a second call simply replaces the three texts. Both links come
 * from one helper, so they behave alike.
 */
#include "tareas/FmeVerTienda.h"

#include "empresaerp/UrlLabel.h"
#include "ui/DesktopOpener.h"

#include <QLabel>
#include <QVBoxLayout>

namespace sa::storeadmin {
namespace {

TUrlLabel* direccion(const char* nombre, QWidget* padre) {
    auto* etiqueta = new TUrlLabel(QString(), padre);
    etiqueta->setObjectName(QString::fromLatin1(nombre));
    etiqueta->setToolTip(QStringLiteral("Abrir la tienda en Internet."));
    // Turns off QLabel's own text selection and link handling, so the label does not take a click
    // for itself.
    etiqueta->setTextInteractionFlags(Qt::NoTextInteraction);
    // An address from the store's row or a setting: only what may be opened is.
    etiqueta->SetAbridor([](const QString& texto) { return ui::showDocument(texto); });
    return etiqueta;
}

// The parent owns the label; word wrap lets the long sentences break instead of forcing the page
// wider.
QLabel* texto(const QString& contenido, QWidget* padre) {
    auto* etiqueta = new QLabel(contenido, padre);
    etiqueta->setWordWrap(true);
    return etiqueta;
}

}  // namespace

TfmeVerTienda::TfmeVerTienda(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmeVerTienda"));
    auto* capa = new QVBoxLayout(this);
    capa->setSpacing(8);
    m_instalada = texto(QString(), this);
    m_instalada->setObjectName(QStringLiteral("lblInstalada"));
    // font() gives a copy, so the bold takes effect only through setFont.
    QFont negrita = m_instalada->font();
    negrita.setBold(true);
    m_instalada->setFont(negrita);
    capa->addWidget(m_instalada);
    capa->addSpacing(8);
    capa->addWidget(texto(QStringLiteral("Para conocerla haga clic en la liga o consulte más tarde "
                                         "desde su navegador la siguiente dirección"),
                          this));
    m_urlTienda = direccion("lblURLTienda", this);
    capa->addWidget(m_urlTienda);
    capa->addSpacing(16);
    capa->addWidget(texto(QStringLiteral("Si desea modificar la configuración de la tienda, deberá "
                                         "proporcionar su clave de afiliado"
                                         " y contraseña al consultar la dirección"),
                          this));
    m_urlAdmin = direccion("lblURLAdmin", this);
    capa->addWidget(m_urlAdmin);
    // The stretch takes the spare height and keeps the rows together at the top.
    capa->addStretch();
}

// The name may be empty, when TareasTienda did not find the store's row; the sentence then ends
// after "virtual".
void TfmeVerTienda::Muestra(const TiendaEnInternet& tienda) {
    m_instalada->setText(
        QStringLiteral(
            "A partir de este momento ha sido instalada en internet la tienda virtual ") +
        tienda.nombre);
    m_urlTienda->setText(tienda.direccion);
    m_urlAdmin->setText(tienda.administracion);
}

}  // namespace sa::storeadmin

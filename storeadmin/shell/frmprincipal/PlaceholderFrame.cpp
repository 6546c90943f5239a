/*
 * Fills a module's page with one centred, greyed-out notice and derives its own object name from
 * the module's description.
 */
#include "frmprincipal/PlaceholderFrame.h"

#include "frmprincipal/MainWindowServices.h"

#include <QLabel>
#include <QVBoxLayout>

namespace sa::storeadmin {

PlaceholderFrame::PlaceholderFrame(Module modulo, QWidget* pagina) : QWidget(pagina) {
    const ModuleDescription& d = Descripcion(modulo);
    // Swaps the first three characters of the page name for "fme": a page named xxxPedidos would
    // give fmePedidos.
    setObjectName(QStringLiteral("fme") + QString::fromLatin1(d.nombrePagina).mid(3));
    auto* aviso = new QLabel(QString::fromUtf8(kNoDisponible), this);
    aviso->setObjectName(QStringLiteral("lblNoDisponible"));
    aviso->setAlignment(Qt::AlignCenter);
    QFont letra = aviso->font();
    letra.setPointSizeF(letra.pointSizeF() * 1.3);
    aviso->setFont(letra);
    aviso->setEnabled(false);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(aviso);
    // Without a page, or with a page that has no layout, the frame is not placed anywhere.
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

}  // namespace sa::storeadmin

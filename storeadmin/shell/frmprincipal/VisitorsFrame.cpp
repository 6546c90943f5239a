/*
 * Puts the visitors list in its page, restores its tool bar and gives its grid the keyboard focus
 * on request.
 */
#include "frmprincipal/VisitorsFrame.h"

#include <QLayout>
#include <QTableView>
#include <QToolBar>

namespace sa::storeadmin {

VisitorsFrame::VisitorsFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeVisitantes(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar as this user left it.
    m_ajustes =
        std::make_unique<FrameSettings>(*this, *findChild<QToolBar*>(), ModuloEntorno::Visitantes);
    // Runs last, once the settings object is tied to the tool bar that the base constructor made.
    m_ajustes->Load();
}

void VisitorsFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin

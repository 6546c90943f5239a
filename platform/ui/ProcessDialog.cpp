/*
 * Runs each job in a newly built window, blocking in exec until that window closes.
 */
#include "ui/ProcessDialog.h"

#include "ui/ProcessWindow.h"

namespace sa::ui {

// Constructor and destructor are defined here because unique_ptr needs the complete window type to
// delete it.
TDialogoProcesos::TDialogoProcesos() = default;
TDialogoProcesos::~TDialogoProcesos() = default;

void TDialogoProcesos::Ejecuta(QWidget* parent) {
    // Destroys the previous window before the new one is built, so two never coexist.
    m_window.reset();
    m_window = std::make_unique<TfrmVentanaProcesos>(*this, parent);
    m_window->exec();
}

}  // namespace sa::ui

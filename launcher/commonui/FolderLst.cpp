/*
 * Runs a folder picker, either the chooser's dialog or a replacement shared by all instances, and
 * derives the network form from the folder it returns.
 */
#include "commonui/FolderLst.h"

#include "components/FrmLstdir.h"
#include "components/Lstdir.h"

#include <QApplication>

namespace sa::commonui {
namespace {

TFolderLst::Dialogo& dialogoInstalado() {
    static TFolderLst::Dialogo dialogo;
    return dialogo;
}

std::optional<QString> dialogoDelSelector(const QString& titulo) {
    sa::launcher::TfrmLstdir dialogo(QString(), titulo, QApplication::activeWindow());
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.directory();
}

}  // namespace

TFolderLst::TFolderLst() = default;

// Hands back the dialog that was installed before, so a caller can put it back later.
TFolderLst::Dialogo TFolderLst::installDialog(Dialogo dialogo) {
    return std::exchange(dialogoInstalado(), std::move(dialogo));
}

bool TFolderLst::Execute() {
    const Dialogo& instalado = dialogoInstalado();
    const std::optional<QString> elegido = instalado ? instalado(Title) : dialogoDelSelector(Title);
    if (!elegido)
        return false;
    // Reached only after an acceptance. fGetUnc reads m_directory, so the new folder has to be
    // stored first.
    m_directory = *elegido;
    fGetUnc();
    return true;
}

void TFolderLst::fGetUnc() {
    m_unc.clear();
    sa::launcher::TLstdir lstdir;
    lstdir.Directorio = m_directory;
    lstdir.OnUncError = [](int) {};
    lstdir.fObtenUnc();
    m_unc = lstdir.RutaUnc();
}

}  // namespace sa::commonui

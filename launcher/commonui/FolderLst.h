#pragma once
// TFolderLst: lets the user pick a folder and gives it as a path and in network form.
//
// Execute shows the folder dialog of the network directory chooser
// (components/FrmLstdir.h) with Title as its caption, owned by the active window.
// An accepted folder becomes Directory, and Unc its network form when it lies in a
// mapped share (components/Lstdir.h), else empty; a cancelled dialog leaves both as
// they were. The dialog can be replaced (tests), as a function from the title to the
// chosen folder or nothing.
#include <QString>

#include <functional>
#include <optional>

namespace sa::commonui {

class TFolderLst {
public:
    using Dialogo = std::function<std::optional<QString>(const QString& titulo)>;

    TFolderLst();

    const QString& Directory() const { return m_directory; }
    const QString& Unc() const { return m_unc; }
    QString Title = QStringLiteral("Selecciona un directorio de la lista");

    bool Execute();
    void fGetUnc();

    // Replaces the dialog; an empty one brings the chooser's dialog back.
    static Dialogo installDialog(Dialogo dialogo);

private:
    QString m_directory;
    QString m_unc;
};

}  // namespace sa::commonui

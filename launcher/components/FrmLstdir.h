#pragma once
// TfrmLstdir: the small dialog of the network directory chooser (components/Lstdir.h).
//
// A tool window with the folder being shown (etqDir), a selector of roots (the file
// system's root, the home folder and the folders of the mapped shares, cbxDrivers), the
// list of the shown folder's subfolders with ".." first (lstDirs), a button and an
// edit to create a new folder (btnNuevodir, txtNuevodir, at most 30 characters), and
// "&Aceptar" / "&Cancelar". Keys: Enter opens the selected entry (with Ctrl it also
// accepts); Esc cancels, or, while a new folder name is typed, empties the edit; the
// keypad's plus starts a new folder. While a name is typed the dialog refuses to close.
// The dialog never changes the process's current folder: the folder shown is its own
// state, so nothing needs restoring when it goes.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace sa::launcher {

class TfrmLstdir : public QDialog {
    Q_OBJECT
public:
    // Shows `start`, or the current folder when `start` is no folder; `title` (when not
    // empty) replaces the caption "Lista de directorios".
    TfrmLstdir(const QString& start, const QString& title, QWidget* parent = nullptr);

    // The folder shown in the list.
    QString directory() const { return m_directory; }
    // Shows `folder`; false (and nothing changes) when it is no folder.
    bool openDirectory(const QString& folder);
    // Opens the list's selected entry.
    void openSelected();
    // Starts typing a new folder's name.
    void startNewFolder();
    // Ends typing: creates the folder typed (true when created or nothing was typed).
    bool finishNewFolder();
    bool typingNewFolder() const;

    QLabel* etqDir() const { return m_etqDir; }
    QComboBox* cbxDrivers() const { return m_cbxDrivers; }
    QListWidget* lstDirs() const { return m_lstDirs; }
    QLineEdit* txtNuevodir() const { return m_txtNuevodir; }
    QToolButton* btnNuevodir() const { return m_btnNuevodir; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setButtonsEnabled(bool enabled);
    QString selectedPath() const;

    QString m_directory;
    QLabel* m_etqDir;
    QComboBox* m_cbxDrivers;
    QListWidget* m_lstDirs;
    QLineEdit* m_txtNuevodir;
    QToolButton* m_btnNuevodir;
    QPushButton* m_btnAceptar;
    QPushButton* m_btnCancelar;
};

}  // namespace sa::launcher

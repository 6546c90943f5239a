/*
 * Lets the user walk through folders, create one and choose one. Folder changes go through
 * openDirectory, which stores the shown path and refills the list; selectedPath then combines that
 * path with the current entry. Typing a new folder's name is a mode, recognised by the edit being
 * visible, in which the buttons are disabled and closing is refused. Leaving the edit ends that
 * mode: keys only move the focus, and the event filter turns the lost focus into the attempt to
 * create the folder.
 */
#include "components/FrmLstdir.h"

#include "components/Lstdir.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace sa::launcher {

// The widgets get this dialog as parent, so Qt deletes them with it and the raw pointers need no
// cleanup.
TfrmLstdir::TfrmLstdir(const QString& start, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_etqDir(new QLabel(this)),
      m_cbxDrivers(new QComboBox(this)),
      m_lstDirs(new QListWidget(this)),
      m_txtNuevodir(new QLineEdit(this)),
      m_btnNuevodir(new QToolButton(this)),
      m_btnAceptar(new QPushButton(QStringLiteral("&Aceptar"), this)),
      m_btnCancelar(new QPushButton(QStringLiteral("&Cancelar"), this)) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Lista de directorios") : title);
    m_btnNuevodir->setText(QStringLiteral("+"));
    m_btnNuevodir->setAutoRaise(true);
    m_btnNuevodir->setToolTip(QStringLiteral("+ - Crear una carpeta nueva"));
    m_txtNuevodir->setMaxLength(30);
    m_txtNuevodir->hide();
    m_btnAceptar->setToolTip(QStringLiteral("CTRL+ENTER - Seleccionar la carpeta actual"));
    m_btnCancelar->setToolTip(QStringLiteral("ESC - Salir sin seleccionar una carpeta"));
    // An auto-default button would take Enter while it has the focus; without that, the key
    // reaches keyPressEvent and opens an entry.
    m_btnAceptar->setAutoDefault(false);
    m_btnCancelar->setAutoDefault(false);
    m_etqDir->setMouseTracking(true);

    m_cbxDrivers->addItem(QStringLiteral("/"), QStringLiteral("/"));
    m_cbxDrivers->addItem(QDir::homePath(), QDir::homePath());
    // The visible text joins the share's root and folder, while the item's data holds the folder
    // alone, which is what gets opened.
    for (const NetworkShare& share : TLstdir::readShares())
        m_cbxDrivers->addItem(share.root + QStringLiteral("  (") + share.folder + u')',
                              share.folder);

    auto* top = new QHBoxLayout;
    top->addWidget(m_etqDir, 1);
    top->addWidget(m_btnNuevodir);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnAceptar);
    buttons->addWidget(m_btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_txtNuevodir);
    layout->addWidget(m_lstDirs, 1);
    layout->addWidget(m_cbxDrivers);
    layout->addLayout(buttons);
    resize(320, 300);

    // Accepting closes with the folder shown, not with an entry merely highlighted in the list.
    connect(m_btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnNuevodir, &QToolButton::clicked, this, &TfrmLstdir::startNewFolder);
    connect(m_lstDirs, &QListWidget::itemActivated, this, [this] { openSelected(); });
    // activated fires on the user's choice only, so filling the selector in code opens nothing.
    connect(m_cbxDrivers, &QComboBox::activated, this,
            [this](int index) { openDirectory(m_cbxDrivers->itemData(index).toString()); });
    m_txtNuevodir->installEventFilter(this);
    m_lstDirs->installEventFilter(this);
    m_etqDir->installEventFilter(this);

    // An empty or unusable start fails without changing anything, so the second call supplies the
    // first folder shown.
    if (!openDirectory(start))
        openDirectory(QDir::currentPath());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmLstdir::openDirectory(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    // The stored path is absolute and cleaned, so going up repeatedly does not pile up ".." parts.
    m_directory = QDir::cleanPath(info.absoluteFilePath());
    m_etqDir->setText(m_directory);
    m_lstDirs->clear();
    QDir dir(m_directory);
    // The root has no parent, so it gets no ".." entry.
    if (!dir.isRoot())
        m_lstDirs->addItem(QStringLiteral(".."));
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        m_lstDirs->addItem(name);
    // No entry is selected: the selection is the folder shown until the user moves.
    m_lstDirs->setCurrentRow(-1);
    return true;
}

QString TfrmLstdir::selectedPath() const {
    const QListWidgetItem* item = m_lstDirs->currentItem();
    if (!item)
        return m_directory;
    // Cleaning resolves the parent entry: "/home/ana" with ".." becomes "/home".
    return QDir::cleanPath(m_directory + u'/' + item->text());
}

void TfrmLstdir::openSelected() {
    openDirectory(selectedPath());
}

bool TfrmLstdir::typingNewFolder() const {
    // isHidden reflects the edit's own hide and show calls; isVisible would also be false while
    // the dialog itself is not yet shown.
    return !m_txtNuevodir->isHidden();
}

void TfrmLstdir::setButtonsEnabled(bool enabled) {
    m_btnAceptar->setEnabled(enabled);
    m_btnCancelar->setEnabled(enabled);
    m_btnNuevodir->setEnabled(enabled);
}

// The buttons stay disabled until finishNewFolder succeeds or finds an empty name.
void TfrmLstdir::startNewFolder() {
    setButtonsEnabled(false);
    m_txtNuevodir->show();
    m_txtNuevodir->setFocus();
}

bool TfrmLstdir::finishNewFolder() {
    const QString name = m_txtNuevodir->text();
    // An empty name counts as giving up: the mode ends and nothing is created. Esc relies on this.
    if (name.isEmpty()) {
        m_txtNuevodir->hide();
        setButtonsEnabled(true);
        return true;
    }
    // The new folder goes inside the selected entry; a name is one path component.
    const QString parent = selectedPath();
    const QString target = parent + u'/' + name;
    // Refuses names that would lead elsewhere: "a/b" spans two levels, and ".." is the parent.
    const bool plainName =
        !name.contains(u'/') && name != QStringLiteral(".") && name != QStringLiteral("..");
    // The tests run left to right, so mkdir is tried only for a plain name that does not exist
    // yet; it also fails when rights are missing.
    if (!plainName || QFileInfo::exists(target) || !QDir().mkdir(target)) {
        sa::ui::MessageRequest request;
        request.kind = sa::ui::MessageKind::Error;
        request.caption = QStringLiteral("Error al crear el archivo");
        request.text = QStringLiteral(
            "El directorio especificado no pudo ser creado.\nEl directorio ya existe, esta "
            "utilizando caracteres no válidos o\nNo tiene derechos sobre éste directorio.");
        sa::ui::showMessage(request);
        // The edit keeps its text and the mode stays on, so the user can correct the name or press
        // Esc.
        m_txtNuevodir->setFocus();
        return false;
    }
    // The new folder becomes the one shown, ready to be accepted.
    openDirectory(target);
    m_txtNuevodir->clear();
    m_txtNuevodir->hide();
    setButtonsEnabled(true);
    m_lstDirs->setFocus();
    return true;
}

// accept and reject both end here, so this one test keeps the dialog open while a name is being
// typed.
void TfrmLstdir::done(int result) {
    if (typingNewFolder()) {
        QApplication::beep();
        return;
    }
    QDialog::done(result);
}

bool TfrmLstdir::eventFilter(QObject* watched, QEvent* event) {
    // Any way of leaving the edit, a mouse click included, tries to create the folder. The mode
    // test skips the focus loss of an edit already hidden. Returning false lets the edit still
    // handle the event itself.
    if (watched == m_txtNuevodir && event->type() == QEvent::FocusOut && typingNewFolder()) {
        finishNewFolder();
        return false;
    }
    // Refreshed as the mouse enters, so the tooltip gives the current path in full even if the
    // label is cut short.
    if (watched == m_etqDir && event->type() == QEvent::Enter)
        m_etqDir->setToolTip(m_directory);
    // These keys are taken before the child sees them: the list would otherwise act on Enter
    // itself, and the edit would insert the keypad's plus. The main keyboard's plus is left alone
    // and can be typed in a name.
    if (event->type() == QEvent::KeyPress && (watched == m_txtNuevodir || watched == m_lstDirs)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLstdir::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (typingNewFolder()) {
            // The focus change runs finishNewFolder through the event filter, so calling it here
            // as well would run it twice.
            m_lstDirs->setFocus();  // leaving the edit creates the folder
        } else if (event->modifiers() & Qt::ControlModifier) {
            // Opening comes first because accepting returns the folder shown: with "docs" selected
            // in "/home", the result is "/home/docs".
            openSelected();
            m_btnAceptar->click();
        } else {
            openSelected();
        }
        return;
    }
    if (key == Qt::Key_Escape) {
        if (typingNewFolder()) {
            // The text must be emptied before the focus moves; in the other order the lost focus
            // would create the folder.
            m_txtNuevodir->clear();
            m_lstDirs->setFocus();
        } else {
            m_btnCancelar->click();
        }
        return;
    }
    if (key == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier)) {
        // While a name is being typed the key is swallowed without effect.
        if (!typingNewFolder())
            startNewFolder();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::launcher

#pragma once
// TfrmBuscaComun: the chooser shown when the suite's assistant cannot be found in the
// common-files folder that the machine's settings name.
//
// A white tool window (417 by 312) that tells the two likely causes and lets the user
// type, or pick with the folder picker (sbtnBuscaDir, TFolderLst), another copy of the
// common-files folder. "&Aceptar" accepts only a folder that holds the suite launcher,
// the icon library and the assistant (ValidaDirComun); otherwise it says so in a
// warning box and keeps the focus in the edit box. Neither Enter nor Escape accepts or
// cancels: the two buttons have no default or cancel role. The folder chosen is
// returned to the caller and stored nowhere.
#include "commonui/FolderLst.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

namespace sa::commonui {

class TfrmBuscaComun : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuscaComun(QWidget* owner = nullptr);

    // Shows the chooser modally with `inicial` in the edit box; the folder accepted,
    // trimmed, or an empty text.
    QString SeleccionaDirComun(const QString& inicial);
    static bool ValidaDirComun(const QString& directorio);

    void sbtnBuscaDirClick();
    void sbtnAceptarClick();
    void sbtnCancelarClick();

    QLineEdit* edtRutaComun() const { return m_edtRutaComun; }
    QToolButton* sbtnBuscaDir() const { return m_sbtnBuscaDir; }
    QToolButton* sbtnAceptar() const { return m_sbtnAceptar; }
    QToolButton* sbtnCancelar() const { return m_sbtnCancelar; }
    TFolderLst& flstInterfaz() { return m_flstInterfaz; }
    bool aceptado() const { return m_aceptado; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_edtRutaComun;
    QToolButton* m_sbtnBuscaDir;
    QToolButton* m_sbtnAceptar;
    QToolButton* m_sbtnCancelar;
    TFolderLst m_flstInterfaz;
    bool m_aceptado = false;
};

}  // namespace sa::commonui

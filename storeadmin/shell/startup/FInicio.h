#pragma once
// TfrmInicio: the splash window shown while StoreAdmin builds its data modules and
// its main window.
//
// A borderless window holding one picture, `imgInicio`, sized to the picture and
// centred where the main window will be (the available area of the primary screen).
// The picture is "JPG_INICIO" of the picture library in the program folder, read by
// a short-lived library object of its own; when the library or the picture cannot be
// read the window shows no picture. Closing the window frees it.

#include <QWidget>

class QLabel;

namespace sa::storeadmin {

class TfrmInicio : public QWidget {
public:
    explicit TfrmInicio(const QString& carpetaPrograma);

    // Shows the window and paints it at once (the event loop is not running yet).
    void MuestraYPinta();
    QLabel* imgInicio() const { return m_imgInicio; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QString& carpetaPrograma);
    void FormShow();

    QLabel* m_imgInicio;
};

}  // namespace sa::storeadmin

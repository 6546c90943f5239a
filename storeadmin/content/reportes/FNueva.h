#pragma once
// TfrmNueva: the entry dialog of a user report ("Agregar / modificar reporte del
// usuario"): its name (at most 30 characters), the path of its file with a browse
// button (also F2 in the path), and the marks "Ver el reporte en el menú" and "Ver el
// reporte en pantalla". "&Aceptar" closes only with a name and a path (both trimmed);
// otherwise it says "Es necesario proporcionar toda la información acerca del
// reporte" (caption "Advertencia") and puts the focus on the name. The browse dialog
// lists report files and starts in the Reportes folder beside the program. Help 158.

#include "reportes/ReportList.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace sa::storeadmin {

class TfrmNueva : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAyuda = 158;

    TfrmNueva(const QString& carpetaPrograma, QWidget* padre = nullptr);

    // Fills the dialog; the menu mark is enabled as told.
    void Pon(const UserReport& r, bool menuHabilitado);
    UserReport Valores() const;

    QLineEdit* edtNombre() const { return m_nombre; }
    QLineEdit* edtRuta() const { return m_ruta; }
    QCheckBox* chkMenu() const { return m_menu; }
    QCheckBox* chkPantalla() const { return m_pantalla; }

    // "&Aceptar".
    void Acepta();
    // The browse button: the file chosen goes into the path.
    void Busca();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QString m_carpetaPrograma;
    QLineEdit* m_nombre;
    QLineEdit* m_ruta;
    QToolButton* m_buscar;
    QCheckBox* m_menu;
    QCheckBox* m_pantalla;
};

}  // namespace sa::storeadmin

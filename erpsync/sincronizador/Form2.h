#pragma once
// TForm2: ErpSync's schedule dialog ("Configuración"). The user chooses whether the
// open store is synchronized only on request ("Manual") or on a timer ("Automático")
// every 1 to 99 minutes or hours. The choices live in the store's Tienda.ini,
// section [TRAY_Mercalo_Varo], through the dialog's TIniOut (IniOut.h): keys Auto,
// Manual (Booleans), Intervalo (the number) and PatronTiempo (the unit's text).
//
// TForm1::VerConfig makes one dialog per use: it points IniOut1 at the store's file,
// loads it, shows the dialog modally, applies and saves on "&Aceptar" and disposes of
// the dialog; "&Cancelar" (or closing the dialog) changes and saves nothing.
//
// Invariants:
// - "Cada", the number, its up-down and the unit are enabled exactly while
//   "Automático" is checked, whether by a click or by loading the settings; the number
//   box and the unit box then have the window colour, else the button-face colour;
// - the number is 1 to 99 (the up-down does not wrap) and the number box takes only
//   digits, at most two;
// - the unit box shows "Minutos" or "Horas" as the user leaves it: 'm' / 'h' choose
//   them, every other character typed is dropped, other text becomes "Minutos". A text
//   loaded from the file is shown as stored.

#include "sincronizador/IniOut.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sa::erpsync {

class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The handlers of the form.
    void RadioButton3Click();  // enables the interval controls
    void RadioButton1Click();  // disables them
    // A character typed into the number box; false when it is dropped.
    bool Edit1KeyPress(QChar key);
    // A character typed into the unit box: 'm'/'M' chooses "Minutos", 'h'/'H' "Horas";
    // the character itself is always dropped.
    void ComboBox1KeyPress(QChar key);
    // The unit box's text changed by the user: anything but the two units becomes
    // "Minutos".
    void ComboBox1Change();

    QGroupBox* GroupBox1() const { return m_groupBox1; }
    QRadioButton* RadioButton1() const { return m_radioButton1; }
    QRadioButton* RadioButton3() const { return m_radioButton3; }
    QLabel* Label1() const { return m_label1; }
    QLineEdit* Edit1() const { return m_edit1; }
    QSpinBox* UpDown1() const { return m_upDown1; }
    QComboBox* ComboBox1() const { return m_comboBox1; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }
    TIniOut& IniOut1() { return *m_iniOut1; }

private:
    void habilitaIntervalo(bool habilitado);

    QGroupBox* m_groupBox1 = nullptr;
    QRadioButton* m_radioButton1 = nullptr;
    QRadioButton* m_radioButton3 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QSpinBox* m_upDown1 = nullptr;
    QComboBox* m_comboBox1 = nullptr;
    QPushButton* m_btnAceptar = nullptr;
    QPushButton* m_btnCancelar = nullptr;
    TIniOut* m_iniOut1 = nullptr;
};

}  // namespace sa::erpsync

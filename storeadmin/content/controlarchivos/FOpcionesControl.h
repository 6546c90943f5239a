#pragma once
// TfrmOpcionesControl: "Opciones de control de archivos", the two options of file
// control: "Reparar errores automáticamente" (kept for the window's life) and
// "Proteger con contraseña" (the backups' password, CONTROL_ARCHIVOS CONTRASENA of
// STOREADMIN.Ini, written on "Aceptar").

#include <QDialog>

class QCheckBox;

namespace sa::storeadmin {

class TfrmOpcionesControl : public QDialog {
public:
    TfrmOpcionesControl(bool reparar, bool proteger, QWidget* parent = nullptr);
    bool Reparar() const;
    bool Proteger() const;
    QCheckBox* CasillaReparar() const { return m_reparar; }
    QCheckBox* CasillaProteger() const { return m_proteger; }

private:
    QCheckBox* m_reparar;
    QCheckBox* m_proteger;
};

}  // namespace sa::storeadmin

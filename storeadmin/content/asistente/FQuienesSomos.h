#pragma once
// TfrmQuienesSomos: the new-store wizard's informative-texts dialog over the texts
// frame (TfmeQuienesSomos). It edits the texts in the reserved store folder's
// Plantillas/QuienesSomos, which the creation copies over the template's texts.
// OK saves the open text (a failed save is shown and the dialog stays open); Cancel
// forgets the list of changed files, what was saved stays.

#include <QDialog>

namespace sa::storeadmin {

class TfmeQuienesSomos;

class TfrmQuienesSomos : public QDialog {
public:
    explicit TfrmQuienesSomos(QWidget* parent = nullptr);

    // The reserved store folder; before the dialog is shown.
    void PonCarpetaTienda(const QString& carpeta) { m_carpeta = carpeta; }
    TfmeQuienesSomos* fmeQuienesSomos1() const { return m_marco; }
    // Whether a text was saved while the dialog was open (the frame's own flag).
    bool TextosGuardados() const;

    void btnAyudaClick();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QString m_carpeta;
    TfmeQuienesSomos* m_marco = nullptr;
    bool m_iniciado = false;
};

}  // namespace sa::storeadmin

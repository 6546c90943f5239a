#pragma once
// TfrmEstablecerEnvio: "Establecer tipo de envío", the new-store wizard's dialog
// around the freight frame: "&Aceptar" saves the freight settings and closes,
// "&Cancelar" closes without saving.

#include "fletes/FmeFletes.h"

#include <QDialog>

#include <memory>

namespace sa::storeadmin {

class TdtmPrincipal;

class TfrmEstablecerEnvio : public QDialog {
public:
    static constexpr int kAyuda = 18;

    explicit TfrmEstablecerEnvio(EntornoFletes entorno, QWidget* parent = nullptr);

    TfmeFletes* Marco() const { return m_marco; }
    // "&Aceptar".
    void Acepta();

    // The dialog on the open store of `dtm`, with the ERP interface object of the
    // store's company; its modal result.
    static int Ejecuta(TdtmPrincipal& dtm, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    TfmeFletes* m_marco = nullptr;
};

}  // namespace sa::storeadmin

#pragma once
// TfrmLogotipo: the new-store wizard's logo dialog over the image frame (TfmeImagen).
// The wizard prepares it with the reserved store folder, the logo it holds and the
// template's logo proportions; on OK the wizard asks it to save the picture shown into
// <store folder>/Imagenes under the file part of the name box, and keeps the name and
// the picture's size for the store row (written when the store is created).

#include "creacion/Plantillas.h"

#include <QDialog>

namespace sa::storeadmin {

class TfmeImagen;

// The logo part of the wizard's presentation record.
struct LogotipoTienda {
    QString nombre = QStringLiteral("LOGOTIPO.JPG");
    int ancho = 230;
    int alto = 55;
    bool operator==(const LogotipoTienda&) const = default;
};

// The wizard's help page of its logo and informative-texts dialogs.
inline constexpr int kAyudaLogotipo = 101;
inline constexpr qint64 kLimiteLogotipo = 10240;

class TfrmLogotipo : public QDialog {
public:
    explicit TfrmLogotipo(QWidget* parent = nullptr);

    // Shows `logotipo` (empty: "LOGOTIPO.JPG") of <carpetaTienda>/Imagenes with the
    // template's recommended size; a missing file warns and the dialog still opens.
    void Prepara(const QString& carpetaTienda, const QString& logotipo,
                 const EstiloPlantilla& estilo);
    // Writes the picture shown into Imagenes and answers the logo's name and size;
    // `actual` when the box holds no picture. Throws sa::UserError.
    LogotipoTienda Guarda(const LogotipoTienda& actual);

    TfmeImagen* fmeImagen1() const { return m_imagen; }
    void btnAyudaClick();

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    TfmeImagen* m_imagen = nullptr;
};

}  // namespace sa::storeadmin

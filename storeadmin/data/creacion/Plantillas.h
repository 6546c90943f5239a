#pragma once
// The store design templates: folders under <program folder>/Plantillas, each with
// its description file "estilo.ini" ([Estilo] Descripcion; [Proporciones] Logo,
// AltoLogo, AnchoLogo), its preview "preliminar.gif", its design files and its default
// informative texts. A folder without "estilo.ini" is not a template. Applying a
// template to a store copies its folder into the store's "Plantillas" folder and marks
// the templates to be sent with the next transmission.

#include <QString>

#include <vector>

namespace sa::storeadmin {

class TdtmPrincipal;

struct Plantilla {
    QString carpeta;      // the folder's name
    QString descripcion;  // [Estilo] Descripcion, empty when missing
};

// The logo proportions a template asks for.
struct EstiloPlantilla {
    double proporcion = 1.3;
    int alto = 50;
    int ancho = 80;
};

// The port through which a store serves its templates itself: they are not sent.
inline constexpr int kPuertoSinEnvioPlantillas = 11004;

// LlenaPlantillas: the templates of the program folder, by folder name.
std::vector<Plantilla> LeePlantillas(const QString& carpetaPrograma);
// The proportions of the template in `carpetaPlantilla`; the logo proportion is read
// with '.' as the decimal separator whatever the locale.
EstiloPlantilla LeeEstiloPlantilla(const QString& carpetaPlantilla);
// The position of `carpeta` in the list (exact comparison), -1 when absent.
int IndicePlantilla(const std::vector<Plantilla>& plantillas, const QString& carpeta);
// With the central data module's TIENDAS row in edit (the caller posts it): copies the
// template into <DIR_LOCAL>/Plantillas, sets ENVIO_PLANTILLAS unless the store's port
// serves the templates, and CVE_PLANTILLA. Nothing when `indice` is -1.
void AplicaPlantilla(TdtmPrincipal& principal, int indice, const QString& carpeta);

}  // namespace sa::storeadmin

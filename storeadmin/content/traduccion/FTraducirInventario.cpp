/*
 * Supplies the inventory texts to the shared option page by position: the title, the choices to
 * copy or import, then an explanation of each in the same order, which tells the user whether the
 * products will need classifying.
 */
#include "traduccion/FTraducirInventario.h"

namespace sa::storeadmin {

TFTraduceInventario::TFTraduceInventario(QWidget* parent)
    : TOpcionTraduccion(
          QStringLiteral("Traducción del inventario"),
          QStringLiteral("Traducir el inventario de mi Tienda en Mercalo 1.0"),
          QStringLiteral("Importar el inventario de TOLVANE-VARO"),
          QStringLiteral("Se copiará la información del inventario de TOLVANE-Mercalo Comercio "
                         "Electrónico 1.0. No necesitará clasificar sus productos, ya que se "
                         "conservará la clasificación actual."),
          QStringLiteral("Se importará la información de TOLVANE-VARO. Tendrá que clasificar los "
                         "productos."),
          321, parent) {}

}  // namespace sa::storeadmin

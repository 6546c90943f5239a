/*
 * Supplies the customer texts to the shared option page, which does the rest; the strings go by
 * position, title, two choices and then their two explanations, so a choice and its explanation
 * have to be changed together.
 */
#include "traduccion/FTraducirCliente.h"

namespace sa::storeadmin {

TfTraduceCliente::TfTraduceCliente(QWidget* parent)
    : TOpcionTraduccion(
          QStringLiteral("Traducción de Clientes"),
          QStringLiteral("Traducir clientes y visitantes de mi Tienda en Mercalo 1.0"),
          QStringLiteral("Importar los clientes de TOLVANE-VARO"),
          QStringLiteral("Se copiará la información de sus clientes y visitantes de "
                         "TOLVANE-Mercalo Comercio Electrónico 1.0."),
          QStringLiteral("Se importará la información de sus clientes de TOLVANE-VARO.Se perderá "
                         "la información de sus visitantes."),
          385, parent) {}

}  // namespace sa::storeadmin

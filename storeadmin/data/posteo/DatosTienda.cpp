/*
 * Copies one store's registry row into a plain TiendaVaro, which stays valid when the table moves
 * to another row, and gives keys their trimmed UTF-8 form.
 */
#include "posteo/DatosTienda.h"

#include "tabledb/TableDb.h"

namespace sa::storeadmin {

TiendaVaro LeeTiendaVaro(sa::tabledb::Table& tiendas, int numero) {
    if (!tiendas.isOpen())
        tiendas.open();
    if (!tiendas.findKey({numero}))
        throw PosteoError("store " + std::to_string(numero) + " is not in the stores registry");
    // Both lambdas read the row that findKey has just placed the table on, so they may be used
    // only after it succeeds; a missing store has already thrown.
    auto texto = [&](const char* campo) { return tiendas.field(QLatin1String(campo)).asString(); };
    auto marca = [&](const char* campo) { return tiendas.field(QLatin1String(campo)).asBoolean(); };
    TiendaVaro t;
    t.numero = numero;
    t.empresa = static_cast<short>(tiendas.field(QStringLiteral("NUM_EMPRESA")).asInteger());
    t.dirExeVaro = texto("DIR_EXEVARO").toStdString();
    t.dirBdVaro = texto("DIR_BDVARO").toStdString();
    t.secPedidos = marca("SEC_PEDIDOS");
    t.tiendaEnPed = marca("TIENDAENPED");
    t.venPedCli = marca("VENPEDCLI");
    t.venPedVis = marca("VENPEDVIS");
    t.cveVendedor = texto("CVE_VENDEDOR");
    t.cveFlete = texto("CVE_FLETE");
    t.cveMoneda = texto("CVE_MONEDA");
    return t;
}

std::string Recorta(const QString& texto) {
    return texto.trimmed().toStdString();
}

}  // namespace sa::storeadmin

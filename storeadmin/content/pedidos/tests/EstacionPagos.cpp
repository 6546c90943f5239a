// Another station recording web payments as the payments window does
// (PagosData::GrabaAbono), for tests of two stations at once:
//   storeadmin_pedidos_estacion <scenario folder>
// For each input line "ORDER MICROSECONDS" it waits that long, records the order's
// payment with receivable concept 10 and answers "ORDER RESULT MICROSECONDS": 0 when
// the credit was recorded, "APLICADO" when it was refused as applied by another user,
// "BLOQUEADO" when the order was held by another station, else "ERROR" and the last
// box's text; and how long the recording took.
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "pedidos/PagosData.h"
#include "posteo/DatosTienda.h"
#include "tabledb/TableDb.h"

using namespace posteo_test;
using namespace sa::storeadmin;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const Carpetas c{argv[1]};
    try {
        sa::ui::ScriptedMessages cajas;
        conectaErp(c);
        sa::tabledb::Session s(QStringLiteral("Estacion"));
        sa::tabledb::Database registro(s, c.q(c.registro()));
        sa::tabledb::Database tienda(s, c.q(c.tienda()));
        std::string linea;
        while (std::getline(std::cin, linea)) {
            std::istringstream campos(linea);
            std::string pedido;
            long espera = 0;
            campos >> pedido >> espera;
            std::this_thread::sleep_for(std::chrono::microseconds(espera));
            const auto inicio = std::chrono::steady_clock::now();
            cajas.clear();
            PagosData pago(registro, tienda, kTienda, QString::fromStdString(pedido));
            const bool grabado = pago.GrabaAbono([](const QStringList&, int& cveCxc) {
                cveCxc = 10;
                return true;
            });
            std::string resultado = "0";
            if (!grabado) {
                const QString texto = cajas.count() ? cajas.last().text : QString();
                resultado = texto == QString::fromUtf8(pagos::kYaAplicado) ? "APLICADO"
                            : texto == QString::fromUtf8(posteo::kRegistroBloqueado)
                                ? "BLOQUEADO"
                                : "ERROR " + texto.toStdString();
            }
            const auto tardo = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - inicio);
            std::cout << pedido << ' ' << resultado << ' ' << tardo.count() << std::endl;
        }
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        Interfaz.reset();
        return 1;
    }
    Interfaz.reset();
    return 0;
}

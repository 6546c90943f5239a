// Another station posting into the ERP, which a test stops right after the ERP write:
//   posteo_estacion <scenario folder> pedido|pago|visitante|bloquea|serie
// It prints "ESCRITO" once the ERP has accepted the write and then waits, before
// touching the store, until its input ends (the test kills it first); when the
// posting ends it prints "ESCRITURAS <writes into the ERP's files>" and "FIN
// <result>". "bloquea" holds order 45 in edit mode, prints "BLOQUEADO" and gives it
// back when its input ends. With SA_CORTE_CARPETA (the ERP company's data folder) set
// it does not wait after the ERP write, counts only the writes into that folder, and
// SA_CORTE_ANTES=n stops it right before the n-th of them (WriteCutter.h); with
// SA_CORTE_MARCA set it is killed right before its first ERP write, once the posting's
// mark records what that write will be.
// "serie" posts one order or visitor per input line "pedido|visitante KEY MICROSECONDS",
// after waiting that long, and answers "KEY RESULT MICROSECONDS": the posting's result
// (0, -1), "BLOQUEADO" (held by another station), "GRABADO" (written by another
// station) or "ERROR" and the text, and how long the posting took.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "Escenario.h"
#include "WriteCutter.h"
#include "interfaz/Interfaz.h"
#include "posteo/DatosTienda.h"
#include "posteo/GrabaPago.h"
#include "posteo/GrabaPedido.h"
#include "posteo/GrabaVisitantes.h"
#include "posteo/PosteosVaro.h"
#include "tabledb/TableDb.h"

using namespace posteo_test;
using namespace sa::storeadmin;

namespace {

int serie(const Carpetas& c) {
    std::string linea;
    while (std::getline(std::cin, linea)) {
        std::istringstream campos(linea);
        std::string tipo, clave;
        long espera = 0;
        campos >> tipo >> clave >> espera;
        std::this_thread::sleep_for(std::chrono::microseconds(espera));
        const auto inicio = std::chrono::steady_clock::now();
        std::string resultado;
        try {
            int r = -2;
            if (tipo == "pedido") {
                QString mensaje;
                r = GrabaPedidoVaro(kTienda, QString::fromStdString(clave), c.q(c.registro()),
                                    c.q(c.tienda()), mensaje);
            } else {
                sa::tabledb::Session s(QStringLiteral("Estacion"));
                sa::tabledb::Database tienda(s, c.q(c.tienda()));
                sa::tabledb::Table visitantes(tienda, QStringLiteral("VISITANTES"));
                sa::tabledb::Table clientes(tienda, QStringLiteral("CLIENTES"));
                r = GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0,
                                       QString::fromStdString(clave), visitantes, clientes);
            }
            resultado = std::to_string(r);
        } catch (const EUsuarioRed& e) {
            const std::string texto = e.what();
            resultado = texto == posteo::kRegistroBloqueado ? "BLOQUEADO"
                        : texto == posteo::kPedidoYaGrabado || texto == posteo::kVisitanteYaGrabado
                            ? "GRABADO"
                            : "ERROR " + texto;
        } catch (const std::exception& e) {
            resultado = std::string("ERROR ") + e.what();
        }
        const auto tardo = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - inicio);
        std::cout << clave << ' ' << resultado << ' ' << tardo.count() << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    Carpetas c{argv[1]};
    const std::string tipo = argv[2];
    try {
        const char* carpeta = std::getenv("SA_CORTE_CARPETA");
        if (carpeta != nullptr)
            erptest::countOnlyBelow(carpeta);
        conectaErp(c);
        if (tipo == "serie") {
            const int r = serie(c);
            Interfaz.reset();
            return r;
        }
        if (std::getenv("SA_CORTE_MARCA") != nullptr)
            AntesDeEscrituraErp() = [] { ::raise(SIGKILL); };
        // The posting's own writes: counted, and the stop armed, from here.
        const long antes = erptest::writesMade();
        if (carpeta != nullptr) {
            if (const char* n = std::getenv("SA_CORTE_ANTES"))
                erptest::dieBeforeWrites(std::atol(n));
        } else {
            TrasEscrituraErp() = [] {
                std::cout << "ESCRITO" << std::endl;
                std::string linea;
                while (std::getline(std::cin, linea)) {
                }
                ::_exit(0);
            };
        }
        int r = -2;
        QString mensaje;
        if (tipo == "pedido") {
            r = GrabaPedidoVaro(kTienda, kPedido, c.q(c.registro()), c.q(c.tienda()), mensaje);
        } else if (tipo == "pago") {
            sa::tabledb::Session s(QStringLiteral("Estacion"));
            sa::tabledb::Database registro(s, c.q(c.registro()));
            sa::tabledb::Database tienda(s, c.q(c.tienda()));
            r = GrabaPagoVaro(registro, tienda, kTienda, kPedido, 10.0,
                              sa::tabledb::Currency::fromDouble(1.0), QStringLiteral("1"));
        } else if (tipo == "bloquea") {
            // Holds the order row in edit mode, as a station editing it, until told.
            sa::tabledb::Session s(QStringLiteral("Estacion"));
            sa::tabledb::Database tienda(s, c.q(c.tienda()));
            sa::tabledb::Table pedidos(tienda, QStringLiteral("PEDIDOS"));
            pedidos.open();
            if (!pedidos.findKey({kPedido}))
                return 1;
            pedidos.edit();
            std::cout << "BLOQUEADO" << std::endl;
            std::string linea;
            while (std::getline(std::cin, linea)) {
            }
            pedidos.cancel();
            r = 0;
        } else if (tipo == "visitante") {
            sa::tabledb::Session s(QStringLiteral("Estacion"));
            sa::tabledb::Database tienda(s, c.q(c.tienda()));
            sa::tabledb::Table visitantes(tienda, QStringLiteral("VISITANTES"));
            sa::tabledb::Table clientes(tienda, QStringLiteral("CLIENTES"));
            r = GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0, kVisitante, visitantes,
                                   clientes);
        }
        std::cout << "ESCRITURAS " << erptest::writesMade() - antes << std::endl;
        std::cout << "FIN " << r << std::endl;
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        return 1;
    }
    Interfaz.reset();
    return 0;
}

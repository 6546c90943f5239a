// Another station's product detail, for the tests of two stations editing one product:
//   storeadmin_catalogo_estacion FOLDER PRODUCT FIELD VALUE
// opens the store database in FOLDER as its own session, reads PRODUCT as the detail
// window shows it, changes FIELD ("peso" or "descripcion2") to VALUE and applies it;
// prints "ok", or "error <text>" when the apply failed.
#include "catalogo/DetalleProductoData.h"
#include "tabledb/TableDb.h"

#include <iostream>
#include <string>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: storeadmin_catalogo_estacion FOLDER PRODUCT FIELD VALUE\n";
        return 2;
    }
    try {
        sa::tabledb::Session sesion(QStringLiteral("OtraEstacion"));
        sa::tabledb::Database db(sesion, QString::fromLocal8Bit(argv[1]));
        DetalleProductoData datos(db, 3);
        auto d = datos.LeeProducto(QString::fromLocal8Bit(argv[2]));
        if (!d) {
            std::cout << "error no product" << std::endl;
            return 1;
        }
        const std::string campo = argv[3];
        if (campo == "peso")
            d->peso = std::stod(argv[4]);
        else
            d->descripcion2 = QString::fromLocal8Bit(argv[4]);
        datos.Graba(*d);
        datos.Aplica();
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
    std::cout << "ok" << std::endl;
    return 0;
}

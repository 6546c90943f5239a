// Another station holding one row of a store table in edit mode:
//   visitantes_estacion <store folder> <table> <key> [<second key field>]
// It prints "BLOQUEADO" once it holds the row and gives it back when its input ends.
#include <iostream>
#include <string>

#include "tabledb/TableDb.h"

using namespace sa::tabledb;

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    try {
        Session s(QStringLiteral("Estacion"));
        Database bd(s, QString::fromLocal8Bit(argv[1]));
        Table t(bd, QString::fromLocal8Bit(argv[2]));
        t.open();
        QVariantList clave{QString::fromLocal8Bit(argv[3])};
        if (argc > 4)
            clave << QString::fromLocal8Bit(argv[4]);
        if (!t.findKey(clave))
            return 3;
        t.edit();
        std::cout << "BLOQUEADO" << std::endl;
        std::string linea;
        while (std::getline(std::cin, linea)) {
        }
        t.cancel();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}

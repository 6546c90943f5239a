// webstore: the command-line tool of the simulated web store (see Comando.h).

#include "webstore/Comando.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList argumentos = app.arguments();
    argumentos.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    return sa::webstoretool::ejecuta(argumentos, out, err, &in);
}

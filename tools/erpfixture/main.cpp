// erpfixture: the command-line tool of the ERP fixture (see ErpCommand.h).

#include "erpfixture/ErpCommand.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    return sa::erpfixture::runCommand(argumentos, std::cout, std::cerr);
}

// SuiteLauncher (stand-in): see suitestandins/SuiteStandIn.h.
#include "suitestandins/SuiteStandIn.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return sa::standin::suiteLauncher(QCoreApplication::arguments().mid(1));
}

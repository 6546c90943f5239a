// One step of a web order's road, in a process of its own, which a test kills at a
// chosen point:
//   websync_camino_paso ROOT recibe|postea|sincroniza|publica ORDER [POINT]
// ROOT is the test installation (Camino.h). The transmissions call the transmission
// library's exports as WebSync does, linked in, so that its named writes can be
// stopped at ("recepcion:tienda", "envio:web", ...); the posting stops at "erp" (right
// after the ERP write), ErpSync's worker at "despues" (after its writes, before the
// process ends), and every step at "antes" (before it writes anything). At the point
// the program prints "PUNTO" and waits until its input ends (the test kills it first).
// A step that ends prints "FIN <result>" (0 is success).
// With SA_CORTE_CARPETA set (the store's folder), ErpSync's worker counts its writes
// into the files below it and prints "ESCRITURAS <n>" before "FIN"; with
// SA_CORTE_ANTES=n as well it stops right before the n-th of them (WriteCutter.h).
#include "Camino.h"
#include "WriteCutter.h"

#include "websynclib/Transmision.h"
#include "websynclib/WebSyncApi.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

std::string g_punto;

void detente(const char* punto) {
    if (g_punto != punto)
        return;
    std::cout << "PUNTO" << std::endl;
    std::string linea;
    while (std::getline(std::cin, linea)) {
    }
    ::_exit(0);
}

char* texto(const std::string& valor) {
    char* r = static_cast<char*>(std::malloc(valor.size() + 1));
    std::memcpy(r, valor.c_str(), valor.size() + 1);
    return r;
}

// A block of the library: released with free, as the library allocates it.
struct BloqueLib {
    char* p = nullptr;
    explicit BloqueLib(const std::string& v) : p(texto(v)) {}
    ~BloqueLib() { std::free(p); }
    BloqueLib(const BloqueLib&) = delete;
    BloqueLib& operator=(const BloqueLib&) = delete;
    void pon(const std::string& v) {
        std::free(p);
        p = texto(v);
    }
};

int transmite(const camino::Instalacion& i, bool recibe) {
    const std::string web = i.web().string();
    const std::string tienda = i.tienda().string();
    const std::string base = i.bin().string() + "/";
    if (recibe) {
        BloqueLib b("HandleDlgProgreso=0\r\n");
        const int r = RecibePaqueteDll(camino::kAfiliado, camino::kContrasena, web.c_str(), "11001",
                                       tienda.c_str(), base.c_str(), &b.p);
        if (r != WS_OK)
            std::cerr << "recibe: " << (b.p ? b.p : "") << std::endl;
        return r;
    }
    BloqueLib b("");
    int r = ArmarPaqueteDll(tienda.c_str(), base.c_str(), &b.p);
    if (r != WS_OK) {
        std::cerr << "arma: " << (b.p ? b.p : "") << std::endl;
        return r;
    }
    b.pon("dir_local=" + tienda + "\r\n");
    r = TransmitirPaqueteDll(camino::kAfiliado, camino::kContrasena, web.c_str(), "11001",
                             base.c_str(), &b.p);
    if (r < 0) {
        std::cerr << "transmite: " << (b.p ? b.p : "") << std::endl;
        return r;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5)
        return 2;
    const camino::Instalacion i{argv[1]};
    const std::string paso = argv[2];
    const QString pedido = QString::fromUtf8(argv[3]);
    g_punto = argc == 5 ? argv[4] : "";
    try {
        sa::websynclib::setPuntoDeEscritura(&detente);
        detente("antes");
        int r = -2;
        if (paso == "recibe" || paso == "publica") {
            r = transmite(i, paso == "recibe");
        } else if (paso == "postea") {
            r = camino::postea(
                i, pedido, [] { detente("erp"); }, [] { detente("despues"); });
        } else if (paso == "sincroniza") {
            const char* carpeta = std::getenv("SA_CORTE_CARPETA");
            if (carpeta != nullptr) {
                erptest::countOnlyBelow(carpeta);
                if (const char* n = std::getenv("SA_CORTE_ANTES"))
                    erptest::dieBeforeWrites(std::atol(n));
            }
            const long antes = erptest::writesMade();
            r = camino::sincroniza(i);
            if (carpeta != nullptr)
                std::cout << "ESCRITURAS " << erptest::writesMade() - antes << std::endl;
            detente("despues");
        }
        std::cout << "FIN " << r << std::endl;
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

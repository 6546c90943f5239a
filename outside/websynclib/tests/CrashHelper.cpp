// Another station's transmission that stops dead at one named write, as a station
// losing power would: started by the tests, it ends with exit code 77 at that point.
//
//   websync_crash_helper POINT recibe|envia SERVER STORE_FOLDER

#include "websynclib/Transmision.h"
#include "websynclib/WebSyncApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const char* g_point = nullptr;

void stopAt(const char* point) {
    if (std::strcmp(point, g_point) == 0)
        _exit(77);
}

char* text(const std::string& value) {
    char* out = static_cast<char*>(std::malloc(value.size() + 1));
    std::memcpy(out, value.c_str(), value.size() + 1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    g_point = argv[1];
    sa::websynclib::setPuntoDeEscritura(&stopAt);
    const std::string operation = argv[2];
    const char* server = argv[3];
    const std::string store = argv[4];
    char* block = nullptr;
    int result = 0;
    if (operation == "recibe") {
        block = text("HandleDlgProgreso=0\r\n");
        result =
            RecibePaqueteDll("tienda1", "clave123", server, "11001", store.c_str(), "", &block);
    } else if (operation == "envia") {
        block = text("");
        result = ArmarPaqueteDll(store.c_str(), "", &block);
        std::free(block);
        block = text("dir_local=" + store + "\r\n");
        if (result == WS_OK)
            result = TransmitirPaqueteDll("tienda1", "clave123", server, "11001", "", &block);
    }
    std::fprintf(stderr, "did not stop: %d %s\n", result, block ? block : "");
    std::free(block);
    return 1;
}

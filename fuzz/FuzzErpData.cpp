// The ERP's record and text files (erpfiles/ZubDat.h) as the ERP libraries open them:
// a data file described by its entry of the ERP's file dictionary, whose record length
// and field layout the reader takes from the ERP program's resources.
//
// The input: an int16 n (little-endian) and n bytes of one dictionary entry as the
// dictionary resource holds it (its name, record length, index marker, kind,
// description, key expression and five resource numbers); an int16 m and m bytes of a
// field-layout resource; the rest is the data file. The harness writes an ERP program
// (a PE image) whose dictionary is that one entry and whose resource kCampos is the
// layout, loads the dictionary as the ERP libraries do, and opens the data file under
// the entry's name (a name that is not a plain one is replaced) with the entry's
// record length: every record it claims is read, one by one and in one transfer, then
// the file is read as a text file line by line. The seeds are files of the ERP fixture's
// company, their entries naming kCampos for their layout.
#include "FuzzSupport.h"

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubHost.h"
#include "error/Error.h"
#include "pewriter/PeWriter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The resource number the harness gives the input's field layout.
constexpr short kCampos = 100;

int silencio(ZubHostRequest*, void*) {
    return 1;
}

// A part of the input led by its int16 length; empty when cut short.
std::string_view parte(std::string_view& in) {
    if (in.size() < 2) {
        in = {};
        return {};
    }
    const std::size_t n = static_cast<unsigned char>(in[0]) |
                          (static_cast<std::size_t>(static_cast<unsigned char>(in[1])) << 8);
    in.remove_prefix(2);
    const std::string_view p = in.substr(0, n);
    in.remove_prefix(p.size());
    return p;
}

// The entry's name as a file name of the scratch folder, when it is a plain one.
std::string nombreDeArchivo(const char* nombre) {
    const std::size_t n = ::strnlen(nombre, sizeof DescArch::nombre);
    if (n == 0)
        return "DATOS";
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(nombre[i]);
        if (!(std::isalnum(c) || c == '_' || c == '-'))
            return "DATOS";
    }
    return std::string(nombre, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool preparado = [] {
        ZubSetHostCallback(silencio, nullptr);
        const std::string programa = sa::fuzz::scratch().string() + "/";
        if (programa.size() >= sizeof BaseLib::SubdirExe)
            std::abort();  // a TMPDIR too long for the ERP's program folder
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", programa.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "%s", "ErpWin.");
        return true;
    }();
    (void)preparado;
    std::string_view in = sa::fuzz::bytesOf(data, size);
    const std::string_view entrada = parte(in);
    const std::string_view campos = parte(in);
    const std::string_view archivo = in;

    sa::pewriter::PeWriter programa;
    programa.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO,
                 std::string("\x01\x00", 2) + std::string(entrada));
    programa.add(sa::pe::ResourceType::RcData, kCampos, std::string(campos));
    programa.write(sa::fuzz::scratch() / "ErpWin.exe");
    // The dictionary holds the one entry, or it does not load.
    if (!BaseLib::LoadFileDescription(ZUB_DICCIONARIO))
        return 0;
    const DescArch& e = BaseLib::arch_sys[0];
    const short longitud = e.longitud;
    const auto file = sa::fuzz::writeScratch(nombreDeArchivo(e.nombre) + ".D01", archivo);
    try {
        ZubDat datos(file.c_str(), longitud);
        for (short i = 0; i < datos.GetNumCampos(); ++i)
            (void)std::strlen(datos.GetCampos()[i].nombre);
        if (datos.Abre() == 0) {
            const std::size_t bytes = static_cast<std::size_t>(longitud > 0 ? longitud : 0);
            std::vector<char> registro(bytes * 4 + 1);
            for (unsigned n = 1; n < 64; ++n)
                if (datos.Lee(n, registro.data(), 1, 0) != 0)
                    break;
            (void)datos.LeeSeguidos(1, registro.data(), 4);
        }
    } catch (const sa::Error&) {
    }
    try {
        ZubDatTxt texto(file.c_str(), 255);
        if (texto.Abre() == 0) {
            std::vector<char> linea(256);
            for (int i = 0; i < 4096 && texto.Lee(0, linea.data(), 1, 0) == 0; ++i) {
            }
        }
    } catch (const sa::Error&) {
    }
    BaseLib::UnLoadFileDescription();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return 0;
}

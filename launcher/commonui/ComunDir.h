#pragma once
// The suite's common-files folder: where the machine's settings say it is, whether it
// can be reached, and the paths of the suite's common items inside it.
//
// The folder is the text value `TOLVANEComunDir` of the machine key
// "SOFTWARE\TOLVANE"; this module only reads it. The value is normalised to "/" when
// read ("\\srv\datos\" becomes "//srv/datos/") and loses one trailing separator. A
// local folder counts as found when it exists; a network folder (two leading
// separators) only through the fixed mapping of shares to local folders kept by the
// network directory chooser (components/Lstdir.h): its share must be mapped and the
// mapped folder must exist. The paths given back for a found folder are the ones this
// machine can open, so a network folder comes back as its mapped local folder.
//
// The suite's libraries and programs in that folder have this system's names:
// "Roster/libRoster.so", "Asistente/libHelpdeskKit.so", "Extensiones/libPictaux.so",
// "SUITE-LAUNCHER/SuiteLauncher". Every item name is resolved without regard to case.
#include <QString>

#include <cstdint>

namespace sa::commonui {

// The lookup's item codes.
enum ItemCode : std::int32_t {
    kItemDirectorio = 0,
    kItemRoster = 10,
    kItemAsistente = 20,
    kItemIconos = 30,
    kItemCentroAsistencia = 40,
    kItemRosterPerfiles = 50,
    kItemEnInternet = 60,
    kItemPlugins = 70,
    kItemInformacion = 80,
};

// The lookup's result codes. kRutaLarga is ours: the path does not fit the caller's
// buffer of kLargoBuffer characters, and nothing but an empty text was copied.
enum ResultCode : std::int32_t {
    kEncontrado = 0,
    kSinDirectorio = 1,
    kDirectorioNoEncontrado = 2,
    kSinBuffer = 3,
    kSinItem = 4,
    kRutaLarga = 5,
};

// The room every caller of the exported lookup gives, the terminating zero included.
constexpr std::size_t kLargoBuffer = 262;

inline constexpr const char* kNoExisteComun = "No existe directorio de archivo comunes";
inline constexpr const char* kNoExisteLog = "No existe directorio de archivos log";
inline constexpr const char* kClaveComun = "SOFTWARE\\TOLVANE";
inline constexpr const char* kValorComun = "TOLVANEComunDir";
// The assistant library and its log folder, relative to the common-files folder.
inline constexpr const char* kAsistente = "Asistente/libHelpdeskKit.so";
inline constexpr const char* kLogAsistente = "Asistente/Log";

struct Busqueda {
    std::int32_t resultado = kSinDirectorio;
    QString ruta;  // the item path, or the recorded folder, or the message
};

// The recorded folder as _ObtenComunDir gives it: without its trailing separator,
// not tested on disk; kNoExisteComun when nothing (or an empty text) is recorded.
QString ObtenComunDir();
// The assistant's log folder, or kNoExisteLog when none is recorded or it is missing.
QString ObtenLogDir();
// The lookup (ObtenDirComunRegistro without the buffer): the folder found and
// verified, the item's path appended by code, and the result code 0, 1, 2 or 4.
Busqueda ObtenDirComun(std::int32_t codigo);
// The lookup into a caller's buffer of kLargoBuffer characters (UTF-8): 3 for a null
// buffer, kRutaLarga when the text does not fit, else the lookup's result.
std::int32_t ObtenDirComunRegistro(char* buffer, std::int32_t codigo);
// Whether a network path reaches an existing folder through a mapped share.
bool BuscaUnidadRed(const QString& ruta);
// The local folder a path stands for: a network path through its mapped share,
// anything else as it is; empty for a network path on a share without a mapping.
QString carpetaLocal(const QString& ruta);
// The item path relative to the folder ("" for code 0 and unknown codes).
QString rutaItem(std::int32_t codigo);

}  // namespace sa::commonui

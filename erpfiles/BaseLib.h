#pragma once
// The ERP's file dictionary and the per-company file settings.
//
// The ERP program (ErpWin.exe, a PE image read as data) describes every file of a
// company in its dictionary, data resource 32235: per file its name, its length (the
// record length of a data file, the key length of an index), whether it is an index
// on another file (and whether that index accepts duplicate keys), its driver kind,
// a description, a key expression and five ids of further resources. BaseLib loads it
// into `arch_sys` (file number = position, from 0), overlays the company's settings
// file (a folder, driver kind, disk name and description per data file), names the
// files on disk and starts and ends the database engine (platform/bde).
//
// Resource layout, little-endian, texts Windows-1252 and 0-terminated: int16 count;
// per file the name (at most 39 characters), int16 length, int16 whose low byte is the
// index-of marker (0 data file, else an index on file |marker|, duplicates allowed
// when above 0), int16 whose low byte is the kind, the description, the key expression
// and five int16 resource ids. A resource cut short or a name too long for its field
// is refused whole: the dictionary stays as it was.
//
// The settings file "<SubdirExe><ArchIni up to its first point>.<company as %02d>" is
// an INI file in Windows-1252, one section per data file: "ruta" (its own folder),
// "tipo" (driver kind text), "nombre" (disk name), "descripción". Paths here use "/"
// (a stored "\" is read as "/") and are UTF-8; names, descriptions and key
// expressions of the dictionary stay Windows-1252. A data file of company 1 named CLIE
// has the disk name CLIEee and lives on disk as CLIE.D01, its index CLIE1 as CLIE1.X01.
//
// Fixed-width fields keep their widths: a folder of the settings file must fit the
// 80-byte holder with its "/" and terminator, or LoadConfig fails; a disk name built
// by DameNomArch or DameNombreCompleto must fit ZUB_MAX_PATH, or the text is empty.
// Single-threaded, as the whole ERP stack.

#include <cstdint>
#include <string>

#include "erpfiles/ErpFilesApi.h"
#include "erpfiles/ZubUtil.h"

namespace sa::bde {
struct Database;
}

// Room for a file path built from the dictionary.
inline constexpr int ZUB_MAX_PATH = 260;
// The dictionary resource of the ERP program, and the ERP's three-letter system name.
inline constexpr short ZUB_DICCIONARIO = 32235;
inline constexpr const char* ZUB_SISTEMA_ERP = "Var";

// Driver kinds.
inline constexpr unsigned char ZUB_DRV_TOLVANE = 0;
inline constexpr unsigned char ZUB_DRV_NO_CONFIG = 1;  // never configured by the settings
inline constexpr unsigned char ZUB_DRV_PARADOX = 3;
inline constexpr unsigned char ZUB_DRV_DBASE = 4;
inline constexpr unsigned char ZUB_DRV_INTRBASE = 5;
inline constexpr unsigned char ZUB_DRV_ORACLE = 6;
inline constexpr unsigned char ZUB_DRV_MSSQL = 7;
inline constexpr unsigned char ZUB_DRV_SYBASE = 8;
inline constexpr unsigned char ZUB_DRV_DB2 = 9;
inline constexpr unsigned char ZUB_DRV_INFORMIX = 10;
inline constexpr unsigned char ZUB_DRV_PROGRESS = 12;
inline constexpr unsigned char ZUB_DRV_OTRO = 13;

// One file of the dictionary.
struct ERPFILES_API DescArch {
    char nombre[40];          // the name as in the resource (Windows-1252)
    char** dir;               // &BaseLib::subdir, or a private holder of the settings' folder
    char* nomDisco;           // the name on disk (UTF-8), "ee" marking the company number
    unsigned char nomConfig;  // 1 when the disk name came from the settings
    short longitud;           // record length of a data file, key length of an index
    signed char indiceDe;     // 0 data file; else an index on file |indiceDe|
    unsigned char tipo;       // driver kind
    int num1;                 // not used by this layer
    int num2;
    unsigned char descCambiada;  // 1 when the settings gave the description
    char* descripcion;           // Windows-1252
    char* llave;                 // key expression: field names separated by TAB
    short recursos[5];           // further resources (the first: the field descriptions)
};

class ERPFILES_API BaseLib {
public:
    BaseLib() = default;
    virtual ~BaseLib();

    static char ArchIni[260];
    static char SubdirExe[80];
    static char* subdir;
    static char* dllArchSys;
    static short TotArchs;
    static DescArch* arch_sys;
    static short num_emp;
    static short EmpDat;
    static short UsrDat;
    static short num_usr;
    static char* nameUsr;
    static char* passUsr;
    static char NomSistema[60];
    static char nomSistema[4];
    static char* blancos;
    static char* nulos;
    static fech fchoy;
    static bool BDECargado;
    static short* Pstpos;
    static double redo_no;
    static char PreSist[12];
    static bool EjecutaZUB;

    static bool LoadFileDescription(short id);
    static void UnLoadFileDescription();
    static bool LoadConfig();
    static bool GuardaConfig();
    // The value (Windows-1252, at most 160 characters) into value, which holds 161
    // bytes; its length. Empty when missing.
    static int GetValEtiq(const char* file, const char* section, const char* key, char* value);
    static short DameTipoArchInt(char* text);
    static char* DameTipoArchStr(short n);
    static const char* DameExtArch(unsigned short n);
    // out holds ZUB_MAX_PATH bytes.
    static void DameNomArch(char* out, unsigned short n);
    static void DameNombreCompleto(char* out, const char* directory, unsigned short n);
    static bool LoadFilePosition(short id);
    static void InicializaBDE();
    static void DescargaBDE();
    static void CargaInfoSistema();
    static char* GetSubdir();
    static bool EjecucionZUB();

    // The settings file of the company and the module that holds the dictionary.
    static std::string NombreConfig();
    static std::string NombreModulo();
};

// One open database of the engine.
class ERPFILES_API ZubInfDataBase {
public:
    explicit ZubInfDataBase(const char* name);
    ~ZubInfDataBase();
    ZubInfDataBase(const ZubInfDataBase&) = delete;
    ZubInfDataBase& operator=(const ZubInfDataBase&) = delete;
    bool operator==(const ZubInfDataBase& other) const;

    char* nombre;
    sa::bde::Database* hDb = nullptr;
    char* tipo = nullptr;
};

ERPFILES_API char* DameDrvsBDE();
ERPFILES_API char* DameAliasBDE();
ERPFILES_API bool IsValidPath(const char* path, const char* typeName);
ERPFILES_API void FechaZubToFechaBDE(unsigned char* value, const fech* date, short kind,
                                     unsigned char withTime);
ERPFILES_API void FechaBDEToFechaZub(fech* date, unsigned char* value, short kind,
                                     unsigned char withTime);
// out holds 40 bytes.
ERPFILES_API void FormateaFecha(const fech* date, char* out, short kind);
// The table's number held as a double (dBASE and Oracle up to 6 digits) or as the four
// bytes of a 32-bit integer.
ERPFILES_API void FormateaNumero(double* value, std::uint32_t& number, short digits, short kind,
                                 short direction);
ERPFILES_API void ModificaSesion(short kind, sa::bde::Database* database);

// The database login through the host callback: on OK the user name and password
// (Windows-1252, 80-byte buffers) are replaced by the entered ones and 1 is returned.
extern "C" ERPFILES_API int Login(const char* databaseName, char* user, char* password);

#pragma once
// Number, text and date helpers of the ERP's fixed-width records.
//
// ERP records hold space-padded Windows-1252 texts, numbers stored by a type code and
// dates as three bytes (`fech`: day, month, year - 1900). These plain functions read,
// write and convert them the way every ERP library expects. Texts handed out as
// `char*` are new copies that the receiver frees with ZubFarFree; month names are
// constant texts in Windows-1252 ("A\xF1o").
//
// Day numbers count from 1 January 1930 (day 1) and are 32-bit: the ERP once kept
// them in 16 bits, which ran out on 17 September 2019; every date a `fech` can hold
// (up to the year byte 255, the year 2155) has its day number here. A year is a leap
// year when its year byte is divisible by 4, as the ERP's files count them.
//
// Process-wide settings (single-threaded use, like the whole ERP stack): the decimals
// of u_numtoa, the current drive number, and the array and comparison of u_quick.

#include "erpfiles/ErpFilesApi.h"

#pragma pack(push, 1)
// The ERP's date: day 1-31, month 1-12 (13 = the adjustment period and 99 = the annual
// period where periods are meant), year - 1900.
struct fech {
    unsigned char dia;
    unsigned char mes;
    unsigned char anio;
};
// Date and time as GetFechaYHora lays it out.
struct StFechaHora {
    unsigned char dia;
    unsigned char mes;
    unsigned char anio;
    unsigned char minuto;
    unsigned char hora;
    unsigned char centesimas;
    unsigned char segundo;
};
#pragma pack(pop)
static_assert(sizeof(fech) == 3 && sizeof(StFechaHora) == 7);

// Number type codes of u_numtod and the routines below.
inline constexpr short ZUB_NUM_INT16 = 0;
inline constexpr short ZUB_NUM_INT8 = 1;
inline constexpr short ZUB_NUM_INT32 = 2;
inline constexpr short ZUB_NUM_DOUBLE = 3;
inline constexpr short ZUB_NUM_FLOAT = 4;
inline constexpr short ZUB_NUM_INT16_B = 8;
inline constexpr short ZUB_NUM_INT32_B = 9;

// Room that u_numtoa needs (24 characters and the terminator), and u_forfe.
inline constexpr int ZUB_NUMTOA_SIZE = 25;
inline constexpr int ZUB_FORFE_SIZE = 10;

// ---- Texts --------------------------------------------------------------------------
ERPFILES_API int u_blancos(char* text, int n);
ERPFILES_API int u_bcos_der(char* text);
ERPFILES_API void u_bcos_izq(char* text);
ERPFILES_API bool EsBlancos(const char* data, short n);
ERPFILES_API bool EsNulos(const char* data, short n);
ERPFILES_API char* ZubStrDup(const char* text);
ERPFILES_API void ZubFarFree(char*& text);
ERPFILES_API void ZubFreeNull(char*& text);
// Spanish letters between Windows-1252 and the DOS code page 850 (the pair table).
ERPFILES_API void ZubAnsiToOem(char* text);
ERPFILES_API void ZubOemToAnsi(char* text);
// 16-bit texts: byte length, and the low bytes copied out with the terminator.
ERPFILES_API short strlenU(const char* wide);
ERPFILES_API short strtransU(const char* wide, char* out);

// ---- Numbers ------------------------------------------------------------------------
ERPFILES_API long double u_numtod(short type, void* value);
ERPFILES_API int u_dtonum(short type, double x, void* value);
ERPFILES_API int u_atonum(short type, const char* text, void* value, short n);
ERPFILES_API int u_valnum(const char* text, void* value, short type);
// Writes at most 24 characters and a terminator (ZUB_NUMTOA_SIZE bytes).
ERPFILES_API char* u_numtoa(short type, const void* value, char* out);
ERPFILES_API int u_redo(short e, short type, void* value);
// out needs the mask's length plus one byte.
ERPFILES_API char* u_picmasc(const char* mask, short type, void* value, char* out);
ERPFILES_API void CambiaDecimalesFCVT(int n);

// ---- Dates and periods --------------------------------------------------------------
ERPFILES_API int u_fecha_dia(fech d);
// The date of day number n; 0 (date unchanged) for a negative n or a date past the
// year byte 255; else 1.
ERPFILES_API int u_dia_fecha(int n, fech* d);
ERPFILES_API void u_addfe(short days, fech* d);
ERPFILES_API int u_comfe(fech a, fech b);
// "%2d/%3s/%02d" into out (ZUB_FORFE_SIZE bytes).
ERPFILES_API char* u_forfe(char* out, const fech* d);
ERPFILES_API void GetFechaYHora(StFechaHora& out);
// Day 1-31, month 1-12, year 1929 or later (the day is not checked against the month).
ERPFILES_API bool FechaValida(const fech* date);
ERPFILES_API short _DaUltimoDiaDelMes(const fech* d);
ERPFILES_API bool _FecIguales(fech a, fech b);
ERPFILES_API fech _SumMesFec(fech d, short months, unsigned char keepLastDay);
ERPFILES_API short _FunValidaPeriodo(const char* text, fech* out);
ERPFILES_API short FunValidaPeriodoQem(const char* text, fech* out);
// "%3s/%02d" into out (7 bytes).
ERPFILES_API char* _FunFormatPeriodo(char* out, const fech* d);
ERPFILES_API char* FunFormatPeriodoQem(char* out, const fech* d);
ERPFILES_API short _FunCompPeriodo(fech a, fech b);
ERPFILES_API short _FunPeriodoxFecha(fech d);
ERPFILES_API short _FunCompPeriod2(fech a, fech b);
ERPFILES_API short GetUDiaPorMes(short m);
ERPFILES_API short GetUDiaAccMes(short m);
// language 'E' Spanish, any other English; form 1 short, any other long.
ERPFILES_API const char* GetUNombreMes(short index, short form, char language);

// ---- Files and sorting --------------------------------------------------------------
// A directory scan block. The name is the file's name (UTF-8), the attributes 0x20
// (archive) for files and 0x10 for folders, time and date in the DOS packed form.
// The scan keeps its folder, pattern and place in the block itself, so an abandoned
// scan holds nothing.
struct ffblk {
    char ff_dir[4096];     // the folder being scanned
    char ff_pattern[256];  // the name pattern
    int ff_index;          // matches handed out so far
    char ff_attrib;
    unsigned short ff_ftime;
    unsigned short ff_fdate;
    long ff_fsize;
    char ff_name[256];
};

// True when a file matches path; the last part may hold the wildcards * and ?, which
// match without regard to case as on Windows.
ERPFILES_API bool u_existe_prog(const char* path);
ERPFILES_API int u_dir(const char* pattern, ffblk* block);
ERPFILES_API int u_dirsig(ffblk* block);
ERPFILES_API long u_espdk(unsigned char drive);
ERPFILES_API int u_unidsk(const char* path);
ERPFILES_API void SetUnid(unsigned char drive);
ERPFILES_API unsigned char GetUnid();
// The comparison gets two elements of the array (the char* values themselves).
ERPFILES_API void u_quick(int first, int last);
ERPFILES_API void SetLista(char** list);
ERPFILES_API char** GetLista();
ERPFILES_API void SetUQComp(short (*compare)(void*, void*));

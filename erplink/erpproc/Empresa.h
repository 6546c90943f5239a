#pragma once
// Inside ErpProc: the open company's files and records as the procedures reach them.

#include <cstddef>
#include <string>
#include <vector>

class ZubFil;
class VaroCpto;

namespace sa::erpproc {

// Dictionary numbers of the files ErpProc uses.
inline constexpr short kIdxClientes = 0;
inline constexpr short kIdxProveedores = 1;
inline constexpr short kIdxCxc = 3;
inline constexpr short kIdxCxp = 4;
inline constexpr short kIdxProductos = 5;
inline constexpr short kIdxAlmacenProducto = 10;
inline constexpr short kIdxVentasCuenta = 16;
inline constexpr short kIdxComprasCuenta = 17;
inline constexpr short kClientes = 22;
inline constexpr short kProveedores = 23;
inline constexpr short kVentas = 24;
inline constexpr short kCxc = 25;
inline constexpr short kCxp = 26;
inline constexpr short kProductos = 27;
inline constexpr short kCompras = 29;
inline constexpr short kExistencias = 31;

// Company parameter bytes.
inline constexpr int kParmCxcDocto = 26;
inline constexpr int kParmCxpDocto = 27;
inline constexpr int kParmMultiAlmacen = 34;

// Room of a search key: more than any index's key, zero-filled after the key so that
// an index never compares bytes the caller did not give.
inline constexpr std::size_t kLlave = 64;

// File n of the open company's list; null when there is no list or no such object.
ZubFil* archivo(short n);
// The receivable index: file 3 when receivables are kept by document, else the
// alternative index of ErpBase.
ZubFil* indiceCxc();
// True when the company keeps the accounts of the kind by document.
bool porDocumento(bool receivables);
// The concept list of the kind, loaded when it is still empty; null when there is none
// or it cannot be loaded.
VaroCpto* conceptos(bool receivables);
// True when the concept is a charge ('C') in the list.
bool esCargo(VaroCpto* list, char code);

// Reads record n of file into a buffer of at least `minimum` bytes (zero-filled past
// the file's record length). False when the read fails.
bool lee(ZubFil* file, unsigned record, std::vector<char>& buffer, std::size_t minimum);

// The key of the index's current entry (the shared current-entry buffer).
const char* entradaActual();

// Copies text into key (kLlave bytes, zero-filled) up to width characters or its first
// zero byte.
void llave(char* key, const char* text, std::size_t width);

// The first entry whose key begins with the first `length` bytes of key: the index's
// partial search, or, on the ERP's own index files (whose partial search is an exact
// one), the entry a search for the key stops on. *record is its record number.
bool buscaPrimera(ZubFil* index, const char* key, std::size_t length, short fields,
                  unsigned* record);

}  // namespace sa::erpproc

#pragma once
// EsquemasZonas: the zone schemes of the zone-scheme wizard, without widgets: the
// predefined schemes of ESQUEMAS.INI, and defining or renaming the store's scheme.
//
// ESQUEMAS.INI: [ZONASCLASIFICACION] Esquemas = n; [ESQUEMAk] Nombre, Niveles (kept in
// 0..3), Nivel1..Nivel3; [ESQUEMAk_N1] code = name; [ESQUEMAk_N2] and [ESQUEMAk_N3]
// code = three characters holding the parent's code, then the name (characters 4 to
// 53). Codes are taken in text order and parent codes compared as whole numbers; an
// entry whose parent code is no number is skipped. A level-1 zone without sub-zones
// gets "Otro" below it, and so does a level-2 zone in a three-level scheme.
//
// Defining is one transaction on the store database: the shipment types go except
// the fixed shipment "EFIJO", then the definition and every zone, each logged '-';
// then the new definition, the root "ZONAS" and the predefined zones, each logged
// '+'. The store's NUM_NIVELES (kept in 1..3) is written after it.

#include <QString>

#include <memory>
#include <vector>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

struct NodoEsquema {
    QString nombre;
    std::vector<NodoEsquema> hijos;
};

struct EsquemaPredefinido {
    QString nombre;
    int niveles = 0;  // 0..3
    QString nombres[3];
    std::vector<NodoEsquema> zonas;  // the level-1 zones
};

// The predefined schemes of the file, in file order (none when it is missing).
std::vector<EsquemaPredefinido> LeeEsquemas(const QString& archivo);

class EsquemasZonas {
public:
    EsquemasZonas(tabledb::Database& tienda, tabledb::Database& registro, int numTienda);
    ~EsquemasZonas();
    EsquemasZonas(const EsquemasZonas&) = delete;
    EsquemasZonas& operator=(const EsquemasZonas&) = delete;

    // Define mode: a new scheme of `niveles` levels named `nombres` with the zones
    // `zonas` (empty for "Personalizado").
    void Define(int niveles, const QString (&nombres)[3], const std::vector<NodoEsquema>& zonas);
    // Rename mode: only the three level names of the definition.
    void Renombra(const QString (&nombres)[3]);

private:
    tabledb::Database& m_tienda;
    tabledb::Database& m_registro;
    int m_numTienda;
};

}  // namespace sa::storeadmin

#pragma once
// VendedoresData: what the sellers frame reads of the open store's sellers
// (VENDEDORES), the import of the ERP's sellers, and the mail texts, without widgets.
//
// The import reads the ERP's sellers file (entity 6) through a FuenteVendedores (the
// ERP interface object in the program; a stand-in in tests) and appends each seller
// the store lacks with the seller mapper (mapeo/Varo25.h: deleted sellers skipped);
// existing sellers are never updated. The
// whole-table change log of sellers is marked once after the last seller read, and
// also when a read fails part-way and some sellers were already added, so that those
// reach the web store. An ERP failure is shown as the ERP's own text; "No existen
// registros en el catálogo de vendedores." says only that the file holds none.
//
// The import is offered only for an ERP of version 3.0 or later that is not run as
// 2.5 (STOREADMIN.Ini [TOLVANE_VARO] BUFFERVARO25 false and VERSIONREAL >= 30).

#include <QString>

#include <memory>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

class TInterfaz;

struct FilaVendedor {
    QString clave;  // CVE_VEND
    QString nombre;
    QString correo;  // CORREO
};

// The cursor of the ERP's sellers file as the import uses it.
class FuenteVendedores {
public:
    virtual ~FuenteVendedores() = default;
    // Closes any open cursor, selects the sellers file and opens it: true when it has
    // records.
    virtual bool Abre() = 0;
    virtual const char* Registro() = 0;
    virtual bool Siguiente() = 0;
    virtual void Cierra() = 0;
};

// The ERP interface object's cursor.
class FuenteInterfaz : public FuenteVendedores {
public:
    explicit FuenteInterfaz(TInterfaz& erp) : m_erp(erp) {}
    bool Abre() override;
    const char* Registro() override;
    bool Siguiente() override;
    void Cierra() override;

private:
    TInterfaz& m_erp;
};

// Whether the import is offered, by the settings of `carpetaPrograma`.
bool ImportacionPermitida(const QString& carpetaPrograma);

class VendedoresData {
public:
    VendedoresData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                   QString carpetaPrograma);
    ~VendedoresData();
    VendedoresData(const VendedoresData&) = delete;
    VendedoresData& operator=(const VendedoresData&) = delete;

    sa::tabledb::Database& Tienda() { return m_tienda; }
    int NumTienda() const { return m_numTienda; }
    const QString& CarpetaPrograma() const { return m_carpetaPrograma; }

    std::vector<FilaVendedor> Lista();

    // "Importar": connects to the store's ERP company and imports; boxes shown.
    // Answers how many sellers were added.
    int Importa();
    // The import over a given cursor.
    int Importa(FuenteVendedores& fuente);

    QString CorreoTienda();
    QString CuerpoCorreo();

private:
    sa::tabledb::Table& tabla(const char* nombre);

    sa::tabledb::Database& m_registro;
    sa::tabledb::Database& m_tienda;
    int m_numTienda;
    QString m_carpetaPrograma;
    std::vector<std::pair<QString, std::unique_ptr<sa::tabledb::Table>>> m_tablas;
};

namespace vendedores {
inline constexpr const char* kSinRegistros = "No existen registros en el catálogo de vendedores.";
inline constexpr const char* kRegistroBloqueado =
    "No se pudo abrir el registro del vendedor debido a que\n\rse encuentra bloqueado por otro "
    "usuario en la red.";
}  // namespace vendedores

}  // namespace sa::storeadmin

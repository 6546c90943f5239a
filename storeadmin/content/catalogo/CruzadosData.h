#pragma once
// CruzadosData: the cross-selling of the product detail window, held as pending
// changes until the window applies them. The groups ("agrupaciones", SUBCATEGORIAS)
// are shared by every product of the store; a product offers, under a group, other
// products placed in a category (PCRUZADOS: product, group, category, cross-sold
// product) and whole categories (CCRUZADAS: product, group, category).
//
// Layout it keeps. An ordered list of pending changes: new group, renamed group,
// deleted group, added and deleted cross-sold rows. Every read lays that list over
// the stored rows, so the window shows what will be stored. A new group has a
// provisional negative key until it is written: its real key is the one SUBCATEGORIAS
// gives it when Escribe inserts it, inside the caller's transaction, and the rows
// added under it are written with that key (never a number guessed beforehand, which
// another station could take first).
//
// Invariants. A change that undoes a pending one takes it back instead of piling up
// (adding a row whose delete is pending, deleting a row or a group still pending as
// new), so what is written is the net effect. Escribe writes every pending change
// with its change-log entries and throws at the first failure; it never commits: the
// caller wraps it, with the product's own changes, in one transaction and calls
// Aplicado() only after that commit. Until then the list stays as it was, so a
// failed apply can be tried again or discarded.

#include "tabledb/TableDb.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

struct Agrupacion {
    int clave = 0;  // negative: pending as new
    QString descripcion;
};

// A cross-sold row of either kind.
struct Cruce {
    enum Tipo { Producto = 1, Categoria = 2 };
    Tipo tipo = Producto;
    QString producto;   // CVE_PRODUCTO: the product that offers it
    int grupo = 0;      // CVE_SUBCATEGORIA
    int categoria = 0;  // CVE_PCATEGORIA (products) or CVE_CATEGORIA (categories)
    QString cruzado;    // CVE_PCRUZADO (products only)
    bool operator==(const Cruce&) const = default;
};

class CruzadosData {
public:
    explicit CruzadosData(tabledb::Database& tienda);

    // Every group of the store, stored ones in key order, then the new ones.
    std::vector<Agrupacion> Agrupaciones();
    std::optional<Agrupacion> BuscaAgrupacion(int grupo);
    // The cross-sold rows of `producto`, both kinds.
    std::vector<Cruce> Cruces(const QString& producto);
    // True when a product other than `producto` has a row in the group.
    bool UsadaPorOtros(int grupo, const QString& producto);

    // Pending changes. AgregaAgrupacion answers the new group's provisional key.
    int AgregaAgrupacion(const QString& nombre);
    void RenombraAgrupacion(int grupo, const QString& nombre);
    // Only the group's own row; its cross-sold rows go with Elimina.
    void EliminaAgrupacion(int grupo);
    void Agrega(const Cruce& cruce);
    void Elimina(const Cruce& cruce);

    bool HayPendientes() const { return !m_cambios.empty(); }
    void Descarta();

    // Writes the pending changes and their log entries (see the header); answers the
    // real key of each new group by its provisional key.
    std::map<int, int> Escribe(changelog::TdtmBitacora& bitacora);
    // The caller committed what Escribe wrote.
    void Aplicado();

private:
    struct Cambio {
        enum Tipo { AltaGrupo, CambioGrupo, BajaGrupo, AltaCruce, BajaCruce };
        Tipo tipo;
        int grupo = 0;
        QString nombre;
        Cruce cruce;
    };
    std::vector<Cruce> leeCruces(const QString& condicion, const QVariantList& valores);
    void aplicaCambios(std::vector<Cruce>& filas,
                       const std::function<bool(const Cruce&)>& incluye) const;

    tabledb::Database& m_tienda;
    std::vector<Cambio> m_cambios;
    int m_provisional = -1;
};

}  // namespace sa::storeadmin

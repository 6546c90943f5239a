#pragma once
// WebAccessRow: the row of a person with web access (a visitor, a seller) that the
// person's detail window works on, shared by both windows.
//
// The row is read through the window's own cursor of the person's table in
// cached-update mode: edits are posted to the private copy (each post tried as
// AccesoWeb's Reintenta does) and reach the table only through `aplica`, which writes
// them and the change log's entries in one transaction. The copy of the stored fields
// taken when the row was reached (`original`) tells whether the window changed any of
// them. A row another station holds is refused when the row is reached or edited,
// with the window's lock text (sa::UserError). The destructor drops what was not
// applied.

#include "accesoweb/AccesoWeb.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <span>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class WebAccessRow {
public:
    enum class Movimiento { Primero, Anterior, Siguiente, Ultimo };

    // Opens `tabla` of `tienda` and reaches the row whose `campoClave` is `clave`;
    // `campos` are the stored fields the window writes; `bloqueado` the lock text.
    WebAccessRow(sa::tabledb::Database& tienda, const QString& tabla, const char* campoClave,
                 std::span<const char* const> campos, const QString& clave, const char* bloqueado);
    ~WebAccessRow();
    WebAccessRow(const WebAccessRow&) = delete;
    WebAccessRow& operator=(const WebAccessRow&) = delete;

    sa::tabledb::Table& tabla() const { return *m_tabla; }
    const QString& clave() const { return m_clave; }
    // A field of the current row, as the cached copy has it.
    QString campo(const char* nombre) const;
    // The stored fields now, and whether they differ from when the row was reached.
    std::map<QString, QString> copia() const;
    bool cambiada() const { return copia() != m_original; }

    // The web-access check of `quien` against this row's stored access key.
    FallaAcceso fallaAcceso(const DatosAcceso& datos, Persona quien) const;
    // The same check, with the failure's box (a warning for the e-mail, information
    // for the rest).
    FallaAcceso checaAcceso(const DatosAcceso& datos, Persona quien) const;

    // Puts the row in edit mode (lock text when another station holds it).
    void edita();
    // Posts the edit; a failed post cancels it and the error goes on.
    void postea();
    // Writes the cached changes: the change log's table opened by `abre`, then in one
    // transaction the changes and the entries `registra` adds.
    void aplica(const std::function<void(sa::changelog::TdtmBitacora&)>& abre,
                const std::function<void(sa::changelog::TdtmBitacora&)>& registra);
    // After `aplica`: cached updates again, the table read again, back on the row.
    void relee();
    // Drops the edit and the cached changes and goes back to the row.
    void descarta();
    // Moves to another row; false when there is none that way.
    bool mueve(Movimiento m);

private:
    sa::tabledb::Database& m_tienda;
    std::unique_ptr<sa::tabledb::Table> m_tabla;
    const char* m_campoClave;
    std::span<const char* const> m_campos;
    const char* m_bloqueado;
    QString m_clave;
    std::map<QString, QString> m_original;  // the stored fields when the row was reached
};

// Accept / Apply of a detail window: runs `graba`; a failure shows its box (the
// system's text of an sa::UserError, else the lock text, the cause logged under
// `persona` and `clave`) and gives false.
bool GrabaConAviso(const char* persona, const QString& clave, const std::function<bool()>& graba);

}  // namespace sa::storeadmin

#pragma once
// Consecutive keys and the inventory lock, over the store's table CONSECUTIVOS.
//
// CONSECUTIVOS holds one row per table whose numeric keys StoreAdmin gives itself
// (categories, zones, zone definitions, shipment types, ...): TABLA, the table's name
// in upper case without folder or extension, and CONSECUTIVO, the last number given.
// A number is first advanced in the shared row, under the row's lock (the row in
// edit), and only the value this station wrote is a candidate; the candidate is then
// checked against the target table, which may hold it already (rows created
// elsewhere or restored from a backup), and advanced again until it is free. So two
// stations never get the same number, and a number that could not be written is
// never handed out.
//
// The inventory lock is the row "PRODUCTOS" of CONSECUTIVOS held in edit by the
// station that imports the inventory, for as long as the import runs; another
// station is refused with excpProducto.

#include <QString>

#include <memory>
#include <optional>
#include "error/Error.h"

#include <stdexcept>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

inline constexpr const char* kTablaConsecutivos = "CONSECUTIVOS";
inline constexpr const char* kCampoTabla = "TABLA";
inline constexpr const char* kCampoConsecutivo = "CONSECUTIVO";
inline constexpr const char* kRenglonInventario = "PRODUCTOS";
// Attempts to advance the counter before a request gives up with 0.
inline constexpr int kIntentosConsecutivo = 10;

// The inventory lock is held by another station.
class excpProducto : public sa::UserError {
public:
    explicit excpProducto(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

// The row name of a table: its name without folder or extension, in upper case.
QString RenglonDeTabla(const QString& tabla);

// Advances the counter of the current row of an open CONSECUTIVOS cursor by one, under
// the row's lock, and answers the value written; nothing when the row could not be
// put in edit (held by another station through the session's retries) or posted.
std::optional<int> IncrementaConsecutivo(tabledb::Table& consecutivos);

// The next free number for `campo` of the table `tabla` (a table of the store
// database; open or closed, its position and filter are not touched), or 0 when it
// cannot be given: CONSECUTIVOS or the table cannot be opened, CONSECUTIVOS has no row
// for the table (the row is not created), or the counter stayed locked through
// kIntentosConsecutivo attempts in a row.
int ObtenConsecutivo(const QString& campo, tabledb::Table& tabla);
int ObtenConsecutivo(const QString& campo, tabledb::Database& tienda, const QString& tabla);

// The inventory lock of one store database.
class TBloqueoInventario {
public:
    explicit TBloqueoInventario(tabledb::Database& tienda);
    ~TBloqueoInventario();
    TBloqueoInventario(const TBloqueoInventario&) = delete;
    TBloqueoInventario& operator=(const TBloqueoInventario&) = delete;

    // Takes the lock: false when CONSECUTIVOS has no row "PRODUCTOS" (there is no lock
    // and the import does not start); excpProducto "El Administrador de Inventarios
    // esta siendo usado por otro usuario" when another station holds it; other errors
    // pass unchanged.
    bool Toma();
    // Gives the lock back (the edit is cancelled); nothing when it is not held.
    void Libera();
    bool Tomado() const;

private:
    std::unique_ptr<tabledb::Table> m_tabla;
};

}  // namespace sa::storeadmin

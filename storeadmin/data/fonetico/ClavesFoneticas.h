#pragma once
// The phonetic key tables of the store database: CLIEFON (customers), VISFON
// (visitors) and INVFON (products), each with the owner's key in its first column and
// a word code CVE_FONE in its second, one row per (owner, code).
//
// AbreTablaFonetica binds the current key table (one at a time, replaced by the next
// call) to the database of a table the caller already has; AgregaClavesFoneticas
// adds the missing codes of a name for one owner; ObtenCodigosFoneticos lists the
// four-character prefixes a search looks up. Words are separated by single blanks
// only and words shorter than three characters are left out. A code longer than the
// code column is stored cut to the column, and looked up cut the same way, so adding
// a name twice never adds a second row. Errors of the table reach the caller.

#include <QString>
#include <QStringList>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

enum class TipoFonetica { Clientes = 0, Visitantes = 1, Productos = 2 };

// Makes the current key table on the database of `tabla`: "Cliefon", "Visfon" or
// "Invfon" by `tipo` (0, 1, 2); any other kind leaves it unnamed. Not opened.
void AbreTablaFonetica(sa::tabledb::Table& tabla, int tipo);
// Closes and forgets the current key table.
void LiberaTablaFonetica();
// The current key table, or nullptr.
sa::tabledb::Table* TablaFonetica();

// The key table bound for one scope: AbreTablaFonetica on construction,
// LiberaTablaFonetica on the way out, also when an error leaves the scope, so that no
// key table outlives the database it was bound to.
class TablaFoneticaAbierta {
public:
    TablaFoneticaAbierta(sa::tabledb::Table& tabla, int tipo) { AbreTablaFonetica(tabla, tipo); }
    ~TablaFoneticaAbierta() { LiberaTablaFonetica(); }
    TablaFoneticaAbierta(const TablaFoneticaAbierta&) = delete;
    TablaFoneticaAbierta& operator=(const TablaFoneticaAbierta&) = delete;
};

// Adds to the current key table (opened when closed) a row (owner, code) for each
// distinct code of the words of `texto` that it lacks.
void AgregaClavesFoneticas(const QString& texto, const QString& clave);
// The same for an owner just added, which has no codes yet: the codes are inserted
// without being looked up first (a row left from before makes its insert collide and
// is skipped), for a run that adds many owners.
void addPhoneticKeysOfNewOwner(const QString& texto, const QString& clave);
// Appends to `lista` the first four characters of the code of each word of `texto`.
void ObtenCodigosFoneticos(const QString& texto, QStringList& lista);

}  // namespace sa::storeadmin

#pragma once
// The physical and the logical check of one store table, and their repair.
//
// Physical (VerificacionFisica, ReconstruccionFisica): the table database's own
// verification of the table (SQLite's integrity check of the table and its indexes)
// and its repair (the table rebuilt from every row that can be read, indexes made
// anew). A missing table needs repair and cannot be repaired. An error of the engine
// (the table in use by another program, a file that cannot be read) is said in a box
// and the table counts as not verified: neither sound nor offered for repair.
//
// Logical (TVerificacionLogica): the table's fields and indexes compared with the data
// dictionary, and the rebuild from the dictionary (TReconstruccionLogica's logical
// rebuild, ReconstruccionLogica.h) run as one transaction: either all of it is
// committed or nothing, so a rebuild that fails or whose process ends half-way leaves
// the table as it was and no work table behind. A field whose type changed starts
// empty and a text longer than its new size is cut; both are reported in a warning
// and in the result's lines (the old copy "_OLD<name>" keeps the values) instead of
// happening silently.
//
// Every box goes through the message service with the system's texts.

#include "reconstruccion/ReconstruccionLogica.h"
#include "tabledb/TableDb.h"

#include <QString>
#include <QStringList>

namespace sa::storeadmin {

struct ResultadoVerificacion {
    enum class Estado { Sana, Danada, NoExiste, NoVerificada };
    Estado estado = Estado::NoVerificada;
    QString mensaje;  // for the window's message label
    bool NecesitaReparar() const { return estado == Estado::Danada || estado == Estado::NoExiste; }
};

struct ResultadoReparacion {
    bool hecha = false;
    QString mensaje;
    QStringList avisos;  // what the rebuild could not carry over as it was
};

ResultadoVerificacion VerificacionFisica(tabledb::Session& sesion, const QString& carpeta,
                                         const QString& tabla,
                                         const tabledb::Progress& progreso = {});
ResultadoReparacion ReconstruccionFisica(tabledb::Session& sesion, const QString& carpeta,
                                         const QString& tabla,
                                         const tabledb::Progress& progreso = {});

class TVerificacionLogica {
public:
    // `registro` is the stores registry's database, which holds the dictionary.
    TVerificacionLogica(tabledb::Session& sesion, tabledb::Database& registro);

    // Fields, then indexes; progress 0 = fields, 1 = indexes (per cent).
    ResultadoVerificacion Verifica(
        const QString& carpeta, const QString& tabla,
        const std::function<void(int barra, int porciento)>& progreso = {});
    // The rebuild of `tabla` in `carpeta`; progress in per cent of the rows copied.
    ResultadoReparacion Reconstruye(const QString& carpeta, const QString& tabla,
                                    const tabledb::Progress& progreso = {});

private:
    tabledb::Session& m_sesion;
    tabledb::Database& m_registro;
};

}  // namespace sa::storeadmin

#pragma once
// ReportList: the behaviour of the user report list TfrmReporte over the table RepUsr
// of the stores registry, without widgets.
//
// RepUsr holds NUMERO (key), NOMBRE, VERENPANTALLA and VERENMENU ("T"/"F") and FORMATO
// (the report file's full path). The list shows them with the calculated "Si"/"No" of
// the two marks. At most ten reports are marked for the main window's menu: the menu
// mark of a new report can be set only while fewer than ten are marked, and that of
// an existing report also when it is marked already. The current row is named by its
// NUMERO; the table's own position is kept while the marks are counted.
//
// Boxes go through the message service with the list's texts and captions.

#include "tabledb/Table.h"

#include <QList>
#include <QString>

#include <optional>

namespace sa::storeadmin {

inline constexpr int kMaxReportesMenu = 10;

struct UserReport {
    int numero = 0;
    QString nombre;
    QString formato;
    bool enMenu = false;
    bool enPantalla = false;
    // The calculated fields of the list.
    QString MENUCAL() const { return enMenu ? QStringLiteral("Si") : QStringLiteral("No"); }
    QString PANTALLACAL() const { return enPantalla ? QStringLiteral("Si") : QStringLiteral("No"); }
};

class ReportList {
public:
    // Opens RepUsr when it is closed.
    explicit ReportList(sa::tabledb::Table& repUsr);

    // The rows in key order.
    QList<UserReport> Filas();
    std::optional<UserReport> Fila(int numero);
    int MarcadosEnMenu();

    // Whether the entry dialog's menu check may be set: for a new report (Nuevo), and
    // for the report `numero` (Modificar).
    bool MenuHabilitadoNuevo();
    bool MenuHabilitadoModificar(int numero);

    // Appends a row and answers its NUMERO; changes row `numero`.
    int Agrega(const UserReport& r);
    void Modifica(int numero, const UserReport& r);
    // "Eliminar": nothing on an empty list; otherwise asks "¿Esta seguro que desea
    // borrar el registro actual?" (caption "Reportes del usuario") and deletes row
    // `numero` on Yes. Answers whether it was deleted.
    bool Elimina(int numero);

    // The report file of row `numero` for "Vista previa" and "Imprimir": nothing, after
    // "No existe el archivo en la ruta especificada" (caption "Advertencia"), when the
    // file does not exist.
    std::optional<QString> Archivo(int numero);

private:
    // Sets the fields of the row in append or edit and posts it; cancels it on failure.
    void graba(const UserReport& r);
    sa::tabledb::Table& m_tabla;
};

}  // namespace sa::storeadmin

/*
 * Keeps the list of the user's reports in a table handed in by the caller: listing, adding,
 * changing, deleting, and finding the file of a report. All methods share that table and its
 * current row. The full walks put the row back where it was, while a search by number leaves the
 * table on the row found. Adding and changing put the table in edit state first and then share one
 * routine that fills in and posts the row.
 */
#include "reportes/ReportList.h"

#include "messages/MessageService.h"
#include "tabledb/Field.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>

namespace sa::storeadmin {
namespace {

const QString kNumero = QStringLiteral("NUMERO");
const QString kNombre = QStringLiteral("NOMBRE");
const QString kFormato = QStringLiteral("FORMATO");
const QString kMenu = QStringLiteral("VERENMENU");
const QString kPantalla = QStringLiteral("VERENPANTALLA");

// Reads the mark loosely, ignoring blanks and case, so " t " counts as marked; anything else, an
// empty field included, does not.
bool marcado(sa::tabledb::Field f) {
    return f.asString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

QString marca(bool b) {
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

}  // namespace

ReportList::ReportList(sa::tabledb::Table& repUsr) : m_tabla(repUsr) {
    if (!m_tabla.isOpen())
        m_tabla.open();
}

QList<UserReport> ReportList::Filas() {
    m_tabla.refresh();
    QList<UserReport> out;
    // Taken after the refresh and restored after the walk, so the caller's current row survives
    // the listing.
    const sa::tabledb::Bookmark b = m_tabla.bookmark();
    for (bool hay = m_tabla.first(); hay; hay = m_tabla.next())
        out.append({static_cast<int>(m_tabla.field(kNumero).asInteger()),
                    m_tabla.field(kNombre).asString(), m_tabla.field(kFormato).asString(),
                    marcado(m_tabla.field(kMenu)), marcado(m_tabla.field(kPantalla))});
    m_tabla.gotoBookmark(b);
    return out;
}

// Moves the table to the row found and does not go back.
std::optional<UserReport> ReportList::Fila(int numero) {
    if (!m_tabla.findKey({numero}))
        return std::nullopt;
    return UserReport{numero, m_tabla.field(kNombre).asString(), m_tabla.field(kFormato).asString(),
                      marcado(m_tabla.field(kMenu)), marcado(m_tabla.field(kPantalla))};
}

int ReportList::MarcadosEnMenu() {
    const sa::tabledb::Bookmark b = m_tabla.bookmark();
    int n = 0;
    for (bool hay = m_tabla.first(); hay; hay = m_tabla.next())
        if (marcado(m_tabla.field(kMenu)))
            ++n;
    m_tabla.gotoBookmark(b);
    return n;
}

bool ReportList::MenuHabilitadoNuevo() {
    return MarcadosEnMenu() < kMaxReportesMenu;
}

// Below the limit any report may be marked. At the limit only one already in the menu may, since
// keeping its mark adds nothing to the count; an unknown number answers false.
bool ReportList::MenuHabilitadoModificar(int numero) {
    if (MarcadosEnMenu() < kMaxReportesMenu)
        return true;
    const std::optional<UserReport> r = Fila(numero);
    return r && r->enMenu;
}

// The caller must have called append or edit beforehand. NUMERO is not written, so r.numero has no
// effect.
void ReportList::graba(const UserReport& r) {
    // A row that cannot be posted is not left half-edited in the table.
    try {
        m_tabla.setValue(kNombre, r.nombre);
        m_tabla.setValue(kFormato, r.formato);
        m_tabla.setValue(kMenu, marca(r.enMenu));
        m_tabla.setValue(kPantalla, marca(r.enPantalla));
        m_tabla.post();
    } catch (...) {
        m_tabla.cancel();
        throw;
    }
}

int ReportList::Agrega(const UserReport& r) {
    m_tabla.append();
    graba(r);
    // Read straight after posting, while the new row is still the current one and before the
    // refresh.
    const int numero = static_cast<int>(m_tabla.field(kNumero).asInteger());
    m_tabla.refresh();
    return numero;
}

void ReportList::Modifica(int numero, const UserReport& r) {
    // A number no longer in the table is passed over without a message.
    if (!m_tabla.findKey({numero}))
        return;
    m_tabla.edit();
    graba(r);
    m_tabla.refresh();
}

bool ReportList::Elimina(int numero) {
    if (m_tabla.isEmpty())
        return false;
    if (ui::ask(QStringLiteral("¿Esta seguro que desea borrar el registro actual?"),
                ui::buttons::YesNo, QStringLiteral("Reportes del usuario")) != ui::Answer::Yes)
        return false;
    // The row is looked up only after the user has answered, so the delete acts on the number
    // asked for and not on whatever row was current.
    if (!m_tabla.findKey({numero}))
        return false;
    m_tabla.deleteRecord();
    m_tabla.refresh();
    return true;
}

// A missing row, a blank path and a path that is not a file, such as a folder, all end in the same
// warning and no value.
std::optional<QString> ReportList::Archivo(int numero) {
    const std::optional<UserReport> r = Fila(numero);
    const QString formato = r ? r->formato.trimmed() : QString();
    const QString archivo =
        formato.isEmpty() ? QString() : sa::win::resolvedNoCase(sa::win::normalizedPath(formato));
    if (archivo.isEmpty() || !QFileInfo(archivo).isFile()) {
        ui::showWarning(QStringLiteral("No existe el archivo en la ruta especificada"),
                        QStringLiteral("Advertencia"));
        return std::nullopt;
    }
    return archivo;
}

}  // namespace sa::storeadmin

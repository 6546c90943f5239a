/*
 * Hands out numeric keys from a shared counter table and uses one row of that table as a lock
 * between stations. ObtenConsecutivo finds the table's row, advances it through avanza and
 * IncrementaConsecutivo, and tests each value against the target table until one is free. Table
 * errors there become 0, while TBloqueoInventario lets them reach the caller.
 */
#include "principal/Consecutivos.h"

#include "tabledb/TableDb.h"

#include <QFileInfo>

namespace sa::storeadmin {

using namespace sa::tabledb;

// Backslashes are turned first because QFileInfo does not split on them outside Windows. Only the
// last extension goes: "datos\zonas.db" gives "ZONAS", and "a.b.db" gives "A.B".
QString RenglonDeTabla(const QString& tabla) {
    QString nombre = tabla;
    nombre.replace(u'\\', u'/');
    return QFileInfo(nombre).completeBaseName().toUpper();
}

std::optional<int> IncrementaConsecutivo(Table& consecutivos) {
    try {
        consecutivos.edit();
    } catch (const tabledb::Error&) {
        return std::nullopt;
    }
    try {
        // edit() read the row again under its lock: the value is this station's to raise.
        const int candidato =
            static_cast<int>(
                consecutivos.field(QString::fromLatin1(kCampoConsecutivo)).asInteger()) +
            1;
        consecutivos.setValue(QString::fromLatin1(kCampoConsecutivo), candidato);
        consecutivos.post();
        return candidato;
    } catch (const tabledb::Error&) {
        // A failed post can leave the row in edit, and cancelling frees it for the next attempt
        // and for other stations.
        if (consecutivos.state() == TableState::Edit)
            consecutivos.cancel();
        return std::nullopt;
    }
}

namespace {

// Up to kIntentosConsecutivo increments, stopping at the first that is written.
std::optional<int> avanza(Table& consecutivos) {
    for (int intento = 0; intento < kIntentosConsecutivo; ++intento)
        if (std::optional<int> valor = IncrementaConsecutivo(consecutivos))
            return valor;
    return std::nullopt;
}

}  // namespace

int ObtenConsecutivo(const QString& campo, Table& tabla) {
    return ObtenConsecutivo(campo, tabla.database(), tabla.name());
}

int ObtenConsecutivo(const QString& campo, Database& tienda, const QString& tabla) {
    try {
        // A cursor of its own over the whole table: the caller's position, filter and
        // range stay as they are, and a filter cannot hide a number already taken.
        Table destino(tienda, tabla);
        destino.open();
        Table consecutivos(tienda, QString::fromLatin1(kTablaConsecutivos));
        consecutivos.open();
        consecutivos.setIndexName(QString());
        if (!consecutivos.findKey({RenglonDeTabla(tabla)}))
            return 0;
        std::optional<int> candidato = avanza(consecutivos);
        // Values found taken are not returned to the counter. With the counter at 7 and keys 8 and
        // 9 in use, the answer is 10 and the counter stays at 10. Each new value gets its own
        // kIntentosConsecutivo attempts.
        while (candidato) {
            if (!destino.locate(campo, {QString::number(*candidato)}, LocateOptions{true, false}))
                return *candidato;
            candidato = avanza(consecutivos);
        }
        return 0;
    } catch (const tabledb::Error&) {
        return 0;
    }
}

TBloqueoInventario::TBloqueoInventario(Database& tienda)
    : m_tabla(std::make_unique<Table>(tienda, QString::fromLatin1(kTablaConsecutivos))) {}

TBloqueoInventario::~TBloqueoInventario() {
    // An exception leaving a destructor would end the program, so errors from giving the lock back
    // are dropped here.
    try {
        Libera();
    } catch (...) {
    }
}

bool TBloqueoInventario::Toma() {
    // Taking a lock already held succeeds without a second edit, and a single Libera gives it
    // back.
    if (Tomado())
        return true;
    if (!m_tabla->isOpen())
        m_tabla->open();
    m_tabla->setIndexName(QString());
    if (!m_tabla->findKey({QString::fromLatin1(kRenglonInventario)}))
        return false;
    try {
        m_tabla->edit();
    } catch (const RecordLockedError&) {
        throw excpProducto(
            QStringLiteral("El Administrador de Inventarios esta siendo usado por otro usuario"));
    }
    return true;
}

void TBloqueoInventario::Libera() {
    if (Tomado())
        m_tabla->cancel();
    if (m_tabla->isOpen())
        m_tabla->close();
}

bool TBloqueoInventario::Tomado() const {
    // The lock is read from the cursor's state rather than a flag, and isOpen is tested before
    // state.
    return m_tabla->isOpen() && m_tabla->state() == TableState::Edit;
}

}  // namespace sa::storeadmin

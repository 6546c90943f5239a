/*
 * Queues dialog settings and later copies those addressed to one table into its current row.
 * Agrega only stores a node; Asigna picks the nodes whose target matches the table's name and
 * converts their values, and Graba puts an edit around that. A table with any other name receives
 * nothing.
 */
#include "configuracion/CfgModulo.h"

#include "tabledb/TableDb.h"

namespace sa::storeadmin {

namespace {

// A boolean stored as text reads "-1" (true) or "0" (false), as the settings list
// has always kept its boolean values.
QString comoTexto(const QVariant& valor) {
    if (valor.typeId() == QMetaType::Bool)
        return valor.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return valor.toString();
}

}  // namespace

void TcfgModulo::Agrega(const QString& campo, const QVariant& valor, const QString& tabla) {
    m_nodos.push_back({campo, valor, tabla});
}

void TcfgModulo::Asigna(tabledb::Table& tabla) const {
    const bool esTiendas =
        tabla.name().compare(QStringLiteral("TIENDAS"), Qt::CaseInsensitive) == 0;
    const bool esConfiguracion =
        tabla.name().compare(QStringLiteral("CONFIGURACION"), Qt::CaseInsensitive) == 0;
    for (const TcfgNodo& n : m_nodos) {
        const QString texto = comoTexto(n.valor);
        if (esTiendas &&
            n.tabla.compare(QLatin1String(kDestinoTiendas), Qt::CaseInsensitive) == 0) {
            // A null value stays null here; as text it would be stored as an empty string.
            tabla.setValue(n.campo, n.valor.isNull() ? QVariant() : QVariant(texto));
        } else if (esConfiguracion && n.tabla.compare(QLatin1String(kDestinoConfiguracion),
                                                      Qt::CaseInsensitive) == 0) {
            // A boolean true becomes "-1" and then true again. The text "0" is also written as
            // false.
            if (texto == QLatin1String("-1") || texto == QLatin1String("0"))
                tabla.setValue(n.campo, texto == QLatin1String("-1"));
            else
                tabla.setValue(n.campo, texto);
        }
    }
}

void TcfgModulo::Graba(tabledb::Table& tabla) const {
    tabla.edit();
    try {
        Asigna(tabla);
        tabla.post();
    } catch (...) {
        // Releases the row before the caller sees the original error.
        tabla.cancel();
        throw;
    }
}

}  // namespace sa::storeadmin

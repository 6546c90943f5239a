#pragma once
// TcfgModulo: the list of settings that the store configuration dialog writes into the
// store's rows on "&Aceptar", each a TcfgNodo (field name, value, target table).
//
// An entry whose target is "Tiendas" goes only into TIENDAS, always as text; one whose
// target is "Configuracion" only into CONFIGURACION, as a boolean when its value reads
// "-1" or "0" and as text otherwise. Asigna sets the values of one row that the caller
// holds in edit, so that the caller posts the row once; Graba is edit, Asigna, post.

#include <QString>
#include <QVariant>

#include <vector>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

inline constexpr const char* kDestinoTiendas = "Tiendas";
inline constexpr const char* kDestinoConfiguracion = "Configuracion";

struct TcfgNodo {
    QString campo;
    QVariant valor;  // text or boolean
    QString tabla;   // kDestinoTiendas or kDestinoConfiguracion
};

class TcfgModulo {
public:
    void Agrega(const QString& campo, const QVariant& valor, const QString& tabla);
    const std::vector<TcfgNodo>& Nodos() const { return m_nodos; }

    // The entries for `tabla` (by its name, TIENDAS or CONFIGURACION), set on its
    // current row, which must be in edit or insert.
    void Asigna(tabledb::Table& tabla) const;
    void Graba(tabledb::Table& tabla) const;

private:
    std::vector<TcfgNodo> m_nodos;
};

}  // namespace sa::storeadmin

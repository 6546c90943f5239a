#pragma once
// TfrmDialogoZonas: picks the delivery zone of a customer or a visitor ("Zonas de
// envío") from the store's zone tree, and answers the zone's key on each level.
//
// Layout. The tree of ZONAS, parents before their children, ordered by node kind and
// then name (ZonasData::Zonas); its pictures follow the node kind (0 the root, 2 a
// last-level zone, 1 otherwise; "BMP_NIVEL1".."BMP_NIVEL3" of the resource library).
//
// Invariants. Only a zone on the scheme's last level (TNODO ending in "S") can be
// accepted: "&Aceptar" is enabled only while one is focused, and the results are
// cleared on every change of the focused zone, so after OK they always name a
// last-level zone and its ancestors (ZonaDeEntrega). The dialog reads the tree once,
// when it is created, and writes nothing.

#include "zonas/ZonasData.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

// The chosen zone and its keys on each level.
struct ZonaEntrega {
    QString clave;   // the chosen zone
    QString nombre;  // its name (TEXTO)
    QString nivel1;  // its level-1 zone (itself when it is on level 1)
    QString nivel2;  // its level-2 zone, or empty
    QString nivel3;  // itself when it is on level 3, or empty
    bool operator==(const ZonaEntrega&) const = default;
};

// The keys of zone `clave` of `arbol` on each level: its own in the result of its
// level, then, walking up from its parent, an "N2N" ancestor in the level-2 key and
// an "N1N" one in the level-1 key. Nothing when the zone is unknown or not on the
// last level of the scheme.
std::optional<ZonaEntrega> ZonaDeEntrega(const std::vector<FilaZona>& arbol, const QString& clave);

class TfrmDialogoZonas : public QDialog {
public:
    // Who asks: decides the page F1 opens.
    enum class Origen { Cliente, Visitante };
    static constexpr int kAyuda = 110;

    // Reads the zone tree of the store database `tienda`; a tree that cannot be read
    // is said ("Error en:No es posible abrir la tabla ZONAS.DAT") and leaves the
    // dialog empty, with nothing to accept.
    explicit TfrmDialogoZonas(tabledb::Database& tienda, Origen origen = Origen::Cliente,
                              QWidget* parent = nullptr);

    // The zone chosen, once "&Aceptar" closed the dialog with OK (or while a
    // last-level zone is focused); nothing otherwise.
    const std::optional<ZonaEntrega>& Eleccion() const { return m_eleccion; }
    QString Nivel1() const { return m_eleccion ? m_eleccion->nivel1 : QString(); }
    QString Nivel2() const { return m_eleccion ? m_eleccion->nivel2 : QString(); }
    QString Nivel3() const { return m_eleccion ? m_eleccion->nivel3 : QString(); }

    // Focuses the zone `clave`; false when the tree has no such zone.
    bool SeleccionaZona(const QString& clave);
    QTreeView* Arbol() const { return m_arbol; }
    QPushButton* Aceptar() const { return m_aceptar; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void carga(tabledb::Database& tienda);
    void zonaCambiada();

    Origen m_origen;
    std::vector<FilaZona> m_arbolZonas;
    std::optional<ZonaEntrega> m_eleccion;
    QTreeView* m_arbol = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin

#pragma once
// TfmeZonas: the zones frame of StoreAdmin's main window (the shipments and taxes tab
// sheet). The zone tree on the left; for the selected zone, beside the tax picture,
// the sentence that says which tax scheme applies, and a list with the tax entry
// ("Esquema") and the zone's effective shipment types (own ones bold, inherited ones
// normal, the nearest zone winning for each name). Above them the level-name header.
//
// State. The frame keeps no table open between calls: each piece of work opens its
// own ZonasData on the open store's database. The tree is a model filled from one
// read of ZONAS; its items carry the zone keys, and a rename made in place is written
// (or refused and put back) when the edit ends.
//
// The shipment-type editor and the zone-scheme wizard are opened through
// ZonesFrameActions, the tax dialog of the tax entry through EditaImpuestosZona;
// windows of this module that this version does not have keep their actions,
// enabled by their rights, and say "No disponible en esta versión".

#include <QList>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QTreeView;

namespace sa::storeadmin {

class TdtmPrincipal;
class ZonasData;

class TfmeZonas : public QWidget {
public:
    // Rights, in the order the main window copies them (160 to 166).
    enum Derecho {
        NuevaZona,
        NuevoEnvio,
        EditaZona,
        EliminaZona,
        Redefine,
        EditaEnvio,
        EliminaEnvio,
        kDerechos
    };
    // Kinds of the list's entries (item data).
    enum TipoEntrada { EntradaImpuesto = 1, EntradaEnvio = 2 };

    explicit TfmeZonas(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmeZonas() override;

    void IniciarZonas(int tienda);
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    // NUM_NIVELES, whether a scheme exists and the header.
    void DetectaZonas();
    // Reads the tree again and focuses `clave` when it still exists.
    void Recarga(const QString& clave);

    // The actions as their buttons and menu items run them.
    void AgregaZona();
    void EliminaZonaActual();
    // "Eliminar envio" on the selected list entry.
    void EliminaEnvioActual();
    // "Nuevo envío..." for the selected zone, "Editar envio..." (or a double click) on
    // the selected list entry.
    void NuevoEnvioActual();
    void EditaEnvioActual();
    // Offers to define a scheme when none exists; true when the wizard ran.
    bool ChecaZonaDefinida();
    // "Redefinir zonas", and the level-name header (rename mode).
    void RedefineZonas();
    void RenombraNiveles();
    // The list's context menu for `entrada` (nothing under the pointer: null); the
    // caller owns it.
    QMenu* MenuEntrada(const QListWidgetItem* entrada);
    // Ends an in-place rename of `clave` with `nombre`.
    void RenombraZona(const QString& clave, const QString& nombre);

    QMenu* Menu() const { return m_menu; }
    QTreeView* Arbol() const { return m_arbol; }
    QListWidget* Lista() const { return m_lista; }
    QLabel* Frase() const { return m_frase; }
    QPushButton* Encabezado() const { return m_encabezado; }
    QAction* Accion(Derecho d) const { return m_acciones[d]; }
    QString ZonaActual() const { return m_zona; }
    bool SeleccionaZona(const QString& clave);

private:
    std::unique_ptr<ZonasData> datos();
    void creaVista();
    void zonaCambiada();
    void llenaLista();
    void actualiza();
    void noDisponible();
    QStandardItem* item(const QString& clave) const;

    TdtmPrincipal& m_dtm;
    int m_tienda = -1;
    int m_numNiveles = 0;
    bool m_definido = false;
    bool m_cargando = false;
    QString m_zona;
    std::array<bool, kDerechos> m_derechos{};
    std::array<QAction*, kDerechos> m_acciones{};
    QToolBar* m_barra = nullptr;
    QPushButton* m_encabezado = nullptr;
    QTreeView* m_arbol = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_imagenImpuesto = nullptr;
    QLabel* m_frase = nullptr;
    QListWidget* m_lista = nullptr;
    QMenu* m_menu = nullptr;
};

namespace zonas {}

}  // namespace sa::storeadmin

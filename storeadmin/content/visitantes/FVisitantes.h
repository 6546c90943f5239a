#pragma once
// TfmeVisitantes: the visitors frame of StoreAdmin's main window. A grid of the open
// store's web visitors (a visitor already written into the ERP drawn grey) and the
// actions on the selected ones: detail, delete, write into the ERP, mail, copy,
// select all, save, search and restore.
//
// The frame holds no table itself: its data object (VisitantesData) is made from the
// open store each time the frame starts (IniciarVisitantes). Actions are enabled by
// HabilitaAcciones from the selection and the host's ten rights (140, 141, 142, the
// six order rights 60 to 65 handed on to the detail window's orders, 143). The grid
// shows no password, so copying and saving never carry one.

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "pedidos/FePedidos.h"
#include "rejilla/GridFrame.h"
#include "visitantes/VisitantesData.h"

class QAction;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace sa::storeadmin {

class TdtmPrincipal;

class TfmeVisitantes : public QWidget {
public:
    using FuenteDatos = std::function<std::unique_ptr<VisitantesData>(int tienda)>;
    static FuenteDatos FuenteDe(TdtmPrincipal& dtm);
    // Rights, in the order the main window copies them.
    enum Derecho {
        DerDetalle,
        DerEliminar,
        DerGrabar,
        DerPedidos0,  // 60 to 65 follow
        DerCorreo = DerPedidos0 + 6,
        kDerechos
    };
    enum Columna {
        ColVisitante,
        ColNombre,
        ColCliente,
        ColCorreo,
        ColDireccion,
        ColPoblacion,
        ColCp,
        ColFecha,
        ColAccesos,
        ColZona,
        NumColumnas
    };
    static constexpr int kAyuda = 90;

    TfmeVisitantes(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos, QWidget* parent = nullptr);
    TfmeVisitantes(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmeVisitantes() override;

    void IniciarVisitantes(int tienda);
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    void Refresca();
    // WM_CLAVE_ENCONTRADA: selects the visitor of the key ("%-5.5s").
    void ClaveEncontrada(const QString& clave);

    QMenu* Menu() const { return m_marco.menu(); }
    QTableView* Rejilla() const { return m_marco.grid(); }
    QStandardItemModel* Modelo() const { return m_marco.model(); }
    const std::vector<FilaVisitante>& Filas() const { return m_filas; }
    VisitantesData* Datos() const { return m_datos.get(); }
    QAction* Accion(const QString& texto) const;
    void Selecciona(const QList<int>& filas);
    QList<int> Seleccionadas() const;

    // The detail window; tests replace it to drive it without a loop.
    std::function<void(TfmeVisitantes&, const QString& visitante)> abreDetalle;

    // Actions.
    void Detalle();
    void Eliminar();
    void GrabarEnVaro();
    void Correo();
    void Copiar();
    void GuardarTexto();
    void Buscar();
    void Restaurar();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void llenaRejilla();
    QString textoCelda(const FilaVisitante& f, int columna) const;
    void abreDetallePorOmision(const QString& visitante);

    FuenteDatos m_fuente;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    std::unique_ptr<VisitantesData> m_datos;
    int m_tienda = -1;
    QList<bool> m_derechos;
    std::vector<FilaVisitante> m_filas;
    GridFrame m_marco;
};

}  // namespace sa::storeadmin

#pragma once
// TfmeVendedores: the sellers frame of StoreAdmin's main window. A grid of the open
// store's sellers and the actions on the selected ones: detail, mail, copy, select
// all, save, search, restore, and the import of the ERP's sellers.
//
// The frame holds no table itself: its data object (VendedoresData) is made from the
// open store each time the frame starts (IniciarVendedores). Actions follow the
// selection and the host's nine rights (120, 121, the six order rights 60 to 65
// handed on to the detail window's orders, 122); the import needs right 121 and an
// ERP that offers it (ImportacionPermitida). There is no delete: StoreAdmin neither
// creates nor deletes sellers. The grid shows no password.

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "pedidos/FePedidos.h"
#include "rejilla/GridFrame.h"
#include "vendedores/VendedoresData.h"

class QAction;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace sa::storeadmin {

class TdtmPrincipal;

class TfmeVendedores : public QWidget {
public:
    using FuenteDatos = std::function<std::unique_ptr<VendedoresData>(int tienda)>;
    static FuenteDatos FuenteDe(TdtmPrincipal& dtm);
    enum Derecho { DerDetalle, DerImportar, DerPedidos0, DerCorreo = DerPedidos0 + 6, kDerechos };
    enum Columna { ColVendedor, ColNombre, ColCorreo, NumColumnas };
    static constexpr int kAyuda = 161;

    TfmeVendedores(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos, QWidget* parent = nullptr);
    TfmeVendedores(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmeVendedores() override;

    void IniciarVendedores(int tienda);
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    void Refresca();
    // WM_CLAVE_ENCONTRADA: selects the seller of the key ("%5.5s").
    void ClaveEncontrada(const QString& clave);

    QMenu* Menu() const { return m_marco.menu(); }
    QTableView* Rejilla() const { return m_marco.grid(); }
    QStandardItemModel* Modelo() const { return m_marco.model(); }
    const std::vector<FilaVendedor>& Filas() const { return m_filas; }
    VendedoresData* Datos() const { return m_datos.get(); }
    QAction* Accion(const QString& texto) const;
    QAction* AccionImportar() const { return Accion(QStringLiteral("Importar...")); }
    void Selecciona(const QList<int>& filas);
    QList<int> Seleccionadas() const;

    // The detail window; tests replace it to drive it without a loop.
    std::function<void(TfmeVendedores&, const QString& vendedor)> abreDetalle;

    void Detalle();
    void Correo();
    void Copiar();
    void GuardarTexto();
    void Buscar();
    void Restaurar();
    void Importar();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void llenaRejilla();
    void abreDetallePorOmision(const QString& vendedor);

    FuenteDatos m_fuente;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    std::unique_ptr<VendedoresData> m_datos;
    int m_tienda = -1;
    bool m_importable = false;
    QList<bool> m_derechos;
    std::vector<FilaVendedor> m_filas;
    GridFrame m_marco;
};

}  // namespace sa::storeadmin

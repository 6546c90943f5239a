#pragma once
// TfmeClientes: the customers frame of StoreAdmin's main window. A grid of the open
// store's customers (key, name, e-mail, address, classification, postal code,
// calculated zone) and the actions on the selected customers: detail, delete, copy,
// select all, mail, import from the ERP, export, restore and search.
//
// The frame holds no table itself: its data object (ClientesData) is made from the
// open store each time the frame starts (IniciarClientes). Actions are enabled by
// HabilitaAcciones from the ten rights the main window gives (100, 101, 102, the six
// order rights 60 to 65 handed on to the detail's orders frame, and 103). Copy and
// export take only the grid's columns, which hold no password.

#include "pedidos/AccionesPedidos.h"
#include "pedidos/FePedidos.h"
#include "rejilla/GridFrame.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "clientes/ClientesData.h"

class QAction;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace sa::storeadmin {

class TdtmPrincipal;

// Which actions are on: a pure function of the rights, the rows listed, the rows
// selected and whether the focused row is among them.
struct AccionesClientes {
    bool detalle = false;
    bool eliminar = false;
    bool copiar = false;
    bool seleccionar = false;
    bool correo = false;
    bool importar = false;
    bool guardar = false;
    bool buscar = false;
    QString pistaCorreo;
    bool operator==(const AccionesClientes&) const = default;
};
struct DerechosClientes {
    bool detalle = false;   // 100
    bool eliminar = false;  // 101
    bool importar = false;  // 102
    bool correo = false;    // 103
};
AccionesClientes HabilitaAccionesClientes(const DerechosClientes& derechos, int filas,
                                          int seleccionadas, bool focoSeleccionado);

class TfmeClientes : public QWidget {
public:
    using FuenteDatos = std::function<std::unique_ptr<ClientesData>(int tienda)>;
    static FuenteDatos FuenteDe(TdtmPrincipal& dtm);

    // `pedidos` makes the data of the orders frame shown in the detail window (none:
    // the detail has no orders page content).
    TfmeClientes(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos, QWidget* parent = nullptr);
    TfmeClientes(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmeClientes() override;

    void IniciarClientes(int tienda);
    // The flags in the main window's order: 100, 101, 102, 60, 61, 62, 63, 64, 65, 103.
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    void Refresca();

    QMenu* Menu() const { return m_marco.menu(); }
    QTableView* Rejilla() const { return m_marco.grid(); }
    QStandardItemModel* Modelo() const { return m_marco.model(); }
    QAction* AccionImportar() const;
    const std::vector<FilaCliente>& Filas() const { return m_filas; }
    ClientesData* Datos() const { return m_datos.get(); }
    QAction* Accion(const QString& texto) const;
    void Selecciona(const QList<int>& filas);
    // Selects the customer with that key (the search's answer); false when not listed.
    bool SeleccionaClave(const QString& clave);
    QString ClienteActual() const;

    // The windows and programs the frame starts; tests replace them.
    std::function<void(TfmeClientes&, const QStringList& claves, int actual)> abreDetalle;
    std::function<bool(TfmeClientes&)> importa;
    std::function<bool(TfmeClientes&)> exporta;

    void Detalle();
    void Eliminar();
    void Copiar();
    void SeleccionarTodo();
    void Correo();
    void Importar();
    void GuardarComo();
    void Restaurar();
    void Buscar();

    DerechosPedidos DerechosDePedidos() const { return m_pedidos; }
    const TfmePedidos::FuenteDatos& FuentePedidos() const { return m_fuentePedidos; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void llenaRejilla();
    QList<int> seleccionadas() const;

    FuenteDatos m_fuente;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    std::unique_ptr<ClientesData> m_datos;
    int m_tienda = -1;
    DerechosClientes m_derechos;
    DerechosPedidos m_pedidos;
    std::vector<FilaCliente> m_filas;
    GridFrame m_marco;
    QLabel* m_pie = nullptr;
    QAction* m_importarAccion = nullptr;
};

// The text of the grid's footer: "Clientes=" and the count with thousands separators.
QString PieClientes(int clientes);

}  // namespace sa::storeadmin

#pragma once
// TfmeFletes: the freight frame ("Cobrar &Flete", the freight product's lookup over
// the ERP products, "&Detalle...", and "&Mostrar zonas geográficas en la tienda
// virtual."). It reads and saves the store's freight settings through FletesData;
// its hosts are the store configuration dialog's page "Impuestos y envíos" and the
// wizard's TfrmEstablecerEnvio.
//
// The frame works on what its host hands it (EntornoFletes): the store database, the
// store's TIENDAS row, the ERP cursor and the folders; it owns none of them. What
// the detail window accepts is written at once and stays, whatever the host does
// afterwards.

#include "fletes/FletesData.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace sa::storeadmin {

class TConsulta;
class TfrmDetalleServFlete;

struct EntornoFletes {
    tabledb::Database* tienda = nullptr;
    tabledb::Table* tiendas = nullptr;  // positioned on the store's row
    CursorVaro* cursor = nullptr;
    FletesData::LectorExistencia existencia;
    QString carpetaPrograma;
    QString carpetaTienda;
    // Sets more of the TIENDAS row in edit and posts it (plain post when empty).
    std::function<void(tabledb::Table&)> grabaTienda;
};

class TfmeFletes : public QWidget {
public:
    explicit TfmeFletes(EntornoFletes entorno, QWidget* parent = nullptr);
    ~TfmeFletes() override;

    void IniciarFletes();
    // False when nothing was saved (freight charged without a product).
    bool GuardarFletes();
    void btnDetalleClick();

    QCheckBox* Cobrar() const { return m_cobrar; }
    QCheckBox* Zonas() const { return m_zonas; }
    TConsulta* Producto() const { return m_producto; }
    QPushButton* Detalle() const { return m_detalle; }
    FletesData& Datos() { return *m_datos; }

    // How the detail window is run (modal by default); tests answer it.
    std::function<int(TfrmDetalleServFlete&)> EjecutaDetalle;

private:
    void aplicaCobro();

    EntornoFletes m_entorno;
    std::unique_ptr<FletesData> m_datos;
    QCheckBox* m_cobrar = nullptr;
    QLabel* m_lblProducto = nullptr;
    TConsulta* m_producto = nullptr;
    QPushButton* m_detalle = nullptr;
    QCheckBox* m_zonas = nullptr;
};

}  // namespace sa::storeadmin

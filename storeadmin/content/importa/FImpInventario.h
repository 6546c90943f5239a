#pragma once
// TfrmImpInventario: the product import from the ERP ("Importación de Inventario",
// help topic 60) into one catalogue category: the warehouse the stock comes from,
// the filters (key range through ERP lookup edits, kinds, serial numbers, stock and
// annual sales, lines and additional line masks, dates of the last purchase and
// sale) and the run inside the process dialog, one ERP product per step, over
// ImportaInventarioData. TfrmLineasAdicionales keeps the five additional line masks.
//
// The window loads the saved filters when it is made and saves them when a run
// starts. With none of the three kinds ticked, "&Aceptar" and every filter are
// disabled. After a run that leaves the store without products the user may keep the
// window open for another range; otherwise it closes accepted. A new warehouse typed
// into its box is kept only once the user confirmed it (NumAlmacenExit, when the box
// is left and again before a run), and the caller applies it only after an accepted
// run (Almacen, AlmacenCambiado).
// ImportaInventario is the entry the catalogue frame calls.

#include "importa/ImportaInventarioData.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sa::storeadmin {

class CursorVaro;
class TConsulta;
class TdtmPrincipal;

class TfrmLineasAdicionales : public QDialog {
public:
    explicit TfrmLineasAdicionales(const QString& dirTienda, QWidget* parent = nullptr);
    QLineEdit* edtLinea(int i) const { return m_lineas.at(static_cast<std::size_t>(i)); }
    // "&Aceptar": writes the five masks back.
    void Acepta();

private:
    QString m_dirTienda;
    std::array<QLineEdit*, 5> m_lineas{};
};

class TfrmImpInventario : public QDialog {
public:
    static constexpr int kAyuda = 60;

    // `lineasErp`: the ERP's line keys (empty when they could not be read);
    // `nombreCategoria`: the target category's name; `almacen` and `multialmacen`:
    // CONFIGURACION.NUMALMACEN and the ERP's multi-warehouse switch.
    TfrmImpInventario(ImportaInventarioData& datos, CursorVaro& cursor, const QString& dirTienda,
                      const QStringList& lineasErp, int categoria, const QString& nombreCategoria,
                      short almacen, bool multialmacen, QWidget* parent = nullptr);

    OpcionesInventario Opciones() const;
    void PonOpciones(const OpcionesInventario& opciones);
    // Runs the import (the "&Aceptar" button).
    void Ejecuta();
    bool Completado() const { return m_completado; }
    // The warehouse the user confirmed (the stored one until then).
    short Almacen() const { return m_almacenAceptado; }
    bool AlmacenCambiado() const { return m_almacenAceptado != m_almacenInicial; }
    // Leaving the warehouse box towards `destino`: a number that differs from the
    // confirmed one is asked about (the store's products would follow the new
    // warehouse at the next synchronization); No puts the confirmed number back.
    // Leaving towards "&Cancelar" or "A&yuda" asks nothing. True when a new number
    // was confirmed.
    bool NumAlmacenExit(QWidget* destino);
    // Whether the store holds a product other than the freight product (the question
    // says what a change does to them); unset: any row of PRODUCTOS.
    std::function<bool()> HayProductos;

    QLineEdit* edtAlmacen() const { return m_almacen; }
    QLabel* lblDestino() const { return m_destino; }
    TConsulta* cmbCveArticuloInicial() const { return m_desde; }
    TConsulta* cmbCveArticuloFinal() const { return m_hasta; }
    QCheckBox* chkProductos() const { return m_productos; }
    QCheckBox* chkServicios() const { return m_servicios; }
    QCheckBox* chkKits() const { return m_kits; }
    QCheckBox* chkNumerosSerie() const { return m_serie; }
    QComboBox* cmbExistencia() const { return m_existenciaIncluye; }
    QLineEdit* edtExistencia() const { return m_existencia; }
    QComboBox* cmbVentaAnual() const { return m_ventaIncluye; }
    QLineEdit* edtVentaAnual() const { return m_venta; }
    QLineEdit* edtCompraInicial() const { return m_fechas[0]; }
    QLineEdit* edtCompraFinal() const { return m_fechas[1]; }
    QLineEdit* edtVentaInicial() const { return m_fechas[2]; }
    QLineEdit* edtVentaFinal() const { return m_fechas[3]; }
    QCheckBox* chkTodasLineas() const { return m_todasLineas; }
    QListWidget* lstLineas() const { return m_lineas; }
    QListWidget* lstAdicionales() const { return m_adicionales; }
    QCheckBox* chkObservaciones() const { return m_observaciones; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void tiposCambiados();
    void todasCambiada();
    void lineaCambiada();
    void verificaRango();
    void verificaFecha(QLineEdit* caja);
    void verificaFechas(int grupo);
    void cargaAdicionales();

    ImportaInventarioData& m_datos;
    QString m_dirTienda;
    int m_categoria;
    short m_almacenInicial;
    short m_almacenAceptado;
    bool m_cerrando = false;
    OpcionesInventario m_cargadas;
    QLineEdit* m_almacen = nullptr;
    QLabel* m_destino = nullptr;
    TConsulta* m_desde = nullptr;
    TConsulta* m_hasta = nullptr;
    QCheckBox* m_productos = nullptr;
    QCheckBox* m_servicios = nullptr;
    QCheckBox* m_kits = nullptr;
    QCheckBox* m_serie = nullptr;
    QComboBox* m_existenciaIncluye = nullptr;
    QLineEdit* m_existencia = nullptr;
    QComboBox* m_ventaIncluye = nullptr;
    QLineEdit* m_venta = nullptr;
    std::array<QLineEdit*, 4> m_fechas{};
    QCheckBox* m_todasLineas = nullptr;
    QListWidget* m_lineas = nullptr;
    QListWidget* m_adicionales = nullptr;
    QPushButton* m_botonAdicionales = nullptr;
    QCheckBox* m_observaciones = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    bool m_completado = false;
    bool m_actualizandoLineas = false;
};

// Opens the import into category `categoria` of the open store of `dtm` with the
// program's ERP interface object, under the store's inventory lock (nothing happens
// when the store has no lock row; another station's lock is reported with its text);
// with `verificaMultialmacen` the central data module's multi-warehouse check runs
// first and a refusal keeps the window closed (the catalogue frame asks it; the
// wizard asks it itself before). Answers whether a run completed. Failures are
// reported through the message service.
bool ImportaInventario(TdtmPrincipal& dtm, int categoria, QWidget* padre,
                       bool verificaMultialmacen = false);

// How the product to add is chosen: the ERP's on-demand catalogue of products
// (MuestraAyudaXDemanda) at warehouse `almacen`; false when cancelled.
using EligeProductoVaro = std::function<bool(CursorVaro& cursor, short almacen, QString& clave)>;

// "Alta..." of the catalogue's products ("Nuevo producto..." of its menu): one product
// chosen in the ERP's catalogue (`elige`; the catalogue window when empty) added to
// category `categoria` of the open store of `dtm` (AltaProducto.h), through the
// program's ERP interface object. Answers the product's key when it was put into the
// category, empty otherwise; failures are reported through the message service.
QString AltaProductoVaro(TdtmPrincipal& dtm, int categoria, QWidget* padre,
                         EligeProductoVaro elige = {});

}  // namespace sa::storeadmin

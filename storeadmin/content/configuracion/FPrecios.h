#pragma once
// TfrmPrecios ("Precios"): which ERP price becomes the store price (Tienda.ini
// [IMPORTARPRODUCTOS] PrecioStoreAdmin) and whether the web store shows prices with
// taxes (TIENDAS.PRE_CON_IVA). The configuration dialog shows it without the migration
// note; "&Aceptar" stores the choice, posts the tax switch when it changed, marks the
// prices for the next synchronization and answers whether the prices changed. Closing
// otherwise writes nothing.

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class TfrmPrecios : public QDialog {
public:
    static constexpr int kAyuda = 150;
    static const QStringList& Precios();

    // `tiendas` positioned on the store's row; `grabaTienda` posts it in edit.
    TfrmPrecios(tabledb::Table& tiendas, QString carpetaTienda,
                std::function<void(tabledb::Table&)> grabaTienda, QWidget* parent = nullptr);

    // Shows or hides the note about version-1.0 formulas (and places the controls).
    void MuestraNota(bool muestra);
    // "&Aceptar".
    void Acepta();
    // After "&Aceptar": whether the store's prices are to be rewritten.
    bool PreciosCambiados() const { return m_cambiados; }

    QComboBox* Lista() const { return m_lista; }
    QCheckBox* ConImpuestos() const { return m_conIva; }

private:
    tabledb::Table& m_tiendas;
    QString m_carpetaTienda;
    std::function<void(tabledb::Table&)> m_grabaTienda;
    QComboBox* m_lista = nullptr;
    QCheckBox* m_conIva = nullptr;
    QLabel* m_nota = nullptr;
    int m_anterior = 0;
    bool m_conIvaAnterior = false;
    bool m_cambiados = false;
};

}  // namespace sa::storeadmin

#pragma once
// TfrmAyudaXDemanda: the on-demand catalogue of an ERP entity ("Catálogo de
// Clientes", "... de Productos", "... de Vendedores", "... de Conceptos"), a grid of
// two columns (key, description) filled a page at a time by TDatosXDemanda; choosing
// a row answers its key. MuestraAyudaXDemanda opens it modally for a lookup edit.
//
// Keys in the grid: Home loads from the first record, End up to the last, Up on the
// top row loads the page before, Down on the bottom row the page after (keyed
// entities only). "&Aceptar" or a double click accepts when the current row has a
// key. The window reads nothing until it is positioned, and never the whole file.

#include "consultaerp/DatosXDemanda.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

namespace sa::storeadmin {

class CursorVaro;

class TfrmAyudaXDemanda : public QDialog {
public:
    TfrmAyudaXDemanda(CursorVaro& cursor, short entidad, short almacen = 0,
                      QWidget* parent = nullptr);

    // The window's caption by entity; empty for an entity without a catalogue.
    static QString Titulo(short entidad);

    // Fills the grid at the typed key (TDatosXDemanda::Posiciona).
    void Posiciona(const QString& texto);
    // The key of the row last selected.
    const QString& Clave() const { return m_clave; }

    TDatosXDemanda& Datos() { return m_datos; }
    QTableWidget* Rejilla() const { return m_rejilla; }
    QPushButton* Aceptar() const { return m_aceptar; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void llenaRejilla();
    void filaElegida(int fila);
    void acepta();
    // Runs a page operation of the data, reporting its errors.
    template <typename Operacion>
    void pagina(Operacion operacion);

    TDatosXDemanda m_datos;
    QTableWidget* m_rejilla = nullptr;
    QPushButton* m_aceptar = nullptr;
    QString m_clave;
};

// Shows the catalogue of the ERP file `archivo` ("CLIENTES", "PRODUCTOS",
// "VENDEDORES", or a concept file name) positioned at `texto` and answers whether the
// user accepted a row; `resultado` starts as `texto` and becomes the key chosen. The
// cursor open before is closed; errors of the cursor reach the caller.
bool MuestraAyudaXDemanda(QWidget* owner, const QString& archivo, const QString& texto,
                          QString& resultado, short almacen, CursorVaro& cursor);

}  // namespace sa::storeadmin

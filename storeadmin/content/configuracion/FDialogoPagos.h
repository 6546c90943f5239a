#pragma once
// TfrmDialogoPagos ("Editando tipo de pago"): the editor of one payment type of the
// store over TiposPago (configuracion/TiposPago.h). Tab "General": enabled, name,
// the text shown with the type (255 characters) and the receivables concept; tab
// "Bancos" (type 6 only): the banks' data, digits only. The service's card (type 1)
// can be enabled only when the store charges through the service (COBRA_MURAL), and
// its name is fixed; it shows the contract note and its link. "&Aceptar" saves the
// type (and its card partner) in one transaction; "&Cancelar" writes nothing.

#include "configuracion/TiposPago.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfrmDialogoPagos : public QDialog {
public:
    static constexpr int kAyuda = 99;

    // `tipos` works on the store's database `tienda` (which holds CONCCXC);
    // `contrato` is the address of the service's contract page.
    TfrmDialogoPagos(TiposPago& tipos, tabledb::Database& tienda, int clave, bool cobraMural,
                     const QString& contrato, QWidget* parent = nullptr);

    // "&Aceptar": false when the save failed (the box was shown).
    bool Acepta();

    QCheckBox* Habilitado() const { return m_habilitado; }
    QLineEdit* Nombre() const { return m_nombre; }
    QPlainTextEdit* Leyenda() const { return m_leyenda; }
    QComboBox* Concepto() const { return m_concepto; }
    QTabWidget* Pestanas() const { return m_pestanas; }
    QLineEdit* Banco(int indice) const { return m_bancos.at(indice); }

private:
    TiposPago& m_tipos;
    TipoPago m_tipo;
    QTabWidget* m_pestanas = nullptr;
    QCheckBox* m_habilitado = nullptr;
    QLineEdit* m_nombre = nullptr;
    QPlainTextEdit* m_leyenda = nullptr;
    QComboBox* m_concepto = nullptr;
    QList<QLineEdit*>
        m_bancos;  // NUM_CONTRATO, NOMBRE_RESP, DIR_RESP, TEL_RESP, PUESTO_RESP, NOM_BANCO
};

}  // namespace sa::storeadmin

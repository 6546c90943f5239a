#pragma once
// TfrmMensajesPagos ("Confirmación"): asks whether the web payment is to be credited
// to the ERP invoice, with the receivable concept to use. The list offers the credit
// concepts that take a reference (TIPO 'A', CON_REFER 'S') and the placeholder
// concept -1, which cannot be accepted.

#include <QDialog>

class QComboBox;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfrmMensajesPagos : public QDialog {
public:
    TfrmMensajesPagos(sa::tabledb::Database& tienda, const QStringList& lineas, int cveCxc,
                      QWidget* parent = nullptr);

    int Concepto() const;
    void EligeConcepto(int numero);
    QComboBox* Conceptos() const { return m_conceptos; }
    // "&Sí": refused with a message while the placeholder is chosen.
    void Si();

private:
    QComboBox* m_conceptos = nullptr;
};

}  // namespace sa::storeadmin

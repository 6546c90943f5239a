#pragma once
// The base of the two choice dialogs of the translation's tasks page: whether to copy
// the version-1.0 store's inventory (TFTraduceInventario, FTraducirInventario.h) or
// customers and visitors (TfTraduceCliente, FTraducirCliente.h), or to import them
// from the ERP instead. Both are one radio
// group "Seleccione una opción " with two items, an explanation under it that
// follows the chosen item, "&Aceptar" and "&Cancelar". They open with the first item
// chosen. Importar() is the answer: true when the second item (the ERP) is chosen.

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace sa::storeadmin {

class TOpcionTraduccion : public QDialog {
public:
    bool Importar() const { return m_importar; }
    QRadioButton* opcion(int i) const { return i == 0 ? m_traducir : m_importarErp; }
    QLabel* Label1() const { return m_explicacion; }
    QPushButton* btnAcepta() const { return m_acepta; }

protected:
    TOpcionTraduccion(const QString& titulo, const QString& traducir, const QString& importar,
                      const QString& explicaTraducir, const QString& explicaImportar,
                      int anchoExplicacion, QWidget* parent);

private:
    void rgrpOpcionClick(int indice);

    QString m_explicaciones[2];
    QRadioButton* m_traducir = nullptr;
    QRadioButton* m_importarErp = nullptr;
    QLabel* m_explicacion = nullptr;
    QPushButton* m_acepta = nullptr;
    bool m_importar = false;
};

}  // namespace sa::storeadmin

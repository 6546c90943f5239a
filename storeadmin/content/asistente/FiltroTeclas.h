#pragma once
// FiltroTeclas: the access-key filters of the store system on a line edit: characters
// the filter refuses are not typed, and Delete is refused where it would bring a
// digit to the front of a key. The filter is a child of its edit.

#include <QObject>

class QLineEdit;

namespace sa::storeadmin {

class FiltroTeclas : public QObject {
public:
    enum class Modo { Clave, Alfanumerica };
    FiltroTeclas(Modo modo, QLineEdit* edit);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    Modo m_modo;
    QLineEdit* m_edit;
};

}  // namespace sa::storeadmin

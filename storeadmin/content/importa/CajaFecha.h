#pragma once
// CajaFecha: a date box of the product import ("dd/mm/aaaa"). It takes only digits,
// '/' and backspace; F2 opens its calendar, a popup below the box showing the box's
// date (today when the box holds none); choosing a day writes it into the box as
// "dd/MM/yyyy" and closes the calendar, Esc closes it and leaves the box as it was.

#include <QLineEdit>

class QCalendarWidget;

namespace sa::storeadmin {

class CajaFecha : public QLineEdit {
public:
    static constexpr const char* kFormato = "dd/MM/yyyy";

    explicit CajaFecha(QWidget* parent = nullptr);

    // F2: the calendar opened below the box.
    void AbreCalendario();
    QCalendarWidget* Calendario() const { return m_calendario; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCalendarWidget* m_calendario = nullptr;
};

}  // namespace sa::storeadmin

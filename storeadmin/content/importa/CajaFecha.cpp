/*
 * Couples a date line edit with a popup calendar, so that a day typed or picked ends up as the
 * same text.
 */
#include "importa/CajaFecha.h"

#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace sa::storeadmin {

CajaFecha::CajaFecha(QWidget* parent) : QLineEdit(parent) {
    // Digits, '/' and backspace only.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    setToolTip(QStringLiteral("F2 - Calendario"));
    // Owned by the box as its child, yet the Popup flag makes it a window of its own that can
    // reach beyond the form.
    m_calendario = new QCalendarWidget(this);
    m_calendario->setWindowFlags(Qt::Popup);
    m_calendario->setGridVisible(true);
    m_calendario->hide();
    connect(m_calendario, &QCalendarWidget::clicked, this, [this](QDate dia) {
        setText(dia.toString(QString::fromLatin1(kFormato)));
        m_calendario->hide();
        setFocus();
    });
    // Enter on a day is relayed as a click, so both run the lambda above.
    connect(m_calendario, &QCalendarWidget::activated, m_calendario, &QCalendarWidget::clicked);
}

void CajaFecha::AbreCalendario() {
    // Text that is no date, such as "12/", opens the calendar at today.
    const QDate dia = QDate::fromString(text().trimmed(), QString::fromLatin1(kFormato));
    m_calendario->setSelectedDate(dia.isValid() ? dia : QDate::currentDate());
    m_calendario->adjustSize();
    m_calendario->move(mapToGlobal(QPoint(0, height())));
    m_calendario->show();
    m_calendario->setFocus();
}

void CajaFecha::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        AbreCalendario();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace sa::storeadmin

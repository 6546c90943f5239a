/*
 * Prints a QString in quotes, a QStringList as quoted items in braces, such as {"a", "b"}, and a
 * QUrl as its bare toString text.
 */
#pragma once
// Lets GoogleTest print Qt values in failure messages.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join("\", \"").prepend('"').append('"').toStdString() << '}';
}
inline void PrintTo(const QUrl& url, std::ostream* os) {
    *os << url.toString().toStdString();
}

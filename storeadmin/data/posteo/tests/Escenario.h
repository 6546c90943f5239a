#pragma once
// A store ready to post into an ERP: a fixture ERP installation (the build's ERP
// stack copied into its program folder, company 1 of the ERP fixture), a stores
// registry with store 3 pointing at it, and the store's database with a pending web
// order 45 of ERP customer 1 (two lines, cash payment), a visitor 37 and the tables
// the postings read. Shared by the tests and by the station program that a test stops
// half-way.

#include <QString>
#include <QVariant>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "tabledb/TableDb.h"

namespace posteo_test {

inline constexpr int kTienda = 3;
inline const QString kPedido = QStringLiteral("45");
inline const QString kVisitante = QStringLiteral("37");

struct Carpetas {
    std::filesystem::path raiz;
    std::filesystem::path erp() const { return raiz / "erp"; }
    std::filesystem::path datos() const { return raiz / "erp" / "datos01"; }
    std::filesystem::path registro() const { return raiz / "Tiendas"; }
    std::filesystem::path tienda() const { return raiz / "Tienda3"; }
    std::filesystem::path ini() const { return raiz / "STOREADMIN.Ini"; }
    QString q(const std::filesystem::path& p) const { return QString::fromStdString(p.string()); }
};

// Builds everything under `raiz`.
void creaEscenario(const Carpetas& c);
// Connects the program's global ERP interface object to the fixture company.
void conectaErp(const Carpetas& c);

// Appends one row with the given fields.
void agrega(sa::tabledb::Table& tabla,
            std::initializer_list<std::pair<const char*, QVariant>> campos);
// Changes fields of the row found by its primary key.
void cambia(sa::tabledb::Database& bd, const char* tabla, const QVariantList& clave,
            std::initializer_list<std::pair<const char*, QVariant>> campos);

}  // namespace posteo_test

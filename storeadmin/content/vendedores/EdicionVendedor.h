#pragma once
// EdicionVendedor: the seller detail window's work on the row, without widgets.
//
// As for visitors (EdicionVisitante.h): the window's own cursor of VENDEDORES in
// cached-update mode; the check writes the access key, the password (only when
// typed; the box starts with the placeholder), the e-mail and the suspended mark into
// the cached copy; Accept or Apply writes them, and marks the sellers' change log in
// the same transaction, only when a stored field changed. An untouched window passes
// the check without writing.

#include "visitantes/AccesoWeb.h"

#include <QString>

#include <map>
#include <memory>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class VendedoresData;

class EdicionVendedor {
public:
    enum class Movimiento { Primero, Anterior, Siguiente, Ultimo };

    EdicionVendedor(VendedoresData& datos, const QString& vendedor);
    ~EdicionVendedor();
    EdicionVendedor(const EdicionVendedor&) = delete;
    EdicionVendedor& operator=(const EdicionVendedor&) = delete;

    QString Clave() const { return m_clave; }
    QString Campo(const char* campo) const;
    bool Suspendido() const;

    // The check (boxes shown); `tocado` false passes without writing.
    FallaAcceso Checa(const DatosAcceso& datos, bool suspendido, bool tocado);
    // Accept / Apply: false when the check or the write failed.
    bool Acepta(const DatosAcceso& datos, bool suspendido, bool tocado);
    bool Mueve(Movimiento m);
    void Cancela();

private:
    void editaFila();
    void postea();
    std::map<QString, QString> copia() const;

    VendedoresData& m_datos;
    std::unique_ptr<sa::tabledb::Table> m_tabla;
    QString m_clave;
    std::map<QString, QString> m_original;
    bool m_cambios = false;
};

}  // namespace sa::storeadmin

#pragma once
// EdicionVendedor: the seller detail window's work on the row, without widgets.
//
// As for visitors (EdicionVisitante.h): the window's own cursor of VENDEDORES in
// cached-update mode; the check writes the access key, the password (only when
// typed; the box starts with the placeholder), the e-mail and the suspended mark into
// the cached copy; Accept or Apply writes them, and marks the sellers' change log in
// the same transaction, only when a stored field changed. An untouched window passes
// the check without writing.

#include "accesoweb/AccesoWeb.h"
#include "visitantes/WebAccessRow.h"

#include <QString>

namespace sa::storeadmin {

class VendedoresData;

class EdicionVendedor {
public:
    using Movimiento = WebAccessRow::Movimiento;

    EdicionVendedor(VendedoresData& datos, const QString& vendedor);
    ~EdicionVendedor();
    EdicionVendedor(const EdicionVendedor&) = delete;
    EdicionVendedor& operator=(const EdicionVendedor&) = delete;

    QString Clave() const { return m_fila.clave(); }
    QString Campo(const char* campo) const;
    bool Suspendido() const;

    // The check (boxes shown); `tocado` false passes without writing.
    FallaAcceso Checa(const DatosAcceso& datos, bool suspendido, bool tocado);
    // Accept / Apply: false when the check or the write failed.
    bool Acepta(const DatosAcceso& datos, bool suspendido, bool tocado);
    // The web-access check alone, without boxes nor writes: the failure the window
    // points at when Accept refuses.
    FallaAcceso Falla(const DatosAcceso& datos) const {
        return m_fila.fallaAcceso(datos, Persona::Vendedor);
    }
    bool Mueve(Movimiento m);
    void Cancela();

private:
    WebAccessRow m_fila;
    bool m_cambios = false;
};

}  // namespace sa::storeadmin

/*
 * Edits one VENDEDORES row through m_fila and tracks whether there is anything to write. Checa
 * validates the access data and puts it in the cached row, raising m_cambios when the row differs.
 * Acepta runs Checa first and writes the row together with its change log only if that flag is up,
 * while Cancela drops both the edits and the flag.
 */
#include "vendedores/EdicionVendedor.h"

#include "changelog/MBitacora.h"
#include "tabledb/TableDb.h"
#include "vendedores/VendedoresData.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {

const char* const kCampos[] = {"CVE_ACCESO", "CONTRASENA", "CORREO", "SUSPENDIDO"};

}  // namespace

EdicionVendedor::EdicionVendedor(VendedoresData& datos, const QString& vendedor)
    : m_fila(datos.Tienda(), QStringLiteral("VENDEDORES"), "CVE_VEND", kCampos, vendedor,
             vendedores::kRegistroBloqueado) {}

EdicionVendedor::~EdicionVendedor() = default;

QString EdicionVendedor::Campo(const char* campo) const {
    return m_fila.campo(campo);
}

bool EdicionVendedor::Suspendido() const {
    return m_fila.tabla().field(QStringLiteral("SUSPENDIDO")).asBoolean();
}

FallaAcceso EdicionVendedor::Checa(const DatosAcceso& d, bool suspendido, bool tocado) {
    if (!tocado)
        return FallaAcceso::Ninguna;
    // A refused check returns before edita, so the values in the cached row stay as they were.
    const FallaAcceso falla = m_fila.checaAcceso(d, Persona::Vendedor);
    if (falla != FallaAcceso::Ninguna)
        return falla;
    m_fila.edita();
    Table& tabla = m_fila.tabla();
    tabla.setValue(QStringLiteral("CVE_ACCESO"), d.clave);
    if (ContrasenaEscrita(d.contrasena))
        tabla.setValue(QStringLiteral("CONTRASENA"), d.contrasena);
    tabla.setValue(QStringLiteral("CORREO"), d.correo);
    tabla.setValue(QStringLiteral("SUSPENDIDO"), suspendido);
    m_fila.postea();
    // Raised but not lowered here, so a later check that changes nothing cannot hide a change
    // still waiting for Acepta.
    if (m_fila.cambiada())
        m_cambios = true;
    return falla;
}

bool EdicionVendedor::Acepta(const DatosAcceso& d, bool suspendido, bool tocado) {
    return GrabaConAviso("Vendedor", m_fila.clave(), [&] {
        if (Checa(d, suspendido, tocado) != FallaAcceso::Ninguna)
            return false;
        if (!m_cambios)
            return true;
        m_fila.aplica([](changelog::TdtmBitacora& b) { b.tblVendedores().open(); },
                      [](changelog::TdtmBitacora& b) { b.RegistraVendedores(); });
        // Lowered only once aplica has returned; if it leaves by an exception, the change still
        // counts as pending.
        m_cambios = false;
        m_fila.relee();
        return true;
    });
}

bool EdicionVendedor::Mueve(Movimiento m) {
    return m_fila.mueve(m);
}

void EdicionVendedor::Cancela() {
    m_fila.descarta();
    m_cambios = false;
}

}  // namespace sa::storeadmin

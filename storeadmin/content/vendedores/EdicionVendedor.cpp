#include "vendedores/EdicionVendedor.h"

#include "changelog/MBitacora.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "vendedores/VendedoresData.h"

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

const char* const kCampos[] = {"CVE_ACCESO", "CONTRASENA", "CORREO", "SUSPENDIDO"};

}  // namespace

EdicionVendedor::EdicionVendedor(VendedoresData& datos, const QString& vendedor)
    : m_datos(datos),
      m_tabla(std::make_unique<Table>(datos.Tienda(), QStringLiteral("VENDEDORES"))),
      m_clave(vendedor) {
    m_tabla->open();
    m_tabla->beginCachedUpdates();
    if (!m_tabla->findKey({vendedor}))
        throw sa::UserError(vendedores::kRegistroBloqueado);
    editaFila();
    m_tabla->cancel();
    m_original = copia();
}

EdicionVendedor::~EdicionVendedor() {
    try {
        if (m_tabla->state() != sa::tabledb::TableState::Browse)
            m_tabla->cancel();
        m_tabla->cancelUpdates();
    } catch (const std::exception&) {
    }
}

QString EdicionVendedor::Campo(const char* campo) const {
    return m_tabla->field(QLatin1String(campo)).asString();
}

bool EdicionVendedor::Suspendido() const {
    return m_tabla->field(QStringLiteral("SUSPENDIDO")).asBoolean();
}

std::map<QString, QString> EdicionVendedor::copia() const {
    std::map<QString, QString> r;
    for (const char* c : kCampos)
        r[QLatin1String(c)] = Campo(c);
    return r;
}

void EdicionVendedor::editaFila() {
    if (m_tabla->state() == sa::tabledb::TableState::Edit)
        return;
    try {
        m_tabla->edit();
    } catch (const sa::tabledb::Error&) {
        throw sa::UserError(vendedores::kRegistroBloqueado);
    }
}

void EdicionVendedor::postea() {
    try {
        Reintenta([&] { m_tabla->post(); }, accesoweb::kIntentosGrabar, accesoweb::kNoSePudoGrabar);
    } catch (...) {
        m_tabla->cancel();
        throw;
    }
}

FallaAcceso EdicionVendedor::Checa(const DatosAcceso& d, bool suspendido, bool tocado) {
    if (!tocado)
        return FallaAcceso::Ninguna;
    DatosAcceso datos = d;
    datos.claveGuardada = Campo("CVE_ACCESO");
    const FallaAcceso falla = ChecaAcceso(datos, [&](const QString& clave) {
        return ClaveAccesoEnUso(m_datos.Tienda(), clave, Persona::Vendedor, m_clave);
    });
    if (falla == FallaAcceso::CorreoInvalido) {
        ui::showWarning(TextoFalla(falla, Persona::Vendedor));
        return falla;
    }
    if (falla != FallaAcceso::Ninguna) {
        ui::showInformation(TextoFalla(falla, Persona::Vendedor));
        return falla;
    }
    editaFila();
    m_tabla->setValue(QStringLiteral("CVE_ACCESO"), d.clave);
    if (ContrasenaEscrita(d.contrasena))
        m_tabla->setValue(QStringLiteral("CONTRASENA"), d.contrasena);
    m_tabla->setValue(QStringLiteral("CORREO"), d.correo);
    m_tabla->setValue(QStringLiteral("SUSPENDIDO"), suspendido);
    postea();
    if (copia() != m_original)
        m_cambios = true;
    return falla;
}

bool EdicionVendedor::Acepta(const DatosAcceso& d, bool suspendido, bool tocado) {
    try {
        if (Checa(d, suspendido, tocado) != FallaAcceso::Ninguna)
            return false;
        if (!m_cambios)
            return true;
        {
            changelog::TdtmBitacora bitacora(m_datos.Tienda());
            bitacora.tblVendedores().open();
            sa::tabledb::Transaction tx(m_datos.Tienda());
            Reintenta([&] { m_tabla->applyUpdates(); }, accesoweb::kIntentosGrabar,
                      accesoweb::kNoSePudoGrabar);
            bitacora.RegistraVendedores();
            tx.commit();
        }
        m_cambios = false;
        if (!m_tabla->cachedUpdates())
            m_tabla->beginCachedUpdates();
        m_tabla->refresh();
        m_tabla->findKey({m_clave});
        m_original = copia();
        return true;
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        qWarning("Vendedor %s sin grabar: %s", qUtf8Printable(m_clave), e.what());
        ui::showError(QString::fromUtf8(accesoweb::kNoSePudoGrabar));
    }
    return false;
}

bool EdicionVendedor::Mueve(Movimiento m) {
    if (m_tabla->state() != sa::tabledb::TableState::Browse)
        m_tabla->cancel();
    bool hay = false;
    switch (m) {
        case Movimiento::Primero:
            hay = m_tabla->first();
            break;
        case Movimiento::Anterior:
            hay = m_tabla->prior();
            break;
        case Movimiento::Siguiente:
            hay = m_tabla->next();
            break;
        case Movimiento::Ultimo:
            hay = m_tabla->last();
            break;
    }
    const QString nueva = Campo("CVE_VEND");
    if (!hay && nueva == m_clave)
        return false;
    m_clave = nueva;
    m_original = copia();
    return true;
}

void EdicionVendedor::Cancela() {
    if (m_tabla->state() != sa::tabledb::TableState::Browse)
        m_tabla->cancel();
    m_tabla->cancelUpdates();
    m_tabla->beginCachedUpdates();
    m_cambios = false;
    m_tabla->findKey({m_clave});
    m_original = copia();
}

}  // namespace sa::storeadmin

/*
 * Keeps a detail window's cursor on one row through edit, post, write and reread. Construction
 * finds the row, tries its lock and takes the first snapshot; edita and postea then change only
 * the cached copy, which aplica writes together with the log entries. relee has to follow aplica,
 * because until then cambiada still compares with the values from before the write. relee,
 * descarta and a successful mueve retake the snapshot, so that m_original keeps describing the row
 * named by m_clave.
 */
#include "visitantes/WebAccessRow.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;
using sa::tabledb::TableState;
namespace ui = sa::ui;

WebAccessRow::WebAccessRow(sa::tabledb::Database& tienda, const QString& tabla,
                           const char* campoClave, std::span<const char* const> campos,
                           const QString& clave, const char* bloqueado)
    : m_tienda(tienda),
      m_tabla(std::make_unique<Table>(tienda, tabla)),
      m_campoClave(campoClave),
      m_campos(campos),
      m_bloqueado(bloqueado),
      m_clave(clave) {
    m_tabla->open();
    m_tabla->beginCachedUpdates();
    if (!m_tabla->findKey({clave}))
        throw sa::UserError(m_bloqueado);
    // A row another station holds is refused when the window opens, not at Accept.
    edita();
    // The edit above only tried the lock; ending it here lets the window start in Browse with
    // nothing pending.
    m_tabla->cancel();
    m_original = copia();
}

WebAccessRow::~WebAccessRow() {
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        if (m_tabla->state() != TableState::Browse)
            m_tabla->cancel();
        m_tabla->cancelUpdates();
    } catch (const std::exception&) {
    }
}

QString WebAccessRow::campo(const char* nombre) const {
    return m_tabla->field(QLatin1String(nombre)).asString();
}

std::map<QString, QString> WebAccessRow::copia() const {
    std::map<QString, QString> r;
    for (const char* c : m_campos)
        r[QLatin1String(c)] = campo(c);
    return r;
}

FallaAcceso WebAccessRow::fallaAcceso(const DatosAcceso& d, Persona quien) const {
    DatosAcceso datos = d;
    // The row's own key replaces whatever the caller put there, so an unchanged key is recognised
    // by what the row holds.
    datos.claveGuardada = campo("CVE_ACCESO");
    return ChecaAcceso(datos, [&](const QString& clave) {
        // m_clave goes along so that the person's own row does not count as another user of the
        // key.
        return ClaveAccesoEnUso(m_tienda, clave, quien, m_clave);
    });
}

FallaAcceso WebAccessRow::checaAcceso(const DatosAcceso& d, Persona quien) const {
    const FallaAcceso falla = fallaAcceso(d, quien);
    if (falla == FallaAcceso::CorreoInvalido)
        ui::showWarning(TextoFalla(falla, quien));
    else if (falla != FallaAcceso::Ninguna)
        ui::showInformation(TextoFalla(falla, quien));
    return falla;
}

void WebAccessRow::edita() {
    if (m_tabla->state() == TableState::Edit)
        return;
    try {
        m_tabla->edit();
    } catch (const sa::tabledb::Error&) {
        throw sa::UserError(m_bloqueado);
    }
}

void WebAccessRow::postea() {
    try {
        Reintenta([&] { m_tabla->post(); }, accesoweb::kIntentosGrabar, accesoweb::kNoSePudoGrabar);
    } catch (...) {
        // Leaves edit mode before the error goes on; otherwise the next edita would return early
        // on the failed edit.
        m_tabla->cancel();
        throw;
    }
}

void WebAccessRow::aplica(const std::function<void(sa::changelog::TdtmBitacora&)>& abre,
                          const std::function<void(sa::changelog::TdtmBitacora&)>& registra) {
    changelog::TdtmBitacora bitacora(m_tienda);
    abre(bitacora);
    sa::tabledb::Transaction tx(m_tienda);
    Reintenta([&] { m_tabla->applyUpdates(); }, accesoweb::kIntentosGrabar,
              accesoweb::kNoSePudoGrabar);
    // Runs before the commit: if an entry throws, the commit is skipped for the row's changes too.
    registra(bitacora);
    tx.commit();
}

void WebAccessRow::relee() {
    if (!m_tabla->cachedUpdates())
        m_tabla->beginCachedUpdates();
    m_tabla->refresh();
    m_tabla->findKey({m_clave});
    m_original = copia();
}

void WebAccessRow::descarta() {
    if (m_tabla->state() != TableState::Browse)
        m_tabla->cancel();
    m_tabla->cancelUpdates();
    m_tabla->beginCachedUpdates();
    m_tabla->findKey({m_clave});
    m_original = copia();
}

bool WebAccessRow::mueve(Movimiento m) {
    if (m_tabla->state() != TableState::Browse)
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
    const QString nueva = campo(m_campoClave);
    // A failed move counts as none only when the key is the same: next() on the last row returns
    // false here and keeps the snapshot. If the cursor did land on another key, m_clave must
    // follow it.
    if (!hay && nueva == m_clave)
        return false;
    m_clave = nueva;
    m_original = copia();
    return true;
}

bool GrabaConAviso(const char* persona, const QString& clave, const std::function<bool()>& graba) {
    try {
        return graba();
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        // Only the log gets this cause; the user sees the general text.
        qWarning("%s %s sin grabar: %s", persona, qUtf8Printable(clave), e.what());
        ui::showError(QString::fromUtf8(accesoweb::kNoSePudoGrabar));
    }
    return false;
}

}  // namespace sa::storeadmin

#include "visitantes/EdicionVisitante.h"

#include "changelog/MBitacora.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "visitantes/VisitantesData.h"

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

// The stored fields the window writes; a change of any of them is logged.
const char* const kCampos[] = {"CVE_ACCESO",   "CONTRASENA",   "EMAIL",       "CVE_VEND",
                               "CVE_NIVEL1_E", "CVE_NIVEL2_E", "CVE_NIVEL3_E"};

}  // namespace

EdicionVisitante::EdicionVisitante(VisitantesData& datos, const QString& visitante)
    : m_datos(datos),
      m_tabla(std::make_unique<Table>(datos.Tienda(), QStringLiteral("VISITANTES"))),
      m_clave(visitante) {
    m_tabla->open();
    m_tabla->beginCachedUpdates();
    if (!m_tabla->findKey({visitante}))
        throw sa::UserError(visitantes::kRegistroBloqueado);
    // A row another station holds is refused when the window opens, not at Accept.
    editaFila();
    m_tabla->cancel();
    m_original = copia();
}

EdicionVisitante::~EdicionVisitante() {
    try {
        if (m_tabla->state() != sa::tabledb::TableState::Browse)
            m_tabla->cancel();
        m_tabla->cancelUpdates();
    } catch (const std::exception&) {
    }
}

Table& EdicionVisitante::fila() const {
    return *m_tabla;
}

QString EdicionVisitante::Campo(const char* campo) const {
    return m_tabla->field(QLatin1String(campo)).asString();
}

std::map<QString, QString> EdicionVisitante::copia() const {
    std::map<QString, QString> r;
    for (const char* c : kCampos)
        r[QLatin1String(c)] = Campo(c);
    return r;
}

void EdicionVisitante::notaCambios() {
    if (copia() != m_original)
        m_cambiados.insert(m_clave);
}

bool EdicionVisitante::HayCambios() const {
    return !m_cambiados.isEmpty() || copia() != m_original;
}

void EdicionVisitante::editaFila() {
    if (m_tabla->state() == sa::tabledb::TableState::Edit)
        return;
    try {
        m_tabla->edit();
    } catch (const sa::tabledb::Error&) {
        throw sa::UserError(visitantes::kRegistroBloqueado);
    }
}

void EdicionVisitante::postea() {
    try {
        Reintenta([&] { m_tabla->post(); }, accesoweb::kIntentosGrabar, accesoweb::kNoSePudoGrabar);
    } catch (...) {
        m_tabla->cancel();
        m_tabla->cancelUpdates();
        m_tabla->beginCachedUpdates();
        m_cambiados.clear();
        m_tabla->findKey({m_clave});
        m_original = copia();
        throw;
    }
}

QStringList EdicionVisitante::Vendedores() const {
    QStringList r{QString()};
    Table t(m_datos.Tienda(), QStringLiteral("VENDEDORES"));
    t.open();
    for (bool hay = t.first(); hay; hay = t.next())
        r << t.field(QStringLiteral("CVE_VEND")).asString();
    return r;
}

QString EdicionVisitante::Zona() const {
    Table z(m_datos.Tienda(), QStringLiteral("ZONAS"));
    z.open();
    QString r;
    for (int n = 3; n >= 1; --n) {
        const QString k = Campo(QStringLiteral("CVE_NIVEL%1_E").arg(n).toLatin1().constData());
        if (k.isEmpty() || !z.findKey({k}))
            continue;
        const QString t = z.field(QStringLiteral("TEXTO")).asString();
        r = r.isEmpty() ? t : r + QStringLiteral(" - ") + t;
    }
    return r;
}

QString EdicionVisitante::Region() const {
    Table z(m_datos.Tienda(), QStringLiteral("ZONAS"));
    z.open();
    QString r;
    for (int n = 3; n >= 1; --n) {
        const QString k = Campo(QStringLiteral("CVE_NIVEL%1_E").arg(n).toLatin1().constData());
        if (k.isEmpty() || !z.findKey({k}))
            continue;
        const QString padre = z.field(QStringLiteral("CVE_PADRE")).asString();
        if (padre.isEmpty() || !z.findKey({padre}))
            continue;
        const QString t = z.field(QStringLiteral("TEXTO")).asString();
        r = r.isEmpty() ? t : r + QStringLiteral(" - ") + t;
    }
    return r;
}

FallaAcceso EdicionVisitante::Checa(const DatosAcceso& d) {
    DatosAcceso datos = d;
    datos.claveGuardada = Campo("CVE_ACCESO");
    const FallaAcceso falla = ChecaAcceso(datos, [&](const QString& clave) {
        return ClaveAccesoEnUso(m_datos.Tienda(), clave, Persona::Visitante, m_clave);
    });
    if (falla == FallaAcceso::CorreoInvalido) {
        ui::showWarning(TextoFalla(falla, Persona::Visitante));
        return falla;
    }
    if (falla != FallaAcceso::Ninguna) {
        ui::showInformation(TextoFalla(falla, Persona::Visitante));
        return falla;
    }
    editaFila();
    fila().setValue(QStringLiteral("CVE_ACCESO"), d.clave);
    if (ContrasenaEscrita(d.contrasena))
        fila().setValue(QStringLiteral("CONTRASENA"), d.contrasena);
    fila().setValue(QStringLiteral("EMAIL"), d.correo);
    postea();
    notaCambios();
    return falla;
}

void EdicionVisitante::AsignaZonas(const QString& n1, const QString& n2, const QString& n3) {
    editaFila();
    fila().setValue(QStringLiteral("CVE_NIVEL1_E"), n1);
    fila().setValue(QStringLiteral("CVE_NIVEL2_E"), n2);
    fila().setValue(QStringLiteral("CVE_NIVEL3_E"), n3);
    postea();
    notaCambios();
}

bool EdicionVisitante::Acepta(const DatosAcceso& d, const QString& vendedor) {
    if (Grabado())
        return true;
    try {
        if (Checa(d) != FallaAcceso::Ninguna)
            return false;
        editaFila();
        fila().setValue(QStringLiteral("CVE_VEND"), vendedor);
        postea();
        notaCambios();
        {
            changelog::TdtmBitacora bitacora(m_datos.Tienda());
            bitacora.tblVisitante().open();
            sa::tabledb::Transaction tx(m_datos.Tienda());
            Reintenta([&] { m_tabla->applyUpdates(); }, accesoweb::kIntentosGrabar,
                      accesoweb::kNoSePudoGrabar);
            for (const QString& v : m_cambiados)
                bitacora.RegistraVisitante(v, '*');
            tx.commit();
        }
        m_cambiados.clear();
        if (!m_tabla->cachedUpdates())
            m_tabla->beginCachedUpdates();
        m_tabla->refresh();
        m_tabla->findKey({m_clave});
        m_original = copia();
        return true;
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        qWarning("Visitante %s sin grabar: %s", qUtf8Printable(m_clave), e.what());
        ui::showError(QString::fromUtf8(accesoweb::kNoSePudoGrabar));
    }
    return false;
}

bool EdicionVisitante::Mueve(Movimiento m) {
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
    const QString nueva = Campo("CVE_VISITANTE");
    if (!hay && nueva == m_clave)
        return false;
    m_clave = nueva;
    m_original = copia();
    return true;
}

void EdicionVisitante::Cancela() {
    if (!m_tabla || !m_tabla->isOpen())
        return;
    if (m_tabla->state() != sa::tabledb::TableState::Browse)
        m_tabla->cancel();
    m_tabla->cancelUpdates();
    m_tabla->beginCachedUpdates();
    m_cambiados.clear();
    m_tabla->findKey({m_clave});
    m_original = copia();
}

}  // namespace sa::storeadmin

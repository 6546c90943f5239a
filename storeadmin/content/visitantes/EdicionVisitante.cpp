/*
 * Carries a visitor's edits from the window's boxes to the stored row in two stages. Checa and
 * AsignaZonas fill fields of the cached row, post it and note its key in m_cambiados; Acepta runs
 * the check, adds the seller, and applies everything with one log entry for each noted key. The
 * set outlives a move to another visitor, and is emptied after a successful apply, a failed post
 * or a cancel.
 */
#include "visitantes/EdicionVisitante.h"

#include "changelog/MBitacora.h"
#include "tabledb/TableDb.h"
#include "visitantes/VisitantesData.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {

// The stored fields the window writes; a change of any of them is logged.
const char* const kCampos[] = {"CVE_ACCESO",   "CONTRASENA",   "EMAIL",       "CVE_VEND",
                               "CVE_NIVEL1_E", "CVE_NIVEL2_E", "CVE_NIVEL3_E"};

}  // namespace

EdicionVisitante::EdicionVisitante(VisitantesData& datos, const QString& visitante)
    : m_datos(datos),
      m_fila(datos.Tienda(), QStringLiteral("VISITANTES"), "CVE_VISITANTE", kCampos, visitante,
             visitantes::kRegistroBloqueado) {}

EdicionVisitante::~EdicionVisitante() = default;

QString EdicionVisitante::Campo(const char* campo) const {
    return m_fila.campo(campo);
}

// Looks at the current row only, so it has to run before the cursor moves on. m_cambiados is a
// set: a visitor posted twice, as in Acepta, still gets one log entry.
void EdicionVisitante::notaCambios() {
    if (m_fila.cambiada())
        m_cambiados.insert(m_fila.clave());
}

bool EdicionVisitante::HayCambios() const {
    return !m_cambiados.isEmpty() || m_fila.cambiada();
}

void EdicionVisitante::postea() {
    try {
        m_fila.postea();
    } catch (...) {
        // A post that fails drops every cached change of the window.
        m_fila.descarta();
        // The noted keys go with the dropped changes, or a later apply would log visitors that
        // have nothing to write.
        m_cambiados.clear();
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

// Joins the texts from level 3 up to level 1, leaving out empty or unknown keys. With "Centro" at
// level 3, nothing at level 2 and "Norte" at level 1 the result is "Centro - Norte".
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
        // The parent key is copied out first because the next findKey moves this same cursor to
        // the parent's row, whose TEXTO is then read.
        const QString padre = z.field(QStringLiteral("CVE_PADRE")).asString();
        if (padre.isEmpty() || !z.findKey({padre}))
            continue;
        const QString t = z.field(QStringLiteral("TEXTO")).asString();
        r = r.isEmpty() ? t : r + QStringLiteral(" - ") + t;
    }
    return r;
}

FallaAcceso EdicionVisitante::Checa(const DatosAcceso& d) {
    const FallaAcceso falla = m_fila.checaAcceso(d, Persona::Visitante);
    if (falla != FallaAcceso::Ninguna)
        return falla;
    m_fila.edita();
    fila().setValue(QStringLiteral("CVE_ACCESO"), d.clave);
    if (ContrasenaEscrita(d.contrasena))
        fila().setValue(QStringLiteral("CONTRASENA"), d.contrasena);
    fila().setValue(QStringLiteral("EMAIL"), d.correo);
    postea();
    notaCambios();
    return falla;
}

void EdicionVisitante::AsignaZonas(const QString& n1, const QString& n2, const QString& n3) {
    m_fila.edita();
    fila().setValue(QStringLiteral("CVE_NIVEL1_E"), n1);
    fila().setValue(QStringLiteral("CVE_NIVEL2_E"), n2);
    fila().setValue(QStringLiteral("CVE_NIVEL3_E"), n3);
    postea();
    notaCambios();
}

bool EdicionVisitante::Acepta(const DatosAcceso& d, const QString& vendedor) {
    // A visitor already in the ERP counts as accepted with nothing checked or written.
    if (Grabado())
        return true;
    return GrabaConAviso("Visitante", m_fila.clave(), [&] {
        if (Checa(d) != FallaAcceso::Ninguna)
            return false;
        // Checa has already posted the row, so it goes back into edit mode for the seller.
        m_fila.edita();
        fila().setValue(QStringLiteral("CVE_VEND"), vendedor);
        postea();
        notaCambios();
        m_fila.aplica([](changelog::TdtmBitacora& b) { b.tblVisitante().open(); },
                      [this](changelog::TdtmBitacora& b) {
                          for (const QString& v : m_cambiados)
                              b.RegistraVisitante(v, '*');
                      });
        // Cleared only after aplica returns, since its second callback reads the set to write the
        // log.
        m_cambiados.clear();
        m_fila.relee();
        return true;
    });
}

bool EdicionVisitante::Mueve(Movimiento m) {
    return m_fila.mueve(m);
}

void EdicionVisitante::Cancela() {
    if (!fila().isOpen())
        return;
    m_fila.descarta();
    m_cambiados.clear();
}

}  // namespace sa::storeadmin

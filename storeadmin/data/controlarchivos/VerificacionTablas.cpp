/*
 * Drives the check and the optional repair of a list of tables, with the same flow for both kinds;
 * only the routines called depend on m_tipo. For each table the check's result decides whether a
 * repair is offered, and the progress and texts go to the Vista. The automatic option is a
 * reference to the caller's variable, so a Yes to all outlives this object. A cancel can come from
 * an answer or from Cancela while the view processes its events; both set the same flag.
 */
#include "controlarchivos/VerificacionTablas.h"

#include "messages/MessageService.h"

namespace sa::storeadmin {

// The session, registry, option and view are kept as references and must outlive this object; the
// folder is copied.
TVerificacionTablas::TVerificacionTablas(Tipo tipo, tabledb::Session& sesion,
                                         tabledb::Database& registro, const QString& carpeta,
                                         bool& reparaAutomatico, Vista& vista)
    : m_tipo(tipo),
      m_sesion(sesion),
      m_registro(registro),
      m_carpeta(carpeta),
      m_automatico(reparaAutomatico),
      m_vista(vista) {}

void TVerificacionTablas::limpiaBarras() {
    for (int barra = 0; barra < 3; ++barra)
        m_vista.Barra(barra, 0);
}

ResultadoVerificacion TVerificacionTablas::verifica(const QString& tabla) {
    ResultadoVerificacion r;
    if (m_tipo == Tipo::Fisica) {
        // The physical check reports a single percentage, so bars 0 and 1 move together; the
        // logical check names its own bar.
        r = VerificacionFisica(m_sesion, m_carpeta, tabla, [this](int p) {
            m_vista.Barra(0, p);
            m_vista.Barra(1, p);
        });
    } else {
        r = TVerificacionLogica(m_sesion, m_registro)
                .Verifica(m_carpeta, tabla, [this](int barra, int p) { m_vista.Barra(barra, p); });
    }
    m_vista.Mensaje(r.mensaje);
    return r;
}

ResultadoReparacion TVerificacionTablas::repara(const QString& tabla) {
    // Removes the check's progress before the rebuild starts to fill bar 2.
    limpiaBarras();
    auto barra = [this](int p) { m_vista.Barra(2, p); };
    ResultadoReparacion r =
        m_tipo == Tipo::Fisica
            ? ReconstruccionFisica(m_sesion, m_carpeta, tabla, barra)
            : TVerificacionLogica(m_sesion, m_registro).Reconstruye(m_carpeta, tabla, barra);
    // Only a finished repair fills the bar; after a failed one it stays where the last progress
    // call left it.
    if (r.hecha) {
        m_vista.Barra(2, 100);
        if (m_tipo == Tipo::Logica)
            m_vista.Barra(1, 0);
    }
    m_vista.Mensaje(r.mensaje);
    return r;
}

void TVerificacionTablas::Ejecuta(const QStringList& tablas) {
    auto pregunta = [](const QString& tabla, ui::Buttons botones) {
        ui::MessageRequest r;
        r.kind = ui::MessageKind::Question;
        r.caption = QStringLiteral("Información de Tabla ") + tabla;
        r.text = QStringLiteral("La tabla ") + tabla +
                 QStringLiteral(" tiene errores. Desea reconstruirla ? ");
        r.buttons = botones;
        return ui::showMessage(r);
    };
    // An empty list goes straight to the closing message. This branch does not reset m_cancelado;
    // LimpiaCancelacion does that.
    if (tablas.size() < 2) {
        if (!tablas.isEmpty()) {
            const QString& tabla = tablas.front();
            m_vista.MuestraTabla(tabla);
            m_vista.Mensaje(QString());
            limpiaBarras();
            if (verifica(tabla).NecesitaReparar()) {
                if (m_automatico) {
                    repara(tabla);
                } else {
                    const ui::Answer a = pregunta(tabla, ui::buttons::YesNoCancel);
                    if (a == ui::Answer::Yes)
                        repara(tabla);
                    else if (a == ui::Answer::Cancel)
                        m_cancelado = true;
                }
            }
        }
    } else {
        // A cancel from an earlier run must not stop this one after its first table.
        m_cancelado = false;
        for (const QString& tabla : tablas) {
            m_vista.MuestraTabla(tabla);
            m_vista.Mensaje(QString());
            limpiaBarras();
            const ResultadoVerificacion v = verifica(tabla);
            // The line starts as the check's message and is replaced after a repair or a No.
            QString linea = v.mensaje;
            QStringList avisos;
            if (v.NecesitaReparar()) {
                // With the automatic option on, this initial Yes leads to the repair without a
                // question.
                ui::Answer a = ui::Answer::Yes;
                if (!m_automatico)
                    a = pregunta(tabla, ui::buttons::YesNoCancelYesToAll);
                // Set before the repair, so the tables that follow are repaired without asking.
                if (a == ui::Answer::YesToAll)
                    m_automatico = true;
                if (a == ui::Answer::Yes || a == ui::Answer::YesToAll) {
                    const ResultadoReparacion r = repara(tabla);
                    linea = r.mensaje;
                    avisos = r.avisos;
                } else if (a == ui::Answer::No) {
                    linea = QStringLiteral("La tabla ") + tabla + QStringLiteral(" tiene errores.");
                } else {
                    // The line keeps the check's message and is still written below before the run
                    // stops.
                    m_cancelado = true;
                }
            }
            // Events run before the cancel test, so a press of "Cancelar" during the second of
            // three tables still writes that table's line, and the third is never started.
            m_vista.ProcesaEventos();
            m_vista.Detalle(linea);
            for (const QString& aviso : avisos)
                m_vista.Detalle(aviso);
            if (m_cancelado) {
                m_vista.Mensaje(QStringLiteral("Verificación cancelada por el usuario"));
                return;
            }
        }
    }
    // A cancelled run of several tables has already returned, so this test matters for the
    // single-table branch.
    if (!m_cancelado)
        m_vista.Mensaje(m_tipo == Tipo::Fisica
                            ? QStringLiteral("La verificación física de las tablas ha terminado.")
                            : QStringLiteral("La verificación lógica de las tablas ha terminado."));
}

}  // namespace sa::storeadmin

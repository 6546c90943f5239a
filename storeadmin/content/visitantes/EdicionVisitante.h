#pragma once
// EdicionVisitante: the visitor detail window's work on the row, without widgets.
//
// The window works on its own cursor of VISITANTES in cached-update mode: the check
// writes the web access into the cached copy, the zone picker writes the zone keys
// there, and only Accept or Apply writes the changes to the table, in one transaction
// with a BVISITANTES entry ('*') for every visitor whose stored fields changed;
// Cancel (or the end of the window) drops them. A visitor already written into the
// ERP as a customer (CVE_CLIENTE set) is read-only: nothing of it is written here.
//
// The password box never shows the stored password (AccesoWeb.h): the window starts
// it with the placeholder, and the check writes CONTRASENA only when something was
// typed; the access key, the e-mail and the seller are written in any case.

#include "accesoweb/AccesoWeb.h"
#include "visitantes/WebAccessRow.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class VisitantesData;

class EdicionVisitante {
public:
    using Movimiento = WebAccessRow::Movimiento;

    // Positions on `visitante`; a row held by another station raises the system's lock
    // text (sa::UserError).
    EdicionVisitante(VisitantesData& datos, const QString& visitante);
    ~EdicionVisitante();
    EdicionVisitante(const EdicionVisitante&) = delete;
    EdicionVisitante& operator=(const EdicionVisitante&) = delete;

    QString Clave() const { return m_fila.clave(); }
    // A field of the current row (as the cached copy has it).
    QString Campo(const char* campo) const;
    bool Grabado() const { return !Campo("CVE_CLIENTE").isEmpty(); }
    // "" then every seller key in key order.
    QStringList Vendedores() const;
    // The zone display: the city (deepest zone texts) and the region (their parents).
    QString Zona() const;
    QString Region() const;

    // The web-access check; shows the failure's box. Writes the access key, the
    // password (when typed) and the e-mail into the cached row when it passes.
    FallaAcceso Checa(const DatosAcceso& datos);
    // Accept / Apply: the check, the seller, then the cached changes applied and
    // logged. False when the check failed or the write failed (box shown).
    bool Acepta(const DatosAcceso& datos, const QString& vendedor);
    // Writes the three zone keys into the cached row.
    void AsignaZonas(const QString& n1, const QString& n2, const QString& n3);
    // Moves the window to another visitor; false when there is none that way.
    // The web-access check alone, without boxes nor writes: the failure the window
    // points at when Accept refuses.
    FallaAcceso Falla(const DatosAcceso& datos) const {
        return m_fila.fallaAcceso(datos, Persona::Visitante);
    }
    bool Mueve(Movimiento m);
    // Drops the cached changes.
    void Cancela();
    bool HayCambios() const;

private:
    sa::tabledb::Table& fila() const { return m_fila.tabla(); }
    void postea();
    void notaCambios();

    VisitantesData& m_datos;
    WebAccessRow m_fila;
    QSet<QString> m_cambiados;  // visitors whose fields changed, to log
};

}  // namespace sa::storeadmin

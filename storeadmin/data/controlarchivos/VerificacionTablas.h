#pragma once
// TVerificacionTablas: the run of the physical or the logical verification windows
// over the selected tables of the store under file control, without widgets.
//
// One table: verify it; when it needs repair, repair it when the automatic-repair
// option is on, else ask "La tabla X tiene errores. Desea reconstruirla ? " (caption
// "Información de Tabla X", Yes/No/Cancel). No details lines are written.
// Several tables, in order: verify each; when it needs repair, repair it when the
// option is on, else ask the same with Yes to all as well (which repairs and turns
// the option on for the rest of file control's life); let the window process its
// events (so "Cancelar" can be pressed); write one details line: "La tabla X tiene
// errores." when the answer was No, else the message of the check or of the repair
// (and the repair's warnings); stop after a cancel with "Verificación cancelada por
// el usuario". At the end, when not cancelled: "La verificación física (lógica) de
// las tablas ha terminado.". A table that could not be verified is not offered for
// repair.
//
// The window is the Vista: it shows the table under work, the bars (0 header or
// fields, 1 indexes, 2 rebuild), the message label and the details memo.

#include "controlarchivos/Verificacion.h"

#include <QString>
#include <QStringList>

namespace sa::storeadmin {

class TVerificacionTablas {
public:
    enum class Tipo { Fisica, Logica };

    class Vista {
    public:
        virtual ~Vista() = default;
        virtual void MuestraTabla(const QString& tabla) = 0;
        virtual void Barra(int barra, int porciento) = 0;
        virtual void Mensaje(const QString& texto) = 0;
        virtual void Detalle(const QString& linea) = 0;
        virtual void ProcesaEventos() = 0;
    };

    // `reparaAutomatico` is file control's option, which a Yes to all turns on.
    TVerificacionTablas(Tipo tipo, tabledb::Session& sesion, tabledb::Database& registro,
                        const QString& carpeta, bool& reparaAutomatico, Vista& vista);

    void Ejecuta(const QStringList& tablas);
    // "Cancelar": the run stops after the table under work.
    void Cancela() { m_cancelado = true; }
    void LimpiaCancelacion() { m_cancelado = false; }
    bool Cancelado() const { return m_cancelado; }
    Tipo TipoVerificacion() const { return m_tipo; }

private:
    ResultadoVerificacion verifica(const QString& tabla);
    ResultadoReparacion repara(const QString& tabla);
    void limpiaBarras();

    Tipo m_tipo;
    tabledb::Session& m_sesion;
    tabledb::Database& m_registro;
    QString m_carpeta;
    bool& m_automatico;
    Vista& m_vista;
    bool m_cancelado = false;
};

}  // namespace sa::storeadmin

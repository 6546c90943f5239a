#pragma once
// TConsulta: the lookup edit for the key of an ERP customer, product, seller or
// receivables concept: an edit box with a small catalogue button at its right edge.
// F2 in the box, or the button, opens the on-demand catalogue of the ERP file
// `Archivo` (TfrmAyudaXDemanda) at the text typed so far and puts the key chosen into
// the box; Cancel leaves the text as it was.
//
// Invariants. The box and its button stay disabled until an ERP cursor is given
// (PonTblDatos2); the cursor is not owned. The hint of both names the catalogue by the
// entity of `Archivo`. A typing limit (PonLargoTecleado) applies to what the user
// types only: a key put in from the catalogue fills the box whole. Errors of the ERP
// cursor reach the caller of F2 or of the button (the box's owner): Consulta throws
// them, and the F2 and button handlers report them through the message service.

#include <QLineEdit>
#include <QString>

class QToolButton;

namespace sa::storeadmin {

class CursorVaro;

class TConsulta : public QLineEdit {
public:
    static constexpr int kAnchoBoton = 18;

    explicit TConsulta(QWidget* parent = nullptr);

    const QString& Archivo() const { return m_archivo; }
    void PonArchivo(const QString& archivo);
    CursorVaro* TblDatos2() const { return m_cursor; }
    void PonTblDatos2(CursorVaro* cursor);
    void SetAlmacen(short almacen) { m_almacen = almacen; }
    short Almacen() const { return m_almacen; }
    // At most `largo` characters typed (0: no limit of its own).
    void PonLargoTecleado(int largo) { m_largoTecleado = largo; }

    // The hint of a catalogue of entity `entidad` ("F2 - Catálogo de clientes"...).
    static QString Pista(short entidad);

    // Opens the catalogue with the wait cursor meanwhile; true when a key was chosen.
    bool Consulta();
    QToolButton* Boton() const { return m_boton; }

protected:
    void keyReleaseEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void colocaBoton();
    void consultaReportando();

    QToolButton* m_boton = nullptr;
    QString m_archivo;
    CursorVaro* m_cursor = nullptr;
    short m_almacen = 0;
    int m_largoTecleado = 0;
    QString m_previo;
};

}  // namespace sa::storeadmin

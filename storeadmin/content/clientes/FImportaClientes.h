#pragma once
// TfrmImpClientes: the customer import from the ERP ("Importación de clientes",
// help topic 61): the filters (key range and seller through ERP lookup edits, status,
// classification mask), the observations and policies choices, and the run inside the
// process dialog, one ERP record per step, over ImportaClientesData.
//
// The window loads the remembered choices when it is made and saves them when a run
// starts; it stays open after a run (the buttons come back) until "&Cancelar". The
// ERP cursor and the data object belong to the caller. ImportaClientes is the entry
// the customers frame calls with the open store.

#include "clientes/ImportaClientesData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

class CursorVaro;
class TConsulta;
class TdtmPrincipal;

class TfrmImpClientes : public QDialog {
public:
    static constexpr int kAyuda = 61;

    TfrmImpClientes(ImportaClientesData& datos, CursorVaro& cursor, QWidget* parent = nullptr);
    ~TfrmImpClientes() override;

    // The controls' choices.
    OpcionesImportacion Opciones() const;
    void PonOpciones(const OpcionesImportacion& opciones);
    // Runs the import (the "&Aceptar" button).
    void Ejecuta();
    // Whether a run took place.
    bool Ejecutado() const { return m_ejecutado; }

    QCheckBox* chkbTodos() const { return m_todos; }
    TConsulta* cmbCveClienteInicial() const { return m_desde; }
    TConsulta* cmbCveClienteFinal() const { return m_hasta; }
    QComboBox* cmbStatus() const { return m_status; }
    QLineEdit* edtClasificacion() const { return m_clasificacion; }
    TConsulta* cmbCveVendedor() const { return m_vendedor; }
    QCheckBox* chkObservaciones() const { return m_observaciones; }
    QCheckBox* chkPoliticas() const { return m_politicas; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }
    QGroupBox* grpRango() const { return m_rango; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void todosCambiado();
    void verificaRango();
    void focoCambiado(QWidget* antes, QWidget* ahora);

    ImportaClientesData& m_datos;
    QCheckBox* m_todos = nullptr;
    QGroupBox* m_rango = nullptr;
    TConsulta* m_desde = nullptr;
    TConsulta* m_hasta = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_clasificacion = nullptr;
    TConsulta* m_vendedor = nullptr;
    QCheckBox* m_observaciones = nullptr;
    QCheckBox* m_politicas = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    bool m_ejecutado = false;
};

// Opens the import for store `tienda` (the open store of `dtm`) with the program's ERP
// interface object, connected to the store's ERP company when it is not yet; answers
// whether a run took place. Failures are reported through the message service.
bool ImportaClientes(TdtmPrincipal& dtm, int tienda, QWidget* padre);

}  // namespace sa::storeadmin

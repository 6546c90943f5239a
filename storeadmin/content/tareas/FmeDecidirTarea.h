#pragma once
// TfmeDecidirTarea: the tasks page of the new-store wizard (its sheet tshDecidirTarea)
// as a widget the wizard hosts: one row per task, a label saying what the task is for
// (bold once the task did its work) and the button that starts it, then the note on
// the transmission. The behaviour is TareasTienda's; this widget builds the rows,
// copies the state into them after every change and registers the page's window with
// the process's message endpoint (when there is one), so that the main window and
// WebSync can answer it.
//
// The host calls Inicia when the page is shown, reads Descripcion for its side panel,
// and takes over through the callbacks of Tareas(): AlPublicar (show page 5 with
// TfmeVerTienda), AlHabilitarCancelar (its close button). By default the tasks run the
// system's dialogs (DialogosTienda) and reach the main window of this process
// (VentanaPrincipalTareas); a host may give its own of either.

#include "tareas/TareasTienda.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace sa::storeadmin {

class DialogosTienda;
class TdtmPrincipal;
class VentanaPrincipalTareas;

// Help topics of the page and of its task buttons.
inline constexpr int kAyudaTareas = 102;
inline constexpr int kAyudaTareasTraduccion = 175;

class TfmeDecidirTarea : public QWidget {
public:
    // `dialogos`, `principal`: not owned; nullptr for the defaults, owned by the page.
    explicit TfmeDecidirTarea(TdtmPrincipal& dtm, QWidget* parent = nullptr,
                              DialogosTareas* dialogos = nullptr,
                              VentanaPrincipalTareas* principal = nullptr);
    ~TfmeDecidirTarea() override;

    // Showing the page for store `tienda` (tshDecidirTareaShow).
    void Inicia(int tienda, bool traduccion = false);

    TareasTienda& Tareas() { return *m_tareas; }
    // The default dialogs (nullptr when the host gave its own): the host sets the
    // wizard's ERP interface object and the price dialog there.
    DialogosTienda* Dialogos() const { return m_dialogosPropios.get(); }
    // The page's window (0 without a message endpoint).
    sa::win::WindowHandle Ventana() const { return m_ventana; }
    // The wizard's description of the page, by mode.
    QString Descripcion() const;
    int TemaDeAyuda() const;

    QLabel* Etiqueta(Tarea tarea) const { return m_etiquetas[static_cast<std::size_t>(tarea)]; }
    QPushButton* Boton(Tarea tarea) const { return m_botones[static_cast<std::size_t>(tarea)]; }
    QLabel* lblNota() const { return m_nota; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void construye();
    void actualiza();
    void ejecuta(void (TareasTienda::*manejador)());

    TdtmPrincipal& m_dtm;
    std::unique_ptr<DialogosTienda> m_dialogosPropios;
    std::unique_ptr<VentanaPrincipalTareas> m_principalPropia;
    std::unique_ptr<TareasTienda> m_tareas;
    sa::win::WindowHandle m_ventana = 0;
    std::array<QLabel*, kNumTareas> m_etiquetas{};
    std::array<QPushButton*, kNumTareas> m_botones{};
    QLabel* m_importante = nullptr;
    QLabel* m_nota = nullptr;
};

}  // namespace sa::storeadmin

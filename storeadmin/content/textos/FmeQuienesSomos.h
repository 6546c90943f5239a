#pragma once
// TfmeQuienesSomos: the frame that edits the store's informative texts
// (textos/TextosInformativos.h): the list "&Escoja el texto a editar:" of the twelve
// entries, the path of the chosen file and the memo, whose context menu inserts the
// web store's placeholders at the caret. The store configuration dialog and the
// new-store wizard's informative-texts dialog host it.
//
// Use: the host gives the two folders (PonCarpetas; for an open store
// CarpetaTextosTienda(DIR_LOCAL), for the wizard the reserved folder and
// CarpetaTextosAsistente), then runs actInicio when it shows the frame, actAceptar on
// its OK (saves the open text when modified) and actCancelar on its Cancel (forgets
// the list of changed files; what was saved stays). Choosing another entry while the
// memo is modified asks whether to save it first.
//
// Failures: actAceptar throws what stopped the write (the host shows it); a failed
// load or save on choosing an entry is shown by the frame. Either way the file, the
// memo and the flags stay as they were.

#include "textos/TextosInformativos.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace sa::storeadmin {

// Help page of the memo's placeholders menu.
inline constexpr int kAyudaMarcadores = 177;

class TfmeQuienesSomos : public QWidget {
public:
    explicit TfmeQuienesSomos(QWidget* parent = nullptr);
    ~TfmeQuienesSomos() override;

    // The folder of Tienda.ini and the folder of the texts; before actInicio.
    void PonCarpetas(const QString& carpetaTienda, const QString& carpetaTextos);

    // Selects the first entry and loads it.
    void actInicio();
    // Saves the open text when it was modified. Throws when it cannot be written.
    void actAceptar();
    // Erases the list of changed files (Tienda.ini [ENVIA_QUIENESSOMOS]).
    void actCancelar();
    // Inserts a placeholder (its menu text, trailing blanks included) at the caret.
    void actInsertar(const QString& marcador);

    // The memo changed since the last load.
    bool Modificado() const { return m_modificado; }
    // A text was saved at least once (the host's texts-changed flag).
    bool Guardado() const { return m_guardado; }
    // The entry shown, -1 before actInicio.
    int Indice() const { return m_indice; }
    // As when the user picks entry `indice` from the list.
    void Selecciona(int indice);

    QPlainTextEdit* Memo() const { return m_memo; }
    QComboBox* Lista() const { return m_lista; }
    QString Ubicacion() const;

private:
    void alElegir(int indice);
    void carga(int indice);
    void menuMemo(const QPoint& donde);

    std::optional<TextosInformativos> m_textos;
    QComboBox* m_lista = nullptr;
    QLabel* m_ubicacion = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    int m_indice = -1;
    bool m_modificado = false;
    bool m_guardado = false;
    bool m_cargando = false;
};

}  // namespace sa::storeadmin

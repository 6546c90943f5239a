#pragma once
// TGetRuta: an edit box for a folder, with a browse button at its right edge (also F2)
// that opens the folder browser "Especifique un directorio". Used for the ERP folders
// of the new-store wizard and the ERP directories dialog.
//
// A folder the edit accepts ends in the platform's separator: leaving the edit adds it
// when the text names an existing folder (any other text stays as typed), and a folder
// chosen in the browser gets it. The button lives on the edit's parent and follows the
// edit (moved and shown whenever the edit moves or is shown), enabled with it.
// `Volumen` makes every accepted path absolute (this platform has no short names).

#include <QLineEdit>
#include <QPointer>

#include <functional>

#include <QToolButton>

namespace sa::storeadmin {

namespace getruta {
inline constexpr const char* kAyuda = "F2 - Ayuda para buscar directorio";
inline constexpr const char* kTitulo = "Especifique un directorio";
inline constexpr const char* kSinRuta = "No existe la ruta de datos";
inline constexpr const char* kRutaInvalida = "Ruta de directorio inválida";
}  // namespace getruta

class TGetRuta : public QLineEdit {
public:
    explicit TGetRuta(QWidget* parent = nullptr);
    ~TGetRuta() override;

    bool Volumen() const { return m_volumen; }
    void SetVolumen(bool volumen) { m_volumen = volumen; }
    QToolButton* Boton() const { return m_boton; }

    // Validates the text as a folder; on failure `mensaje` gets the text to show.
    bool EsRutaValida(QString& mensaje);

    // The folder browser; tests replace it (an empty answer is a cancel).
    using Navegador = std::function<QString(QWidget* dueno, const QString& inicio)>;
    void SetNavegador(Navegador navegador) { m_navegador = std::move(navegador); }
    // Opens the browser as F2 and the button do.
    void Busca();

    // Runs when a folder was chosen in the browser (the text holds it).
    void AlElegir(std::function<void()> alElegir) { m_alElegir = std::move(alElegir); }

    // `texto` with a final separator.
    static QString ConSeparador(const QString& texto);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString acepta(const QString& ruta) const;
    void colocaBoton();

    QPointer<QToolButton> m_boton;
    Navegador m_navegador;
    std::function<void()> m_alElegir;
    bool m_volumen = false;
};

}  // namespace sa::storeadmin

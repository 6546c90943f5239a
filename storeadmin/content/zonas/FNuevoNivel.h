#pragma once
// TfrmNuevoNivel: asks for the name of a new zone ("Nueva ubicación"). "&Aceptar" is
// enabled only while the name, trimmed, is not empty; accepting a name that a zone of
// the same parent and kind already has (letter case ignored) says so, clears the name
// and keeps the dialog open. The check is the caller's (ZonasData::ExisteZona), so the
// name only ever takes part in it as a bound value. "A&yuda" and F1 open its help page.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

class TfrmNuevoNivel : public QDialog {
public:
    using Existe = std::function<bool(const QString& nombre)>;
    static constexpr int kAyuda = 111;

    TfrmNuevoNivel(Existe existe, QWidget* parent = nullptr);

    void PonIndicacion(const QString& texto);
    QString Nombre() const;
    QLineEdit* Edit() const { return m_nombre; }
    QPushButton* Aceptar() const { return m_aceptar; }
    // "&Aceptar": closes with OK unless the name exists beside it.
    void acepta();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Existe m_existe;
    QLabel* m_indicacion = nullptr;
    QLineEdit* m_nombre = nullptr;
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin

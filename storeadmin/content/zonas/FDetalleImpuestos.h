#pragma once
// TfrmDetalleImpuestos: the tax dialog of a zone ("Detalle de esquemas de
// impuestos."), opened from the tax entry of the zones list. It edits the zone's tax
// override: apply one of the ERP's tax schemes (ESQIMPUESTOS) wholly, substitute some
// of its four taxes, or inherit what the zone above does (on the root: each product's
// own scheme).
//
// Layout. Outside the scheme panel: the whole-scheme box, the parent box (every zone
// but the root; captioned with the name of the zone whose tax the parent passes on)
// and the product box (the root only). Inside the panel: the scheme box, the chosen
// scheme's description, and per tax its name (STOREADMIN.Ini [IMPUESTOS]), rate,
// apply code and the box that substitutes it.
//
// Invariants. The boxes always show the state of an InterbloqueoImpuestos: a click
// goes to it and every box is then set from it, so the boxes never drift apart. The
// one exception is display only: while the parent box is ticked the tax boxes show
// the flags of the zone the tax is inherited from. Only "&Aceptar" writes, through
// ZonasData::GuardaImpuesto (one transaction with its change-log row); cancelling
// writes nothing.

#include "zonas/ImpuestosZona.h"
#include "zonas/ZonasData.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

// One tax scheme of ESQIMPUESTOS.
struct EsquemaImpuestos {
    int clave = 0;  // CVEESQIMPU as a number: what IMP_MONTO holds
    QString descripcion;
    std::array<double, 4> tasas{};
    std::array<QString, 4> aplica;
};

// The tax schemes of the store, by key; a row whose key is not a number is left out
// (a zone can only name a scheme by number).
std::vector<EsquemaImpuestos> LeeEsquemasImpuestos(tabledb::Database& tienda);

// The four tax names of STOREADMIN.Ini in `programFolder`, with their defaults.
QStringList NombresImpuestos(const QString& programFolder);

// Opens the tax dialog for `zona` as the tax entry of the zones list does, with the
// tax names of STOREADMIN.Ini in `programFolder`; true when it saved. A failure is
// shown through the message service.
bool EditaImpuestosZona(ZonasData& datos, const QString& programFolder, const QString& zona,
                        QWidget* parent = nullptr);

class TfrmDetalleImpuestos : public QDialog {
public:
    static constexpr int kAyuda = 114;

    TfrmDetalleImpuestos(ZonasData& datos, const QStringList& nombresImpuestos,
                         QWidget* parent = nullptr);

    // What the zones frame does before showing the dialog for `zona`: finds the zone
    // whose tax the parent passes on (P), shows the parent box on every zone but the
    // root and the product box on the root only, captions the parent box, and hands
    // (P, zone) to Familia. False when the zone no longer exists.
    bool Prepara(const QString& zona);
    // The zone whose tax is inherited (`padre`; the zone itself when none) and the zone
    // edited; reads both, the schemes, and sets the boxes from the zone's override.
    bool Familia(const QString& padre, const QString& zona);

    // "&Aceptar": saves the boxes and the chosen scheme, then closes with OK.
    void acepta();

    // The widgets, for the tests.
    QCheckBox* Todo() const { return m_todo; }
    QCheckBox* Padre() const { return m_padre; }
    QCheckBox* Producto() const { return m_producto; }
    QCheckBox* Impuesto(int i) const { return m_impuesto[static_cast<std::size_t>(i)]; }
    QComboBox* Esquemas() const { return m_esquemas; }
    QGroupBox* Panel() const { return m_panel; }
    QLineEdit* Descripcion() const { return m_descripcion; }
    QLineEdit* Tasa(int i) const { return m_tasa[static_cast<std::size_t>(i)]; }
    QLabel* NombreImpuesto(int i) const { return m_nombre[static_cast<std::size_t>(i)]; }
    QPushButton* Aceptar() const { return m_aceptar; }
    // The scheme in the scheme box; nothing while it is empty.
    std::optional<int> EsquemaElegido() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void creaVista(const QStringList& nombres);
    void llenaEsquemas();
    void seleccionaEsquema(std::optional<int> clave);
    void muestraEsquema();
    void pinta();
    void ajustaEsquema();
    void clicImpuesto(int i, bool marcado);
    void clicTodo(bool marcado);
    void clicPadre(bool marcado);
    void clicProducto(bool marcado);

    ZonasData& m_datos;
    FilaZona m_zona;
    std::optional<FilaZona> m_herencia;  // P, when it is another zone
    std::optional<InterbloqueoImpuestos> m_bloqueo;
    std::vector<EsquemaImpuestos> m_lista;

    QCheckBox* m_todo = nullptr;
    QCheckBox* m_padre = nullptr;
    QCheckBox* m_producto = nullptr;
    QGroupBox* m_panel = nullptr;
    QComboBox* m_esquemas = nullptr;
    QLineEdit* m_descripcion = nullptr;
    std::array<QLabel*, 4> m_nombre{};
    std::array<QLineEdit*, 4> m_tasa{};
    std::array<QLineEdit*, 4> m_aplica{};
    std::array<QCheckBox*, 4> m_impuesto{};
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin

#pragma once
// TfmeFletesInfo: the shipment-type editor frame (hosted by TfrmDetalleEnvio). The
// name box offers the store's suggested names (Tienda.ini [Envios_Desc]); the page
// "Cálculo del monto de envío" holds the amount or formula, the page "Excepciones" the
// exception: a limit above which another amount or formula replaces the first. Each
// formula box lists the catalogue formulas and carries the formula window's context
// menu; "&Fórmulas Predefinidas" opens the catalogue for the box of the page in view and
// leaves the chosen formula and its description (kept in a hidden text) in place.
//
// The rows are read and written by EnviosData (ENVIOS with its change log). A formula
// that the freight formula parser does not compile is refused with the parser's text
// and position before anything is written; the fixed shipment "EFIJO" is never
// written and saying so is the editor's answer to an attempt.

#include "zonas/EnviosData.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfrmCatalogoFormulas;

class TfmeFletesInfo : public QWidget {
public:
    // `storeFolder`: the store's folder (its Tienda.ini); `numTienda`: its row in the
    // registry's TIENDAS.
    TfmeFletesInfo(tabledb::Database& tienda, tabledb::Database& registro, int numTienda,
                   const QString& storeFolder, QWidget* parent = nullptr);
    ~TfmeFletesInfo() override;

    // Remembers the zone, enables the controls, seeds the formula catalogue when needed
    // and shows the store currency's symbol.
    void Prepara(const QString& zona);
    // The "Variables" and "Fórmulas" submenus and the formula boxes' lists.
    void CargaVariables();
    // Fills the controls from the shipment type `clave`; false (with its message) when
    // it is missing or ENVIOS cannot be read.
    bool Carga(const QString& clave);
    // Appends a new shipment type of the zone; false, after its message, on failure.
    // The new key is then ClaveNueva().
    bool GuardaNuevo(const QString& zona, const QString& nombre);
    // Writes the controls into the row `clave`; false, after its message, for the fixed
    // shipment, a missing key or a failed write.
    bool GuardaCambios(const QString& zona, const QString& clave);
    bool ExisteEnZona(const QString& zona, const QString& nombre);
    bool ExisteArriba(const QString& zona, const QString& nombre);
    // Checks both formulas (the exception one only while it is active); on an error
    // shows the parser's text, brings its page forward and puts the caret where the
    // parser stopped, and answers false.
    bool ChecaFormulas();
    // "&Fórmulas Predefinidas" of the page in view.
    void FormulasPredefinidas();

    QString Zona() const { return m_zona; }
    QString ClaveNueva() const { return m_claveNueva; }
    QString Nombre() const;
    // The shipment type as the controls hold it.
    Envio Datos() const;

    QComboBox* CajaNombre() const { return m_nombre; }
    QLineEdit* Entrega() const { return m_entrega; }
    QTabWidget* Paginas() const { return m_paginas; }
    QComboBox* CajaFormula() const { return m_formula; }
    QComboBox* CajaFormulaE() const { return m_formulaE; }
    QCheckBox* Excepcion() const { return m_excepcion; }
    QLineEdit* Limite() const { return m_limite; }
    QLabel* Simbolo() const { return m_simbolo; }
    QLineEdit* TextoFormula() const { return m_txtFormula; }
    QLineEdit* TextoFormulaE() const { return m_txtFormulaE; }
    QMenu* MenuFormula() const { return m_menu; }

    // How the catalogue is run (modal by default); tests answer it.
    using Ejecutor = std::function<int(TfrmCatalogoFormulas&)>;
    void SetEjecutor(Ejecutor ejecutor) { m_ejecutor = std::move(ejecutor); }

private:
    void aplicaExcepcion();
    void ponLimite(double valor);
    double limite() const;
    void ponFormula(QComboBox* caja, const QString& texto);
    void ponNombres(const QString& nombre);
    void menuEn(QComboBox* caja, const QPoint& pos);

    tabledb::Database& m_tienda;
    tabledb::Database& m_registro;
    int m_numTienda;
    QString m_storeFolder;
    std::unique_ptr<EnviosData> m_datos;
    QString m_zona;
    QString m_claveNueva;
    QComboBox* m_nombre = nullptr;
    QLineEdit* m_entrega = nullptr;
    QTabWidget* m_paginas = nullptr;
    QComboBox* m_formula = nullptr;
    QPushButton* m_predefinidas = nullptr;
    QCheckBox* m_excepcion = nullptr;
    QLineEdit* m_limite = nullptr;
    QLabel* m_simbolo = nullptr;
    QComboBox* m_formulaE = nullptr;
    QPushButton* m_predefinidasE = nullptr;
    QLineEdit* m_txtFormula = nullptr;
    QLineEdit* m_txtFormulaE = nullptr;
    QMenu* m_menu = nullptr;
    QComboBox* m_cajaMenu = nullptr;
    Ejecutor m_ejecutor;
};

}  // namespace sa::storeadmin

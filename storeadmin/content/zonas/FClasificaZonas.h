#pragma once
// TFrmClasificaZonas: the zone-scheme wizard ("Clasificación de zonas"). In define
// mode ("+") it offers the predefined schemes of ESQUEMAS.INI in the program folder
// and "Personalizado": a predefined scheme is previewed and accepted from the first
// page; a custom one goes on to the number of levels (1 to 3) and their names. In
// rename mode ("*") it shows only the level names, filled from the scheme definition.
//
// The work is EsquemasZonas's: defining builds the definition, the root and the
// predefined zones in one transaction (the fixed shipment "EFIJO" stays, every other
// shipment type goes); renaming writes only the three level names. The dialog closes
// with OK once that is written.

#include "zonas/EsquemasZonas.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QWidget;

namespace sa::storeadmin {

class TFrmClasificaZonas : public QDialog {
public:
    static constexpr int kAyuda = 119;
    static constexpr int kAyudaNiveles = 98;
    static inline const QString kArchivoEsquemas = QStringLiteral("ESQUEMAS.INI");
    static inline const QString kPersonalizado = QStringLiteral("Personalizado");

    // `programFolder`: where ESQUEMAS.INI is; `numTienda`: the store's TIENDAS row.
    TFrmClasificaZonas(tabledb::Database& tienda, tabledb::Database& registro, int numTienda,
                       const QString& programFolder, QWidget* parent = nullptr);

    // '+' define (the default), '*' rename.
    void DefineOperacion(QChar modo);
    // F1's help context (119, or 98 when opened to rename the levels).
    void PonContextoAyuda(int contexto) { m_contextoAyuda = contexto; }
    // What showing the wizard does first (done once; tests call it directly).
    void Inicia();
    // The scheme list's entry `fila` chosen (define mode).
    void EligeEsquema(int fila);
    void Siguiente();
    void Atras();
    // "&Aceptar": writes the scheme or the names and closes with OK.
    void Aceptar();
    // "A&yuda": page 119, at "Esquemas" while "Personalizado" is selected.
    void Ayuda();

    QListWidget* Esquemas() const { return m_esquemas; }
    QTreeWidget* VistaPrevia() const { return m_vistaPrevia; }
    QStackedWidget* Paginas() const { return m_paginas; }
    QSpinBox* Niveles() const { return m_niveles; }
    QLineEdit* Nombre(int nivel) const { return m_nombres[nivel]; }
    QLabel* EtiquetaRegistro(int nivel) const { return m_registro[nivel]; }
    QPushButton* BotonSiguiente() const { return m_siguiente; }
    QPushButton* BotonAtras() const { return m_atras; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool personalizado() const;
    void nivelesCambiados();
    void muestraPagina(int pagina);
    void llenaVistaPrevia(const EsquemaPredefinido& esquema);

    tabledb::Database& m_tienda;
    tabledb::Database& m_bdRegistro;
    int m_numTienda;
    QString m_programFolder;
    QChar m_modo = u'+';
    int m_contextoAyuda = kAyuda;
    bool m_iniciado = false;
    std::vector<EsquemaPredefinido> m_predefinidos;
    QStackedWidget* m_paginas = nullptr;
    QListWidget* m_esquemas = nullptr;
    QTreeWidget* m_vistaPrevia = nullptr;
    QSpinBox* m_niveles = nullptr;
    QTreeWidget* m_arbolNiveles = nullptr;
    QWidget* m_formaRegistro = nullptr;
    QLabel* m_registro[3] = {};
    QLineEdit* m_ejemplo[3] = {};
    QLabel* m_etiquetaNombre[3] = {};
    QLineEdit* m_nombres[3] = {};
    QPushButton* m_atras = nullptr;
    QPushButton* m_siguiente = nullptr;
};

}  // namespace sa::storeadmin

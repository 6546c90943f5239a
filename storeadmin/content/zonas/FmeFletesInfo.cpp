/*
 * Edits one shipment type: its name, delivery message, amount formula and an optional second
 * formula that applies above a limit. The widgets hold the working copy: loading a row fills them,
 * and saving reads them back into an Envio that the data object writes. That data object is
 * created together with the formula menu and the lists of the formula boxes, so all three follow
 * the same read of the store's settings. The constructor does this once, before any load or save
 * can need the object, and it is repeated when the editor is prepared for a zone and after the
 * formula catalogue closes. Store errors met while loading or saving are shown here and reported
 * to the caller as false.
 */
#include "zonas/FmeFletesInfo.h"

#include "error/Error.h"
#include "formulas/FCatalogoFormulas.h"
#include "formulas/FFormula.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace sa::storeadmin {

namespace {

constexpr int kLongitudFormula = 255;
// Fourteen characters hold amounts up to 999,999,999.99 once the thousands separators are in.
constexpr int kLongitudLimite = 14;

QComboBox* cajaFormula(QWidget* parent, const char* nombre) {
    auto* caja = new QComboBox(parent);
    caja->setObjectName(QString::fromLatin1(nombre));
    caja->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list, which holds just the store's
    // own formulas.
    caja->setInsertPolicy(QComboBox::NoInsert);
    caja->lineEdit()->setMaxLength(kLongitudFormula);
    // Replaces the line edit's standard menu with a signal, which the constructor connects to the
    // formula menu.
    caja->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    return caja;
}

// The store's texts hold the formula as typed; a box shows "0.00" for none.
QString formulaVisible(const QString& texto) {
    // Text of blanks alone counts as none; anything else passes through untrimmed. As saving reads
    // the box, an empty stored formula goes back as "0.00".
    return texto.trimmed().isEmpty() ? QStringLiteral("0.00") : texto;
}

}  // namespace

TfmeFletesInfo::TfmeFletesInfo(tabledb::Database& tienda, tabledb::Database& registro,
                               int numTienda, const QString& storeFolder, QWidget* parent)
    : QWidget(parent),
      m_tienda(tienda),
      m_registro(registro),
      m_numTienda(numTienda),
      m_storeFolder(storeFolder) {
    setObjectName(QStringLiteral("fmeFletesInfo"));

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    auto* etiquetaNombre = new QLabel(QStringLiteral("&Nombre del envío:"), this);
    m_nombre = new QComboBox(this);
    m_nombre->setObjectName(QStringLiteral("cbNombre"));
    m_nombre->setEditable(true);
    m_nombre->setInsertPolicy(QComboBox::NoInsert);
    m_nombre->lineEdit()->setMaxLength(40);
    etiquetaNombre->setBuddy(m_nombre);
    capa->addWidget(etiquetaNombre);
    capa->addWidget(m_nombre);
    auto* etiquetaEntrega = new QLabel(
        QStringLiteral("Descripción del envío (mensaje para el usuario de la tienda virtual):"),
        this);
    m_entrega = new QLineEdit(this);
    m_entrega->setObjectName(QStringLiteral("edtEntrega"));
    m_entrega->setMaxLength(255);
    etiquetaEntrega->setBuddy(m_entrega);
    capa->addWidget(etiquetaEntrega);
    capa->addWidget(m_entrega);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pcEnvio"));
    // The order of the tabs matters: page 0 is the normal formula and page 1 the exception.
    // ChecaFormulas and FormulasPredefinidas rely on these indexes.
    auto* calculo = new QWidget;
    auto* capaCalculo = new QGridLayout(calculo);
    m_formula = cajaFormula(calculo, "cbFormula");
    m_predefinidas = new QPushButton(QStringLiteral("&Fórmulas Predefinidas"), calculo);
    m_predefinidas->setObjectName(QStringLiteral("btnFormulas"));
    capaCalculo->addWidget(new QLabel(QStringLiteral("Monto o fórmula:"), calculo), 0, 0, 1, 2);
    capaCalculo->addWidget(m_formula, 1, 0);
    capaCalculo->addWidget(m_predefinidas, 1, 1);
    capaCalculo->setRowStretch(2, 1);
    m_paginas->addTab(calculo, QStringLiteral("Cálculo del monto de envío"));

    auto* excepciones = new QWidget;
    auto* capaExcepciones = new QGridLayout(excepciones);
    m_excepcion =
        new QCheckBox(QStringLiteral("&Activar excepción cuando el monto excede:"), excepciones);
    m_excepcion->setObjectName(QStringLiteral("chkExcepcion"));
    m_limite = new QLineEdit(excepciones);
    m_limite->setObjectName(QStringLiteral("edtLimite"));
    m_limite->setMaxLength(kLongitudLimite);
    m_limite->setAlignment(Qt::AlignRight);
    // Accepts digits and commas, an optional point and at most two decimals. Empty text also
    // matches and reads as 0.
    m_limite->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9,]*\\.?[0-9]{0,2}")), m_limite));
    m_simbolo = new QLabel(excepciones);
    m_simbolo->setObjectName(QStringLiteral("lblSimbolo"));
    m_formulaE = cajaFormula(excepciones, "cbFormulaE");
    m_predefinidasE = new QPushButton(QStringLiteral("&Fórmulas Predefinidas"), excepciones);
    m_predefinidasE->setObjectName(QStringLiteral("btnFormulasE"));
    auto* filaLimite = new QHBoxLayout;
    filaLimite->addWidget(m_excepcion);
    filaLimite->addWidget(m_simbolo);
    filaLimite->addWidget(m_limite);
    capaExcepciones->addLayout(filaLimite, 0, 0, 1, 2);
    capaExcepciones->addWidget(
        new QLabel(QStringLiteral("Monto o fórmula que sustituye:"), excepciones), 1, 0, 1, 2);
    capaExcepciones->addWidget(m_formulaE, 2, 0);
    capaExcepciones->addWidget(m_predefinidasE, 2, 1);
    capaExcepciones->setRowStretch(3, 1);
    m_paginas->addTab(excepciones, QStringLiteral("Excepciones"));
    capa->addWidget(m_paginas, 1);

    // The descriptions of the two formulas travel with the row but are not edited here.
    m_txtFormula = new QLineEdit(this);
    m_txtFormula->setObjectName(QStringLiteral("edtTxtFormula"));
    m_txtFormula->hide();
    m_txtFormulaE = new QLineEdit(this);
    m_txtFormulaE->setObjectName(QStringLiteral("edtTxtFormulaE"));
    m_txtFormulaE->hide();

    connect(m_excepcion, &QCheckBox::toggled, this, [this] { aplicaExcepcion(); });
    // Rewrites the limit in its standard form when editing ends: "1234.5" is read as 1234.5 and
    // comes back as "1,234.50".
    connect(m_limite, &QLineEdit::editingFinished, this, [this] { ponLimite(limite()); });
    for (QPushButton* boton : {m_predefinidas, m_predefinidasE})
        connect(boton, &QPushButton::clicked, this, &TfmeFletesInfo::FormulasPredefinidas);
    for (QComboBox* caja : {m_formula, m_formulaE})
        connect(caja->lineEdit(), &QWidget::customContextMenuRequested, this,
                [this, caja](const QPoint& pos) { menuEn(caja, pos); });
    m_entrega->setText(QString::fromUtf8(kTextoEntrega));
    ponFormula(m_formula, QString());
    ponFormula(m_formulaE, QString());
    ponLimite(0);
    // Creates m_datos, which loading, checking and saving use without testing it for null. It runs
    // after the boxes get their "0.00", which it preserves while refilling the lists.
    CargaVariables();
    aplicaExcepcion();
}

TfmeFletesInfo::~TfmeFletesInfo() = default;

// Enables the limit and the substitute formula only while the exception box is both enabled and
// checked. Their contents are not cleared, so unchecking and checking again brings back what was
// typed.
void TfmeFletesInfo::aplicaExcepcion() {
    const bool activa = m_excepcion->isEnabled() && m_excepcion->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_limite, m_formulaE, m_predefinidasE})
        w->setEnabled(activa);
}

void TfmeFletesInfo::ponLimite(double valor) {
    // The English locale is fixed because limite() strips commas and expects a point as the
    // decimal mark; the user's own locale could swap the two.
    m_limite->setText(QLocale(QLocale::English).toString(valor, 'f', 2));
}

double TfmeFletesInfo::limite() const {
    QString texto = m_limite->text();
    texto.remove(u',');
    return texto.toDouble();
}

void TfmeFletesInfo::ponFormula(QComboBox* caja, const QString& texto) {
    caja->setEditText(formulaVisible(texto));
}

void TfmeFletesInfo::menuEn(QComboBox* caja, const QPoint& pos) {
    if (!m_menu || !caja->isEnabled())
        return;
    // One menu serves both formula boxes, so the target is recorded before the menu opens; its
    // callback inserts the chosen text there.
    m_cajaMenu = caja;
    m_menu->exec(caja->lineEdit()->mapToGlobal(pos));
}

void TfmeFletesInfo::Prepara(const QString& zona) {
    m_zona = zona;
    for (QWidget* w : std::initializer_list<QWidget*>{m_nombre, m_entrega, m_formula,
                                                      m_predefinidas, m_excepcion})
        w->setEnabled(true);
    aplicaExcepcion();
    try {
        TiendaIni(m_storeFolder).LeeCatalogoFormulas();
        m_simbolo->setText(EnviosData::SimboloMoneda(m_registro, m_tienda, m_numTienda));
    } catch (const std::exception&) {
        // Without the catalogue or the symbol the editor still works: nothing to show.
        m_simbolo->clear();
    }
    CargaVariables();
    // Nombre() returns a copy of the text, so the typed name survives the clearing of the list
    // inside ponNombres.
    ponNombres(Nombre());
}

// Reads the variables and formulas again and rebuilds what depends on them. If the read fails, the
// error is shown and the rest still runs with whatever was read so far, so m_datos and the menu
// exist in either case.
void TfmeFletesInfo::CargaVariables() {
    QStringList variables;
    QStringList formulas;
    try {
        TiendaIni tienda(m_storeFolder);
        variables = tienda.LeeVariablesFormulas();
        for (const auto& [clave, valor] : tienda.ini().readSectionValues(TiendaIni::kFormulasExp))
            if (!valor.isEmpty())
                formulas << valor;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // The parser knows the same variables as the menu (the store may have got its
    // Tienda.ini, and with it the default variables, since the last call).
    m_datos = std::make_unique<EnviosData>(m_tienda, variables);
    delete m_menu;
    m_menu = TfrmFormula::CreaMenuFormula(this, variables, formulas, [this](const QString& t) {
        // The text goes in at the cursor, replacing any selection, so a formula can be put
        // together from several picks.
        if (m_cajaMenu)
            m_cajaMenu->lineEdit()->insert(t);
    });
    for (QComboBox* caja : {m_formula, m_formulaE}) {
        // Clearing the combo box wipes its edit text, and adding items to an empty one selects the
        // first. The text is therefore saved first and put back last, or a typed "50.00" would
        // turn into the first formula of the list.
        const QString texto = caja->currentText();
        caja->clear();
        caja->addItems(formulas);
        caja->setEditText(texto);
    }
}

// Fills the name list and then sets the edit text, in that order because filling changes it. A
// failed read leaves the list empty but still shows the name.
void TfmeFletesInfo::ponNombres(const QString& nombre) {
    QStringList nombres;
    try {
        nombres = TiendaIni(m_storeFolder).LeeNombresEnvio();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    m_nombre->clear();
    m_nombre->addItems(nombres);
    m_nombre->setEditText(nombre);
}

// Both failures, a table error and an unknown key, return before any widget is touched, so the
// editor keeps its previous contents. The caller gets false after the message has been shown.
bool TfmeFletesInfo::Carga(const QString& clave) {
    std::optional<Envio> envio;
    try {
        envio = m_datos->Carga(clave);
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("Error en:Error en apertura de la tabla ENVIOS."));
        return false;
    }
    if (!envio) {
        ui::showWarning(QStringLiteral("Advertencia: Clave de envío no encontrada"));
        return false;
    }
    m_entrega->setText(envio->textoEntrega);
    m_txtFormula->setText(envio->txtFormula);
    ponFormula(m_formula, envio->formula);
    m_excepcion->setChecked(envio->excepcion);
    ponNombres(envio->nombre);
    if (envio->excepcion) {
        ponLimite(envio->cantMax);
        m_txtFormulaE->setText(envio->txtFormulaE);
        ponFormula(m_formulaE, envio->formulaE);
    } else {
        // A row without an exception resets these fields, so values from a previously loaded row
        // do not show up when the box is checked later.
        ponLimite(0);
        ponFormula(m_formulaE, QString());
        m_txtFormulaE->clear();
    }
    // Needed although the check box has a handler: toggled is not emitted when the loaded value
    // equals the current state.
    aplicaExcepcion();
    return true;
}

QString TfmeFletesInfo::Nombre() const {
    return m_nombre->currentText();
}

// Collects the row to save from the widgets. With the exception unchecked, its formula,
// description and limit keep the defaults of Envio, whatever the disabled fields still contain.
Envio TfmeFletesInfo::Datos() const {
    Envio e;
    e.nombre = Nombre().trimmed();
    e.formula = m_formula->currentText();
    e.txtFormula = m_txtFormula->text();
    e.textoEntrega = m_entrega->text();
    e.excepcion = m_excepcion->isChecked();
    if (e.excepcion) {
        e.formulaE = m_formulaE->currentText();
        e.txtFormulaE = m_txtFormulaE->text();
        e.cantMax = limite();
    }
    return e;
}

// Checks the formulas that Datos() would hand over: the normal one, plus the substitute when the
// exception is checked. It stops at the first error, so the user corrects one box at a time.
bool TfmeFletesInfo::ChecaFormulas() {
    struct Caja {
        QComboBox* caja;
        int pagina;
    };
    std::vector<Caja> cajas{{m_formula, 0}};
    if (m_excepcion->isChecked())
        cajas.push_back({m_formulaE, 1});
    for (const Caja& c : cajas) {
        int posicion = -1;
        const auto error = m_datos->ErrorFormula(c.caja->currentText(), &posicion);
        if (!error)
            continue;
        ui::showError(*error);
        // The page is shown before the focus is set, because a box on a hidden tab cannot take the
        // focus.
        m_paginas->setCurrentIndex(c.pagina);
        c.caja->setFocus();
        // The position stays at -1 when the check reports no place for the error; the cursor is
        // then left alone.
        if (posicion >= 0)
            c.caja->lineEdit()->setCursorPosition(posicion);
        return false;
    }
    return true;
}

bool TfmeFletesInfo::GuardaNuevo(const QString& zona, const QString& nombre) {
    // Cleared first so that a failed save leaves no key from an earlier one; it is filled only
    // when the insert succeeds.
    m_claveNueva.clear();
    Envio e = Datos();
    // The caller's name replaces the one in the box, so a row can be stored under another name
    // without changing the editor.
    e.nombre = nombre.trimmed();
    try {
        m_claveNueva = m_datos->GuardaNuevo(zona, e);
        // A UserError carries text meant for the user and is shown as it is; other exceptions go
        // through ui::boxText.
        return true;
    } catch (const sa::UserError& error) {
        ui::showError(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        ui::showError(ui::boxText(error));
    }
    return false;
}

bool TfmeFletesInfo::GuardaCambios(const QString& zona, const QString& clave) {
    Q_UNUSED(zona);
    // Fixed shipment types are refused here, before the widgets are read or anything is written.
    if (EnviosData::EsFijo(clave)) {
        ui::showInformation(QString::fromUtf8(envios::kEnvioFijoProtegido));
        return false;
    }
    try {
        // A false result means no row has this key, which gets a warning instead of an error.
        if (m_datos->GuardaCambios(clave, Datos()))
            return true;
        ui::showWarning(QStringLiteral("Advertencia: Clave de envío no encontrada"));
    } catch (const sa::UserError& error) {
        ui::showError(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        ui::showError(ui::boxText(error));
    }
    return false;
}

// Unlike the save methods, this lookup and the next catch nothing, so an exception from the data
// object reaches the caller.
bool TfmeFletesInfo::ExisteEnZona(const QString& zona, const QString& nombre) {
    return m_datos->ExisteEnZona(zona, nombre);
}

bool TfmeFletesInfo::ExisteArriba(const QString& zona, const QString& nombre) {
    return m_datos->ExisteArriba(zona, nombre);
}

// Serves both catalogue buttons. Each button sits on its own page, so the current tab tells which
// formula box and description the catalogue works on.
void TfmeFletesInfo::FormulasPredefinidas() {
    const bool excepcion = m_paginas->currentIndex() == 1;
    QComboBox* caja = excepcion ? m_formulaE : m_formula;
    QLineEdit* descripcion = excepcion ? m_txtFormulaE : m_txtFormula;
    TfrmCatalogoFormulas catalogo(m_storeFolder, caja, descripcion, this);
    // When an executor is set, it receives the dialog in place of the modal exec(). The dialog is
    // a local object, so it must not be kept after the call.
    if (m_ejecutor)
        m_ejecutor(catalogo);
    else
        catalogo.exec();
    // The catalogue may have changed: the boxes' lists and the menu follow it.
    CargaVariables();
}

}  // namespace sa::storeadmin

/*
 * Lets the user point a store at an ERP folder, then pick one of its companies and the data
 * folder. A changed program folder goes through cambioDirExe to VerificaRutaVaro, which tests it
 * step by step and, if it holds up, has LeeEmpresasVaro fill the combo box and select the first
 * company. Row i of the combo box is m_empresas[i], so the two are emptied and filled together.
 * The forms Dialogo and Asistente take the same path but differ in when the libraries are updated,
 * which failures are shown and whether an empty list is accepted.
 */
#include "empresaerp/BloqueEmpresaVaro.h"

#include "empresaerp/GetRuta.h"
#include "erpversion/ErpVersion.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminRegistry.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace fs = std::filesystem;

namespace sa::storeadmin {

namespace {

// The step at which the folder check stopped; `falla` uses it to decide whether a quiet check
// still shows a box.
enum class Paso { RutaVacia, RutaInvalida, SinVaro, Version, Bibliotecas, Lista };

QString u(const char* texto) {
    return QString::fromUtf8(texto);
}

fs::path ruta(const QString& texto) {
    return fs::path(texto.toStdString());
}

// The folder edit with room for its button, which stands beside it.
// `caja` is the edit's parent, where its button stands too.
QWidget* conBoton(QWidget* caja, TGetRuta* edit) {
    auto* capa = new QHBoxLayout(caja);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(edit);
    capa->addSpacing(24);
    return caja;
}

}  // namespace

TBloqueEmpresaVaro::TBloqueEmpresaVaro(Forma forma, QWidget* parent)
    : QWidget(parent), m_forma(forma), m_letra(QLatin1Char('N')) {
    auto* capa = new QFormLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);

    auto* cajaExe = new QWidget(this);
    m_dirExe = new TGetRuta(cajaExe);
    m_dirExe->setObjectName(QStringLiteral("edtDirExeVaro"));
    auto* lblExe = new QLabel(QStringLiteral("Ruta de TOLVANE-VARO"), this);
    lblExe->setObjectName(QStringLiteral("lblDirExeVaro"));
    capa->addRow(lblExe, conBoton(cajaExe, m_dirExe));

    m_empresasCombo = new QComboBox(this);
    m_empresasCombo->setObjectName(QStringLiteral("dblckEmpresasDispo"));
    capa->addRow(new QLabel(QStringLiteral("Empresa de la tienda virtual"), this), m_empresasCombo);

    m_nombreEdit = new QLineEdit(this);
    m_nombreEdit->setObjectName(QStringLiteral("edtDatosEmpresaDisponible"));
    m_nombreEdit->setReadOnly(true);
    capa->addRow(m_nombreEdit);

    auto* lblDatos = new QLabel(QStringLiteral("Indique el directorio de trabajo del cual se "
                                               "tomarán los datos para la tienda virtual"),
                                this);
    lblDatos->setWordWrap(true);
    capa->addRow(lblDatos);
    auto* cajaDatos = new QWidget(this);
    m_dirDatos = new TGetRuta(cajaDatos);
    m_dirDatos->setObjectName(QStringLiteral("edtDirTrabajoEmprSelec"));
    capa->addRow(conBoton(cajaDatos, m_dirDatos));

    m_versionDe = [](const fs::path& programa) { return ObtenVersionVaro(programa); };

    // The check runs when the user has changed the folder: typed and left the edit (or
    // pressed Enter), or chose one in the browser.
    connect(m_dirExe, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the edit merely loses the focus, so the modified flag
        // tells a typed change from a visit. It is cleared before the check because a box shown
        // there takes the focus and can raise the signal again.
        if (!m_dirExe->isModified())
            return;
        m_dirExe->setModified(false);
        cambioDirExe();
    });
    m_dirExe->AlElegir([this] { cambioDirExe(); });
    // activated comes only from a choice by the user, currentIndexChanged from changes made by
    // code as well. So eligeFila records a choice, while muestraFila keeps the display in step in
    // both cases.
    connect(m_empresasCombo, &QComboBox::activated, this, &TBloqueEmpresaVaro::eligeFila);
    connect(m_empresasCombo, &QComboBox::currentIndexChanged, this,
            &TBloqueEmpresaVaro::muestraFila);
}

TBloqueEmpresaVaro::~TBloqueEmpresaVaro() = default;

QString TBloqueEmpresaVaro::DirExeVaro() const {
    return m_dirExe->text();
}

QString TBloqueEmpresaVaro::DirBdVaro() const {
    return m_dirDatos->text();
}

// Gives 0 when no row is selected (index -1), and also when the company's number is not numeric,
// since toInt() then yields 0.
int TBloqueEmpresaVaro::Empresa() const {
    const int fila = m_empresasCombo->currentIndex();
    if (fila < 0 || fila >= int(m_empresas.size()))
        return 0;
    return m_empresas[std::size_t(fila)].numero.toInt();
}

QString TBloqueEmpresaVaro::RutaVaroRegistro() {
    // The first key with a non-empty PATH wins; an empty one is passed over like a missing one.
    for (const char* llave : {kLlaveAppPathsErp, kLlaveAppPathsVaro})
        if (auto ruta = sa::win::registryString(sa::win::RootKey::LocalMachine, llave, "PATH");
            ruta && !ruta->empty())
            return QString::fromStdString(*ruta);
    return {};
}

// A folder set here does not count as an edit by the user, so leaving the field starts no check. A
// caller that wants one has to call VerificaRutaVaro.
void TBloqueEmpresaVaro::PonDirExeVaro(const QString& carpeta) {
    m_dirExe->setText(carpeta);
    m_dirExe->setModified(false);
}

void TBloqueEmpresaVaro::PonDirBdVaro(const QString& carpeta) {
    m_dirDatos->setText(carpeta);
}

void TBloqueEmpresaVaro::SeleccionaEmpresa(int numero) {
    for (std::size_t i = 0; i < m_empresas.size(); ++i)
        if (m_empresas[i].numero.toInt() == numero) {
            m_empresasCombo->setCurrentIndex(int(i));
            // setCurrentIndex does not raise activated, so the choice is recorded by hand. A
            // number that is not in the list leaves the selection as it was.
            eligeFila(int(i));
            return;
        }
}

// The data folder must exist and is written back with its separator. The program folder is only
// required not to be empty; its contents are examined in VerificaRutaVaro.
bool TBloqueEmpresaVaro::Valida() {
    QString datos = m_dirDatos->text();
    if (datos.isEmpty()) {
        m_dirDatos->setFocus();
        ui::showError(u(bloque::kRutaVacia));
        return false;
    }
    if (QFileInfo(TGetRuta::ConSeparador(datos)).isDir())
        m_dirDatos->setText(TGetRuta::ConSeparador(datos));
    else {
        m_dirDatos->setFocus();
        ui::showError(u(bloque::kRutaInvalida));
        return false;
    }
    if (m_dirExe->text().isEmpty()) {
        ui::showError(u(bloque::kDirectorioInvalido));
        return false;
    }
    return true;
}

std::string TBloqueEmpresaVaro::version(const QString& carpeta) const {
    const fs::path programa = sa::win::resolveNoCase(ruta(carpeta) / empresas::kProgramaErp);
    return m_versionDe(programa);
}

// The program folder's edit is left out on purpose, so that it stays usable for correcting a
// folder that failed.
void TBloqueEmpresaVaro::habilitaControles(bool activo) {
    if (m_alHabilitar)
        m_alHabilitar(activo);
    m_empresasCombo->setEnabled(activo);
    m_dirDatos->setEnabled(activo);
}

void TBloqueEmpresaVaro::vaciaLista() {
    // Keeps muestraFila from running while the combo box is already empty and m_empresas still
    // holds the old rows.
    const QSignalBlocker bloqueo(m_empresasCombo);
    m_empresasCombo->clear();
    m_empresas.clear();
    m_numero.clear();
    m_nombre.clear();
    m_letra = QLatin1Char('N');
}

void TBloqueEmpresaVaro::cambioDirExe() {
    if (m_forma == Forma::Dialogo) {
        // The dialog brings the ERP's libraries up to date before it checks the folder.
        const QString carpeta = TGetRuta::ConSeparador(m_dirExe->text());
        try {
            const std::string v = version(carpeta);
            // "F" stands for a version that is not accepted: the update is skipped, and
            // VerificaRutaVaro reports it.
            if (v != "F" && m_actualizaDlls)
                m_actualizaDlls(carpeta, v);
        } catch (const std::exception& e) {
            habilitaControles(false);
            vaciaLista();
            ui::showError(ui::boxText(e));
            return;
        }
    }
    VerificaRutaVaro(true);
}

bool TBloqueEmpresaVaro::VerificaRutaVaro(bool ruidoso) {
    const bool asistente = m_forma == Forma::Asistente;
    // The common way out of a failed check. With `ruidoso` false, a failure at Lista is still
    // shown in both forms; otherwise the Asistente shows all but Bibliotecas, and the Dialogo only
    // SinVaro. An empty folder in a quiet check thus raises a box in the Asistente and none in the
    // Dialogo.
    auto falla = [&](Paso paso, const QString& texto, bool foco) {
        if (foco)
            m_dirExe->setFocus();
        habilitaControles(false);
        vaciaLista();
        const bool reporta = ruidoso || paso == Paso::Lista ||
                             (asistente ? paso != Paso::Bibliotecas : paso == Paso::SinVaro);
        if (reporta)
            ui::showError(texto);
        return false;
    };

    // Emptied first, so that a failed check does not leave the data folder of the previous company
    // behind.
    m_dirDatos->clear();
    QString carpeta = m_dirExe->text();
    if (carpeta.isEmpty())
        return falla(Paso::RutaVacia,
                     asistente ? u(bloque::kRutaVacia) + QLatin1Char('.') : u(bloque::kRutaVacia),
                     true);
    habilitaControles(true);
    if (!carpeta.endsWith(QLatin1Char('/')) && QFileInfo(carpeta + QLatin1Char('/')).isDir()) {
        carpeta += QLatin1Char('/');
        PonDirExeVaro(carpeta);
    }
    if (!QFileInfo(carpeta).isDir())
        return falla(Paso::RutaInvalida, u(bloque::kRutaInvalida), true);
    habilitaControles(true);
    if (!sa::win::findNoCase(ruta(carpeta) / empresas::kProgramaErp) ||
        !sa::win::findNoCase(ruta(carpeta) / empresas::kArchivoEmpresas))
        return falla(Paso::SinVaro,
                     asistente ? u(bloque::kSinVaro) : u(bloque::kSinVaro) + QLatin1Char('.'),
                     true);
    try {
        m_version = version(carpeta);
    } catch (const std::exception& e) {
        return falla(Paso::Version, ui::boxText(e), true);
    }
    if (m_version == "F")
        return falla(
            Paso::Version,
            u(asistente ? bloque::kVersionInvalidaAsistente : bloque::kVersionInvalidaDialogo),
            true);
    // The Dialogo has already done this in cambioDirExe; the Asistente does it here, once the
    // version has been accepted.
    if (asistente && m_actualizaDlls) {
        try {
            m_actualizaDlls(carpeta, m_version);
        } catch (const std::exception& e) {
            return falla(Paso::Bibliotecas, ui::boxText(e), false);
        }
    }
    habilitaControles(true);
    try {
        LeeEmpresasVaro();
    } catch (const std::exception& e) {
        return falla(Paso::Lista, ui::boxText(e), false);
    }
    // A folder without companies passes in the Dialogo but fails in the Asistente, where
    // LeeEmpresasVaro has already disabled the controls and shown the warning.
    if (m_empresas.empty())
        return !asistente;
    habilitaControles(true);
    return true;
}

void TBloqueEmpresaVaro::LeeEmpresasVaro() {
    const QString carpeta = TGetRuta::ConSeparador(m_dirExe->text());
    if (carpeta != m_dirExe->text())
        PonDirExeVaro(carpeta);
    // The qualified name reaches the free function, which this method's own name hides. Reading
    // into a local means that an exception leaves the current list untouched here.
    std::vector<EmpresaVaro> empresas = sa::storeadmin::LeeEmpresasVaro(ruta(carpeta));
    habilitaControles(true);

    vaciaLista();
    m_empresas = std::move(empresas);
    {
        const QSignalBlocker bloqueo(m_empresasCombo);
        for (const EmpresaVaro& e : m_empresas)
            m_empresasCombo->addItem(e.nombre, e.numero);
        // Adding the first item to an empty combo box makes it current, unseen because signals are
        // blocked. Going back to -1 makes the later setCurrentIndex(0) a real change, which raises
        // the signal and lets muestraFila show the first company.
        m_empresasCombo->setCurrentIndex(-1);
    }
    if (m_empresas.empty()) {
        m_nombreEdit->clear();
        if (m_forma == Forma::Asistente) {
            habilitaControles(false);
            ui::showWarning(u(bloque::kSinEmpresas));
        }
        return;
    }
    const EmpresaVaro& primera = m_empresas.front();
    // The first company is recorded here because eligeFila does not run for a selection made by
    // code.
    m_numero = primera.numero;
    m_nombre = primera.nombre;
    m_letra = primera.Letra();
    m_dirDatos->setText(primera.directorio);
    m_empresasCombo->setCurrentIndex(0);
}

void TBloqueEmpresaVaro::eligeFila(int fila) {
    if (fila < 0 || fila >= int(m_empresas.size()))
        return;
    const EmpresaVaro& e = m_empresas[std::size_t(fila)];
    m_numero = e.numero;
    m_nombre = e.nombre;
    m_letra = e.Letra();
    m_dirDatos->setText(e.directorio);
    m_nombreEdit->setText(e.nombre);
}

void TBloqueEmpresaVaro::muestraFila(int fila) {
    // Also catches the -1 that the combo box sends when its selection is cleared.
    if (fila < 0 || fila >= int(m_empresas.size()))
        return;
    const EmpresaVaro& e = m_empresas[std::size_t(fila)];
    m_empresasCombo->setToolTip(e.numero + QLatin1Char(' ') + e.nombre + QLatin1Char(' ') +
                                e.directorio);
    m_dirDatos->setText(e.directorio);
    m_nombreEdit->setText(e.nombre);
    if (m_alMostrarEmpresa)
        m_alMostrarEmpresa(e.nombre);
}

}  // namespace sa::storeadmin

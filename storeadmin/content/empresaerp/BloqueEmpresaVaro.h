#pragma once
// TBloqueEmpresaVaro: the ERP program folder and company block shared by the new-store
// wizard's first page and the ERP directories dialog.
//
// The user names the ERP program folder (edtDirExeVaro); the block checks it
// (VerificaRutaVaro: the folder exists and holds "ERPWIN.EXE" and "EmpresaW.VARO", the
// ERP's version is usable), lists the ERP's companies in dblckEmpresasDispo (as many
// as the ERP has) and proposes the chosen company's data folder in
// edtDirTrabajoEmprSelec. Invariant: after any failed check the forward button of the
// form (told through AlHabilitar), the company list and the data-folder edit are
// disabled and the list is empty, so that no one goes on without a valid folder and
// company. The two forms differ in a few texts and in which failures a quiet check
// (the one run as the form is shown) reports; `Forma` says which form the block is.
//
// Bringing the ERP link libraries up to date is the caller's (PonActualizaDlls): the
// wizard does it within the check, the dialog before it.

#include "empresaerp/EmpresasVaro.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace sa::storeadmin {

class TGetRuta;

namespace bloque {
inline constexpr const char* kRutaVacia = "Favor de proporcionar la ruta de datos";
inline constexpr const char* kRutaInvalida = "Favor de proporcionar la ruta de datos válida";
inline constexpr const char* kSinVaro = "No se encontró TOLVANE-VARO en esa ruta";
inline constexpr const char* kVersionInvalidaAsistente =
    "La versión de TOLVANE-VARO no es válida para Mercalo Comercio Electrónico.\n\rEs "
    "necesario que la versión indicada sea 3.0 ó superior.";
inline constexpr const char* kVersionInvalidaDialogo =
    "La versión de TOLVANE-VARO no es válida para Mercalo Comercio Electrónico. Es "
    "necesario que la versión indicada sea 3.0 ó superior.";
inline constexpr const char* kSinEmpresas =
    "Su versión de TOLVANE - VARO no contiene empresas registradas.\r\nNo es posible crear "
    "una tienda virtual con una empresa inválida";
inline constexpr const char* kDirectorioInvalido = "Directorio inválido";
}  // namespace bloque

class TBloqueEmpresaVaro : public QWidget {
public:
    enum class Forma { Asistente, Dialogo };

    explicit TBloqueEmpresaVaro(Forma forma, QWidget* parent = nullptr);
    ~TBloqueEmpresaVaro() override;

    // The ERP program folder (with its final separator once checked), the company's
    // data folder, the chosen company's number (0 none).
    QString DirExeVaro() const;
    QString DirBdVaro() const;
    int Empresa() const;
    QString NombreEmpresa() const { return m_nombre; }
    QChar LetraMultimoneda() const { return m_letra; }
    // The ERP version text of the last check ("30", "F", ...).
    const std::string& VersionVaro() const { return m_version; }
    const std::vector<EmpresaVaro>& Empresas() const { return m_empresas; }

    // The forward step's check: the data folder given and existing (it gets its final
    // separator), the ERP folder given. A failure is shown, the failing edit focused,
    // and the answer is false.
    bool Valida();

    // The folder check; `ruidoso` false reports only what the form reports when shown.
    // True when it ended with the controls enabled.
    bool VerificaRutaVaro(bool ruidoso);
    // Fills the company list from the ERP (throws EmpresasVaroError).
    void LeeEmpresasVaro();

    // The ERP program folder registered on the machine (the "PATH" of the App Paths
    // entry of "ErpWin.exe", else of "varo.exe"), empty when there is none; the wizard
    // proposes it.
    static QString RutaVaroRegistro();

    // Sets the ERP folder without running the check.
    void PonDirExeVaro(const QString& carpeta);
    void PonDirBdVaro(const QString& carpeta);
    // Selects company `numero` when the list holds it.
    void SeleccionaEmpresa(int numero);

    using ActualizaDlls =
        std::function<void(const QString& dirExeVaro, const std::string& version)>;
    void PonActualizaDlls(ActualizaDlls actualiza) { m_actualizaDlls = std::move(actualiza); }
    // The ERP version probe; tests and the dialog may replace it.
    using Version = std::function<std::string(const std::filesystem::path& programa)>;
    void PonVersion(Version version) { m_versionDe = std::move(version); }

    TGetRuta* edtDirExeVaro() const { return m_dirExe; }
    QComboBox* dblckEmpresasDispo() const { return m_empresasCombo; }
    QLineEdit* edtDatosEmpresaDisponible() const { return m_nombreEdit; }
    TGetRuta* edtDirTrabajoEmprSelec() const { return m_dirDatos; }

    // The form's forward button follows the block.
    void AlHabilitar(std::function<void(bool activo)> f) { m_alHabilitar = std::move(f); }
    // The company shown changed (the wizard proposes its name as the store's).
    void AlMostrarEmpresa(std::function<void(const QString& razonSocial)> f) {
        m_alMostrarEmpresa = std::move(f);
    }

private:
    void cambioDirExe();
    void habilitaControles(bool activo);
    void eligeFila(int fila);
    void muestraFila(int fila);
    void vaciaLista();
    std::string version(const QString& carpeta) const;

    Forma m_forma;
    TGetRuta* m_dirExe = nullptr;
    QComboBox* m_empresasCombo = nullptr;
    QLineEdit* m_nombreEdit = nullptr;
    TGetRuta* m_dirDatos = nullptr;
    std::vector<EmpresaVaro> m_empresas;
    QString m_numero;
    QString m_nombre;
    QChar m_letra;
    std::string m_version;
    ActualizaDlls m_actualizaDlls;
    Version m_versionDe;
    std::function<void(bool)> m_alHabilitar;
    std::function<void(const QString&)> m_alMostrarEmpresa;
};

}  // namespace sa::storeadmin

#pragma once
// TfrmDatosTolvaneVaro: "Cambio de directorio de Tolvane-Varo para interactuar con su
// tienda virtual": changes, for an existing store, the ERP program folder, the ERP
// company and the company's data folder the store works with.
//
// The dialog shows the store's row of the central data module's TIENDAS (the caller
// gives the store number) through the ERP folder and company block. On OK, after the
// checks and the user's confirmation, it brings the ERP link libraries up to date,
// writes the new folders, company and version into the row, connects to the new
// company (the program's global `Interfaz`), opens the store, and replaces the store's
// copies of the ERP catalogues with the new company's (CambioCatalogos.h: read first,
// then replaced in one transaction, so a failing read leaves the old ones). The row is
// written before the connection is tried: a failed connection ends the dialog with
// Cancel and leaves the caller's own check to report the wrong folders again.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace sa::storeadmin {

class TdtmPrincipal;
class TBloqueEmpresaVaro;

namespace datosvaro {
inline constexpr const char* kTitulo =
    "Cambio de directorio de Tolvane-Varo para interactuar con su tienda virtual";
inline constexpr const char* kConfirmacion =
    "Si el contenido de los nuevos directorios es igual al\r\nproporcionado en la creación "
    "de la tienda, no habrá problema,\r\nen caso contrario, al momento de sincronizar la "
    "información con Tolvane-Varo\r\npodría perderse aquella que resulte "
    "inconsistente.\r\n\r\nPara mayor información consulte en el botón de "
    "Ayuda.\r\n\r\n¿Está seguro que desea realizar el cambio?";
inline constexpr const char* kSinPaquete = "No existe el archivo ";
inline constexpr const char* kSinConexion =
    "Advertencia: Probablemente el directorio de trabajo no corresponda a la empresa "
    "virtual.  Para mayor información diríjase a la ayuda.";
inline constexpr int kAyuda = 125;
}  // namespace datosvaro

class TfrmDatosTolvaneVaro : public QDialog {
public:
    TfrmDatosTolvaneVaro(TdtmPrincipal& dtm, int tienda, QWidget* parent = nullptr);
    ~TfrmDatosTolvaneVaro() override;

    TBloqueEmpresaVaro& Bloque() const { return *m_bloque; }
    QPushButton* btnAceptar() const { return m_aceptar; }

    // The ERP library update (by default from the program folder's packages); tests
    // replace it.
    using ActualizaDlls =
        std::function<void(const QString& dirExeVaro, const std::string& version)>;
    void PonActualizaDlls(ActualizaDlls actualiza);

    // FormShow: the row's folders and company into the block, checked quietly.
    void Muestra();
    // btnaceptarClick.
    void Acepta();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string versionVaro(const QString& dirExeVaro) const;
    bool cambiaCatalogos();

    TdtmPrincipal& m_dtm;
    int m_tienda;
    TBloqueEmpresaVaro* m_bloque = nullptr;
    QLabel* m_nombre = nullptr;
    QPushButton* m_aceptar = nullptr;
    ActualizaDlls m_actualizaDlls;
    bool m_mostrado = false;
};

}  // namespace sa::storeadmin

#pragma once
// TfrmWNuevaTienda: the new-store wizard. Page 0 welcomes; page 1 takes the owner's
// address and the ERP program folder and company (TBloqueEmpresaVaro) and connects the
// ERP interface object to that company; page 2 takes the store's name, description,
// business kind, affiliate key (shown after the store's address on the transmission
// server new stores get, and alone while no server is set) and e-mail, and on the
// first pass reserves the store's number and folder; page 3 takes the design template and the currency and creates the
// store (TCreacionTienda, shown by TfrmAvanceWTienda), or, when it exists already,
// saves the pages' data into its row again; page 4 offers the tasks that fill the new
// store (TfmeDecidirTarea) and ends the forward path; page 5 (TfmeVerTienda) follows a
// successful first transmission and shows where the store is on the web. Page 3 also
// shows the chosen template's preview and opens the logo dialog (TfrmLogotipo) and the
// informative-texts dialog (TfrmQuienesSomos): the logo is written into the reserved
// folder's Imagenes and its name and size kept for the store row; the texts are edited
// in the reserved folder's Plantillas/QuienesSomos, which the creation copies over the
// template's; choosing another template copies its texts there again.
//
// Layout: the step's picture on the left with the step's description over it; on the
// right the step label and progress bar, the page (each page scrolls inside its own
// area when the screen is too low for it, so that no row is ever squeezed) and the
// button row.
//
// Page 1's Next is enabled only while the ERP folder's check (TBloqueEmpresaVaro)
// passes; the folder proposed is the last store's, else the one registered on the
// machine. A page check that refuses focuses the field it names. The e-mail typed is
// kept for the next new store as soon as the edit is left.
//
// Invariants: the store number and folder are reserved once and stay reserved until
// the wizard closes; the store is created once (CreadaClave() goes from -1 to the
// store's number only when the creation succeeded); closing without a created store
// deletes the reserved folder; closing with one opens it again normally. Back follows
// the page each page was reached from.
//
// Translation mode (PonTraduccion, before the wizard is shown): a store of version 1.0,
// registered in TIENDAS, becomes a store of this version under its own number. The
// pages show the row's data, most of it fixed; page 2's first Next prepares the new
// folder from the 1.0 store (PreparaCarpetaTraduccion, with the store's own informative
// texts, which its own template keeps; another template brings its texts) instead of
// reserving one; the
// creation connects to the 1.0 store (TMTraduccion) before its first step and copies
// its zones, configuration, shipments and payments (TraduccionTienda); page 4 copies
// the inventory, customers and orders in a fixed order and ends with the
// transmission. Cancelling puts the row back to the 1.0 store (and the 1.0 store
// back in its folder); Finalizar after a transmission marks the store translated and
// takes it out of the 1.0 registry when the transmission connected.

#include "asistente/FLogotipo.h"
#include "creacion/CreacionTienda.h"
#include "creacion/Plantillas.h"
#include "creacion/ReservaTienda.h"
#include "tareas/TareasTienda.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class TBloqueEmpresaVaro;
class TMTraduccion;
class TraduccionTienda;
class TInterfaz;
class TfmeDecidirTarea;
class TfmeVerTienda;
struct TiendaEnInternet;

inline constexpr int kPaginasAsistente = 6;
// Help page of each page.
inline constexpr int kAyudaPaginas[kPaginasAsistente] = {70, 100, 104, 101, 102, 103};
inline constexpr int kAyudaPaginasTraduccion[kPaginasAsistente] = {179, 172, 173, 174, 175, 103};
inline constexpr int kAyudaGuiaTraduccion = 179;
inline constexpr const char* kTraduccionDetenida = "Traducción de tienda detenida";
inline constexpr const char* kSinConexion10 = "No se logro la conexión con la base de datos";
inline constexpr const char* kPreguntaCancelarTraduccion =
    "¿Realmente desea cancelar la traducción de la tienda?";
inline constexpr const char* kPreguntaCancelarTraduccionTarde =
    "Sí cancela ahora la traducción deberá repetir todo el proceso nuevamente.\n\r¿Realmente "
    "desea cancelar la traducción de la tienda?";
inline constexpr const char* kPreguntaTransmitirTraduccion =
    "IMPORTANTE: Al concluir exitosamente la traducción de su tienda,\n\rya no será posible "
    "acceder a ésta desde la versión 1.0\n\r¿Desea continuar con la traducción de su tienda? ";
inline constexpr const char* kCreacionDetenida = "Creación de tienda detenida";
inline constexpr const char* kSinEmpresaVaro =
    "Probablemente el directorio de trabajo no contiene los archivos de la "
    "empresa.\n\rPara mayor información diríjase a la ayuda.";
inline constexpr const char* kPreguntaCancelar =
    "¿Realmente desea cancelar la creación de la tienda?";

class TfrmWNuevaTienda : public QDialog {
public:
    explicit TfrmWNuevaTienda(TdtmPrincipal& principal, QWidget* parent = nullptr);
    ~TfrmWNuevaTienda() override;

    // Translation mode for the version-1.0 store `numero` (its TIENDAS row must
    // exist; PrincipalError otherwise). Called once, before the wizard is shown.
    void PonTraduccion(int numero);
    bool Traduccion() const { return m_traduccion; }
    // Translation: the new folder and where the 1.0 store is read from (empty until
    // page 2 is passed).
    const CarpetaTraduccion& CarpetaTraducida() const { return m_carpetaTraduccion; }

    int Pagina() const;
    bool Cancelada() const { return m_cancelada; }
    int CreadaClave() const { return m_creada; }
    const TiendaReservada& Reservada() const { return m_reservada; }

    void btnSiguienteClick();
    void btnAnteriorClick();
    // Help of the page shown.
    void btnAyudaClick();

    // Replaces the connection to the ERP company of page 1 (tests).
    using ConectaVaro = std::function<TInterfaz*(short empresa, const QString& dirExeVaro,
                                                 const QString& dirBdVaro)>;
    void PonConectaVaro(ConectaVaro conecta) { m_conectaVaro = std::move(conecta); }
    TBloqueEmpresaVaro* Bloque() const { return m_bloque; }

    // Page 3's dialogs: the logo and the informative texts.
    void btnLogotipoClick();
    void btnQuienesSomosClick();
    // cmbEstiloPlantillaChange: shows the template's preview and, once the store folder
    // is reserved, copies its informative texts into it.
    void cmbEstiloPlantillaChange();
    const LogotipoTienda& Logotipo() const { return m_logotipo; }
    const EstiloPlantilla& Estilo() const { return m_estilo; }
    // The chosen template's folder name; empty when its preview is missing.
    const QString& NombrePlantilla() const { return m_nombrePlantilla; }
    bool TextosCambiados() const { return m_textosCambiados; }
    // Page 4's tasks (they work on the created store) and page 5, reached when the
    // first transmission succeeded.
    TfmeDecidirTarea* Tareas() const { return m_tareas; }
    void MuestraTiendaEnInternet(const TiendaEnInternet& tienda);
    // Runs a dialog of the wizard modally and answers its result (tests replace it).
    using MuestraDialogo = std::function<int(QDialog&)>;
    void PonMuestraDialogo(MuestraDialogo muestra) { m_muestraDialogo = std::move(muestra); }

protected:
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void done(int resultado) override;

private:
    // The window is built a part at a time: the frame, each page, the button row,
    // then the rules between a page's fields.
    void construyeMarco();
    QWidget* agregaPagina(const char* nombre);
    void construyeBienvenida();
    void construyeDireccion();
    void construyeTipoTienda();
    void construyePresentacion();
    void construyeTareas();
    void construyeBotones();
    void conectaDireccion();
    void conectaTipoTienda();
    void ajustaTamano();
    // Page 2's store address on the transmission server (tshTipoTiendaShow).
    void muestraDireccionWeb();
    void muestraPagina(int pagina);
    bool siguientePagina1();
    bool siguientePagina2();
    bool siguientePagina3();
    bool puedeCerrar();
    void alCerrar();
    DatosNuevaTienda datos() const;
    void llenaListas();
    // The data last typed, kept in STOREADMIN.Ini [NUEVATIENDA_REGISTRO].
    void cargaRegistro();
    void grabaRegistroPagina1();
    void grabaRegistroCreacion();
    int temaDeAyuda(int pagina) const;
    // The control of a field that a page check names.
    QWidget* campoDe(CampoNuevaTienda campo) const;
    void conectaTienda10();
    void preparaCopias();
    void cierraOrigen();
    void cancelaTraduccion();
    void finalizaTraduccion();
    std::optional<bool> eligeOrigen(Tarea tarea);
    bool traduceInventario(QWidget* padre);
    bool traduceClientes(QWidget* padre);
    bool traducePedidos(QWidget* padre);

    TdtmPrincipal& m_principal;
    QStackedWidget* m_paginas = nullptr;
    QVBoxLayout* m_capa = nullptr;  // the step label, the pages and the button row
    QLabel* m_paso = nullptr;
    QLabel* m_describe = nullptr;
    QProgressBar* m_barra = nullptr;
    QPushButton* m_anterior = nullptr;
    QPushButton* m_siguiente = nullptr;
    QPushButton* m_cancelar = nullptr;
    // Page 1.
    QLineEdit *m_responsable = nullptr, *m_direccion = nullptr, *m_poblacion = nullptr,
              *m_codigoPostal = nullptr, *m_telefonos = nullptr, *m_fax = nullptr,
              *m_otroEstado = nullptr, *m_rfc = nullptr;
    QComboBox *m_pais = nullptr, *m_estado = nullptr;
    TBloqueEmpresaVaro* m_bloque = nullptr;
    // Page 2.
    QLineEdit *m_tienda = nullptr, *m_otroGiro = nullptr, *m_afiliado = nullptr,
              *m_correo = nullptr;
    QPlainTextEdit* m_descripcion = nullptr;
    QComboBox* m_giro = nullptr;
    QLabel *m_etiquetaOtroGiro = nullptr, *m_etiquetaAfiliado = nullptr,
           *m_dirElectronica = nullptr, *m_diagonal = nullptr;
    // Page 3.
    QComboBox *m_plantilla = nullptr, *m_monedas = nullptr;
    QLabel* m_vistaPlantilla = nullptr;
    QLabel* m_imagen = nullptr;
    QLabel *m_titulo = nullptr, *m_bienvenida = nullptr, *m_guia = nullptr, *m_liga = nullptr;
    QPushButton *m_criterios = nullptr, *m_botonContrasena = nullptr;
    // Pages 4 and 5.
    TfmeDecidirTarea* m_tareas = nullptr;
    TfmeVerTienda* m_verTienda = nullptr;

    std::array<int, kPaginasAsistente> m_anteriores{0, 1, 2, 3, 4, 5};
    TiendaReservada m_reservada;
    int m_creada = -1;
    bool m_cancelada = false;
    bool m_nombreTecleado = false;
    bool m_bloqueValido = false;  // the ERP folder's last check passed
    bool m_cerrando = false;
    bool m_busqXProd = true, m_busqXGiro = true;
    QString m_contrasena;
    std::vector<QString> m_plantillas;
    QString m_nombrePlantilla;
    EstiloPlantilla m_estilo;
    LogotipoTienda m_logotipo;
    bool m_textosCambiados = false;
    MuestraDialogo m_muestraDialogo;
    ConectaVaro m_conectaVaro;
    std::unique_ptr<TInterfaz> m_interfazPropia;
    TInterfaz* m_interfaz = nullptr;

    // Translation.
    bool m_traduccion = false;
    int m_numero10 = -1;
    bool m_primeraVez = false;
    QString m_plantilla10;
    bool m_busqXProd10 = true, m_busqXGiro10 = true;
    CarpetaTraduccion m_carpetaTraduccion;
    std::unique_ptr<TMTraduccion> m_origen;
    std::unique_ptr<changelog::TdtmBitacora> m_bitacora;
    std::unique_ptr<TraduccionTienda> m_copias;
};

}  // namespace sa::storeadmin

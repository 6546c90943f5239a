#pragma once
// TFrmOpcionesEntorno: "Opciones de entorno", the toolbars of the main window and of
// the module frames and the fonts of the order states (OpcionesEntorno.h), for the
// current user.
//
// Layout: the list of the seven pages on the left ("Principal", "Pedidos",
// "Inventario", "Clientes", "Vendedores", "Visitantes", "Zonas e Impuestos"), a band
// with the page's title, and per page the group "Configurar barra de herramientas"
// ("&Mostrar la barra de herramientas", "Opciones de &icono:", "Opciones de &texto:");
// the page "Pedidos" also has the grid "Listado" whose buttons "Formato del estatus "
// choose each state's font.
//
// Every change is shown at once on the windows (EntornoVentana), except the icon size,
// which "&Aceptar" applies. "&Aceptar" stores every page and the fonts; closing the
// dialog in any way makes the windows show what is stored again, so "&Cancelar" undoes
// what was only shown.

#include "usuarios/OpcionesEntorno.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace sa::ui {
class TNetGradient;
}

namespace sa::storeadmin {

inline constexpr int kAyudaOpcionesEntorno = 71;

// What the environment options act on: the main window and its module frames.
class EntornoVentana {
public:
    virtual ~EntornoVentana() = default;
    // The toolbar of a module's frame (General: the main window's own); nullptr while
    // that frame does not exist.
    virtual QToolBar* BarraEntorno(ModuloEntorno modulo) = 0;
    // The orders list; nullptr while the orders frame does not exist.
    virtual QTableView* ListaPedidos() = 0;
    // Shows `opciones` on a module's toolbar (by default AplicaOpcionesBarra).
    virtual void AplicaBarraEntorno(ModuloEntorno modulo, const OpcionesBarra& opciones,
                                    bool iconos);
    // "&Aceptar": the windows keep what they show in their own settings.
    virtual void GuardaEntorno() {}
    // The windows show what is stored (by default every toolbar and the fonts).
    virtual void RecargaEntorno();
};

class TFrmOpcionesEntorno : public QDialog {
public:
    explicit TFrmOpcionesEntorno(EntornoVentana& ventana, QWidget* parent = nullptr);

    void btnAceptarClick();
    // What the page of `modulo` holds now.
    OpcionesBarra Opciones(ModuloEntorno modulo) const;
    const FuentesEstado& Fuentes() const { return m_fuentes; }

    // How a state's font is chosen (a font dialog by default): false when cancelled.
    std::function<bool(FuenteEstado&)> EligeFuente;
    // The "Formato del estatus " button of a state (0-10).
    void EligeFuenteEstado(int estado);

    QListWidget* lstModulos() const { return m_lista; }
    QStackedWidget* Paginas() const { return m_paginas; }
    sa::ui::TNetGradient* Banda() const { return m_banda; }
    QCheckBox* chkMostrar(ModuloEntorno m) const { return pagina(m).mostrar; }
    QComboBox* cmbIcono(ModuloEntorno m) const { return pagina(m).icono; }
    QComboBox* cmbTexto(ModuloEntorno m) const { return pagina(m).texto; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Pagina {
        QCheckBox* mostrar = nullptr;
        QLabel* etiquetaIcono = nullptr;
        QLabel* etiquetaTexto = nullptr;
        QComboBox* icono = nullptr;
        QComboBox* texto = nullptr;
    };
    const Pagina& pagina(ModuloEntorno m) const {
        return m_paginasModulo.at(static_cast<std::size_t>(m));
    }
    QWidget* creaPagina(ModuloEntorno modulo);
    QWidget* creaListado();
    void cambio(ModuloEntorno modulo);
    void muestraFuente(int estado);

    EntornoVentana& m_ventana;
    bool m_cargando = true;
    std::array<Pagina, kNumModulosEntorno> m_paginasModulo{};
    FuentesEstado m_fuentes;
    std::array<QPushButton*, 11> m_botonesFuente{};
    QListWidget* m_lista = nullptr;
    sa::ui::TNetGradient* m_banda = nullptr;
    QStackedWidget* m_paginas = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

}  // namespace sa::storeadmin

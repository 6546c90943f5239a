// The environment options under offscreen: kept per user and read back, shown at once
// on the windows' toolbars, undone by "&Cancelar", and the order states' fonts on the
// orders list.

#include "usuarios/FOpciones.h"

#include "ui/testing/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace sa::storeadmin;

namespace {

// Listed by hand in enumerator order; a new module has to be added here to be covered by the
// defaults test.
constexpr ModuloEntorno kModulos[] = {ModuloEntorno::General,    ModuloEntorno::Pedidos,
                                      ModuloEntorno::Inventario, ModuloEntorno::Clientes,
                                      ModuloEntorno::Vendedores, ModuloEntorno::Visitantes,
                                      ModuloEntorno::Zonas};

// A main window with its toolbar, the frames that exist and the orders list.
class VentanaPrueba : public EntornoVentana {
public:
    // Only the modules in marcos get a toolbar, so a test can leave frames out and see how the
    // dialog copes.
    explicit VentanaPrueba(std::initializer_list<ModuloEntorno> marcos) {
        auto* capa = new QVBoxLayout(&m_ventana);
        for (ModuloEntorno m : marcos) {
            auto* barra = new QToolBar(&m_ventana);
            QPixmap imagen(16, 16);
            imagen.fill(Qt::blue);
            // Action 0 has a picture and action 1 has none; the toolbar test relies on these
            // positions to tell the two button rules apart.
            barra->addAction(QIcon(imagen), QStringLiteral("Detalle"));
            barra->addAction(QStringLiteral("Sin imagen"));
            // The same style as the default text option, so the windows start as unstored options
            // would show them.
            barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            capa->addWidget(barra);
            m_barras[m] = barra;
        }
        m_modelo.setHorizontalHeaderLabels(
            {QStringLiteral("Documento"), QStringLiteral("Estatus")});
        // One row for each case of the state comparison: a known state in another case, a second
        // known state, and a text that matches none.
        for (const char* estado : {"NUEVO", "Cancelado", "Otro estado"})
            m_modelo.appendRow({new QStandardItem(QStringLiteral("D1")),
                                new QStandardItem(QString::fromLatin1(estado))});
        m_lista.setModel(&m_modelo);
        capa->addWidget(&m_lista);
        m_ventana.resize(500, 400);
        m_ventana.show();
    }
    // A module without a frame answers null, which the dialog has to pass over.
    QToolBar* BarraEntorno(ModuloEntorno m) override {
        const auto i = m_barras.find(m);
        return i == m_barras.end() ? nullptr : i->second;
    }
    QTableView* ListaPedidos() override { return &m_lista; }
    void GuardaEntorno() override { ++guardado; }
    // The base reload still runs after counting, so the toolbars and list really go back to what
    // is stored.
    void RecargaEntorno() override {
        ++recargado;
        EntornoVentana::RecargaEntorno();
    }
    int guardado = 0;
    int recargado = 0;
    // The order of these members matters. m_lista is a member and also a child of m_ventana;
    // declared later, it is destroyed first and leaves its parent, which would otherwise delete it
    // as a child. The model likewise outlives the view that shows it.
    QWidget m_ventana;
    QStandardItemModel m_modelo;
    QTableView m_lista{&m_ventana};
    std::map<ModuloEntorno, QToolBar*> m_barras;
};

// Looks for one pixel of exactly this colour. Blended pixels at the edges of letters do not count,
// and the rectangle's bottom and right are included.
bool tieneColor(const QImage& imagen, const QRect& zona, const QColor& color) {
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            if (imagen.pixelColor(x, y) == color)
                return true;
    return false;
}

}  // namespace

TEST(OpcionesEntorno, DefaultsShowEveryToolbarWithSmallIconsAndSelectiveText) {
    // Holds only while nothing is stored for the modules, since the values come from the defaults
    // of LeeOpcionesBarra.
    for (ModuloEntorno m : kModulos)
        EXPECT_EQ(LeeOpcionesBarra(m), (OpcionesBarra{true, 1, 1}))
            << NombreModuloEntorno(m).toStdString();
}

TEST(OpcionesEntorno, AcceptedOptionsAreKeptPerModuleAndReadBack) {
    // Only two of the seven modules have a toolbar here; the choices for the other five must be
    // kept just the same.
    VentanaPrueba ventana({ModuloEntorno::General, ModuloEntorno::Clientes});
    // The seven combinations all differ, so a value stored under the wrong module would be
    // noticed.
    std::map<ModuloEntorno, OpcionesBarra> elegidas = {
        {ModuloEntorno::General, {true, 0, 0}},    {ModuloEntorno::Pedidos, {false, 1, 2}},
        {ModuloEntorno::Inventario, {true, 0, 2}}, {ModuloEntorno::Clientes, {false, 0, 1}},
        {ModuloEntorno::Vendedores, {true, 1, 0}}, {ModuloEntorno::Visitantes, {true, 1, 1}},
        {ModuloEntorno::Zonas, {false, 0, 0}},
    };
    FuenteEstado roja;
    roja.fuente = QFont(QStringLiteral("Sans"), 11);
    roja.fuente.setBold(true);
    roja.color = QColor(255, 0, 0);
    {
        // The inner scope destroys this dialog before the values are read back, so they can come
        // only from storage.
        TFrmOpcionesEntorno dialogo(ventana);
        for (const auto& [m, o] : elegidas) {
            dialogo.chkMostrar(m)->setChecked(o.visible);
            // Setting the index in code also works on a list disabled by the unchecked box, so
            // hidden toolbars get their choices too.
            dialogo.cmbIcono(m)->setCurrentIndex(o.icono);
            dialogo.cmbTexto(m)->setCurrentIndex(o.texto);
        }
        // Stands in for the font chooser; returning true means that a font was chosen.
        dialogo.EligeFuente = [&roja](FuenteEstado& f) {
            f = roja;
            return true;
        };
        // Index 3 is "En proceso" in EstadosPedido, stored as FontProceso.
        dialogo.EligeFuenteEstado(3);
        dialogo.btnAceptar()->click();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
        EXPECT_EQ(ventana.guardado, 1);
        EXPECT_EQ(ventana.recargado, 1);
    }
    for (const auto& [m, o] : elegidas)
        EXPECT_EQ(LeeOpcionesBarra(m), o) << NombreModuloEntorno(m).toStdString();
    const FuentesEstado fuentes = LeeFuentesEstado();
    EXPECT_EQ(fuentes[3].color, roja.color);
    EXPECT_TRUE(fuentes[3].fuente.bold());
    EXPECT_EQ(fuentes[3].fuente.family(), QStringLiteral("Sans"));
    // The neighbouring state must keep its own font; a shift by one in the indices would show
    // here.
    EXPECT_FALSE(fuentes[2].fuente.bold());

    // A new dialog starts from what was kept.
    TFrmOpcionesEntorno otro(ventana);
    for (const auto& [m, o] : elegidas) {
        EXPECT_EQ(otro.Opciones(m), o) << NombreModuloEntorno(m).toStdString();
        EXPECT_EQ(otro.cmbTexto(m)->isEnabled(), o.visible);
    }
    // Both sides come from the stored text, so the whole font can be compared. Against roja only
    // colour, weight and family were checked.
    EXPECT_EQ(otro.Fuentes()[3], fuentes[3]);
}

TEST(OpcionesEntorno, ChangesAreShownAtOnceOnTheToolbars) {
    VentanaPrueba ventana({ModuloEntorno::General, ModuloEntorno::Clientes, ModuloEntorno::Zonas});
    TFrmOpcionesEntorno dialogo(ventana);
    QToolBar* clientes = ventana.BarraEntorno(ModuloEntorno::Clientes);
    // Without this, the check for a hidden bar below could pass on a bar that was never shown.
    ASSERT_TRUE(clientes->isVisible());
    dialogo.chkMostrar(ModuloEntorno::Clientes)->setChecked(false);
    EXPECT_FALSE(clientes->isVisible());
    EXPECT_FALSE(dialogo.cmbIcono(ModuloEntorno::Clientes)->isEnabled());
    // Starts from the default 1, so the order 0, 2, 1 makes each step a real change; a combo box
    // sends no change signal when its current index is set again.
    const struct {
        int texto;
        Qt::ToolButtonStyle estilo;
    } casos[] = {
        {0, Qt::ToolButtonTextUnderIcon},
        {2, Qt::ToolButtonIconOnly},
        {1, Qt::ToolButtonTextBesideIcon},
    };
    QToolBar* zonas = ventana.BarraEntorno(ModuloEntorno::Zonas);
    for (const auto& c : casos) {
        dialogo.cmbTexto(ModuloEntorno::Zonas)->setCurrentIndex(c.texto);
        EXPECT_EQ(zonas->toolButtonStyle(), c.estilo);
        auto* conImagen = qobject_cast<QToolButton*>(zonas->widgetForAction(zonas->actions()[0]));
        auto* sinImagen = qobject_cast<QToolButton*>(zonas->widgetForAction(zonas->actions()[1]));
        EXPECT_EQ(conImagen->toolButtonStyle(), c.estilo);
        // Never a blank button.
        EXPECT_EQ(sinImagen->toolButtonStyle(), Qt::ToolButtonTextOnly);
    }
    // A frame that does not exist is passed over; its page works all the same.
    dialogo.cmbTexto(ModuloEntorno::Vendedores)->setCurrentIndex(2);
    EXPECT_EQ(dialogo.Opciones(ModuloEntorno::Vendedores).texto, 2);
}

TEST(OpcionesEntorno, CancellingBringsBackWhatIsStored) {
    VentanaPrueba ventana({ModuloEntorno::General, ModuloEntorno::Pedidos});
    QToolBar* pedidos = ventana.BarraEntorno(ModuloEntorno::Pedidos);
    {
        TFrmOpcionesEntorno dialogo(ventana);
        dialogo.cmbTexto(ModuloEntorno::Pedidos)->setCurrentIndex(2);
        dialogo.chkMostrar(ModuloEntorno::General)->setChecked(false);
        EXPECT_EQ(pedidos->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(ventana.BarraEntorno(ModuloEntorno::General)->isVisible());
        dialogo.btnCancelar()->click();
    }
    EXPECT_EQ(ventana.guardado, 0);
    // Cancelling reloads without saving: the reload is what brings the toolbars back.
    EXPECT_EQ(ventana.recargado, 1);
    EXPECT_EQ(pedidos->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(ventana.BarraEntorno(ModuloEntorno::General)->isVisible());
    // The stored options are still the defaults, so the changes lived only in the dialog and on
    // the toolbars.
    EXPECT_EQ(LeeOpcionesBarra(ModuloEntorno::Pedidos), (OpcionesBarra{true, 1, 1}));
}

TEST(OpcionesEntorno, WithoutThePictureLibraryTheIconSizeIsKeptButNotShown) {
    // The rest depends on the pictures being absent; with them, the dialog would resize the icons.
    ASSERT_FALSE(HayImagenes());
    VentanaPrueba ventana({ModuloEntorno::General});
    QToolBar* barra = ventana.BarraEntorno(ModuloEntorno::General);
    // A fixed starting size, so that the check after accepting does not depend on the style's
    // default.
    barra->setIconSize(QSize(16, 16));
    TFrmOpcionesEntorno dialogo(ventana);
    dialogo.cmbIcono(ModuloEntorno::General)->setCurrentIndex(0);
    dialogo.btnAceptar()->click();
    EXPECT_EQ(barra->iconSize(), QSize(16, 16));
    EXPECT_EQ(LeeOpcionesBarra(ModuloEntorno::General).icono, 0);
    // With the pictures, the size is applied.
    AplicaOpcionesBarra(*barra, LeeOpcionesBarra(ModuloEntorno::General), true);
    // The same stored choice, 0, now gives 28 pixels because the last argument allows the size to
    // be applied.
    EXPECT_EQ(barra->iconSize(), QSize(28, 28));
}

TEST(OpcionesEntorno, AStatesFontColoursItsNameInTheOrdersList) {
    VentanaPrueba ventana({ModuloEntorno::Pedidos});
    TFrmOpcionesEntorno dialogo(ventana);
    const QColor rojo(255, 0, 0);
    // Only the colour changes; the font passed in stays as it is.
    dialogo.EligeFuente = [&rojo](FuenteEstado& f) {
        f.color = rojo;
        return true;
    };
    QTableView& lista = ventana.m_lista;
    // A selected cell is painted in the selection's text colour, so red would not be found in it.
    lista.clearSelection();
    // Column 1 is "Estatus". The rectangle is worked out on each call, so it follows the current
    // layout.
    const auto zona = [&lista](int fila) {
        return lista.visualRect(lista.model()->index(fila, 1));
    };
    // Shows that the row has no red of its own before the state is changed.
    EXPECT_FALSE(tieneColor(lista.viewport()->grab().toImage(), zona(0), rojo));
    dialogo.EligeFuenteEstado(0);  // "Nuevo", compared without regard to case
    const QImage imagen = lista.viewport()->grab().toImage();
    EXPECT_TRUE(tieneColor(imagen, zona(0), rojo));
    // "Cancelado" keeps the font of its own state, and "Otro estado" matches none, so neither
    // turns red.
    EXPECT_FALSE(tieneColor(imagen, zona(1), rojo));
    EXPECT_FALSE(tieneColor(imagen, zona(2), rojo));
    // Cancelled: the list shows the stored fonts again.
    dialogo.btnCancelar()->click();
    EXPECT_FALSE(tieneColor(lista.viewport()->grab().toImage(), zona(0), rojo));
}

TEST(OpcionesEntorno, TheListSelectsThePageAndItsTitle) {
    // With no toolbars at all, the dialog must still offer its pages.
    VentanaPrueba ventana({});
    TFrmOpcionesEntorno dialogo(ventana);
    ASSERT_EQ(dialogo.lstModulos()->count(), 7);
    // Row 6 is Zonas, the last enumerator. Its title in the list is longer than its registry name,
    // "Zonas".
    dialogo.lstModulos()->setCurrentRow(6);
    EXPECT_EQ(dialogo.Paginas()->currentIndex(), 6);
    EXPECT_EQ(dialogo.lstModulos()->item(6)->text(), QStringLiteral("Zonas e Impuestos"));
}

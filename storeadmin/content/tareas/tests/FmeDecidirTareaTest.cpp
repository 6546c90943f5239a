// The wizard's tasks page and its last page under offscreen: the rows as the system
// names them, the state copied into the widgets, the captions of each mode.
#include "Tienda.h"

#include "empresaerp/UrlLabel.h"
#include "tareas/FmeDecidirTarea.h"
#include "tareas/FmeVerTienda.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace tareas_test;
using T = Tarea;

namespace {

// PrincipalFalsa is declared before the page, so window 1 already answers when the page is built,
// and the page is destroyed first. The page also gets a pointer to dialogos, which therefore has
// to outlive it.
struct PaginaTareas : ::testing::Test {
    sa::ui::ScriptedMessages cajas;
    Instalacion inst;
    PrincipalFalsa principal{inst.dtm()};
    DialogosGuion dialogos;
    TfmeDecidirTarea pagina{inst.dtm(), nullptr, &dialogos};
};

TEST_F(PaginaTareas, TheRowsCarryTheSystemsNamesAndCaptions) {
    // The second argument is left at its default, which gives the new store's rows; the
    // translation test below passes true.
    pagina.Inicia(0);
    struct Caso {
        T tarea;
        const char* boton;
        const char* texto;
        const char* etiqueta;
    };
    const Caso casos[] = {
        {T::Inventario, "btnImportarInventarios", "&Importar inventario...",
         "lblImportarInventarios"},
        {T::Clasificacion, "btnClasificarInventarios", "Cla&sificar inventario...",
         "lblClasificarInventarios"},
        {T::Precios, "btnPrecios", "&Definir precios...", "lblDefinirPrecios"},
        {T::Envio, "btnEstablecerEnvios", "&Establecer envío...", "lblEstablecerEnvio"},
        {T::Clientes, "btnImportarClientes", "I&mportar clientes...", "lblImportarClientes"},
        {T::Transmision, "btnTransmision", "&Transmitir ahora...", "Label34"},
        {T::Pedidos, "btnTraducirPedidos", "Traducir &Pedidos", "lblTraducirPedidos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boton);
        EXPECT_EQ(pagina.Boton(c.tarea)->objectName(), QString::fromLatin1(c.boton));
        EXPECT_EQ(pagina.Boton(c.tarea)->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(pagina.Etiqueta(c.tarea)->objectName(), QString::fromLatin1(c.etiqueta));
        // Bold is how the page shows a task as done, so a fresh page has no bold label.
        EXPECT_FALSE(pagina.Etiqueta(c.tarea)->font().bold());
    }
    // The transmission's text and hint in written Spanish, accent included.
    EXPECT_EQ(pagina.Etiqueta(T::Transmision)->text(),
              QStringLiteral("Envíe al WEB la información registrada para que la tienda virtual "
                             "sea hospedada en Tradevo"));
    EXPECT_TRUE(pagina.Boton(T::Transmision)->toolTip().startsWith(QStringLiteral("Envíe al WEB")));
    EXPECT_FALSE(pagina.Boton(T::Clasificacion)->isEnabled());
    EXPECT_FALSE(pagina.Boton(T::Transmision)->isEnabled());
    EXPECT_TRUE(pagina.Boton(T::Precios)->isEnabled());
    // isHidden() is used because the page itself is never shown here: isVisible() would be false
    // for every button and prove nothing.
    EXPECT_TRUE(pagina.Boton(T::Pedidos)->isHidden());
    EXPECT_TRUE(pagina.lblNota()->text().startsWith(
        QStringLiteral("Esta opción puede realizarse más tarde desde el botón Transmitir")));
    EXPECT_EQ(pagina.Descripcion(),
              QStringLiteral("Cada una de las tareas presentadas en esta sección, podrán "
                             "realizarse posteriormente"));
    EXPECT_EQ(pagina.TemaDeAyuda(), 102);
    // The page answers messages at its own window.
    EXPECT_NE(pagina.Ventana(), 0u);
    // The tasks hand this window to the main window as the place to answer. With a different
    // handle the classification's result would not reach them.
    EXPECT_EQ(pagina.Tareas().Ventana(), pagina.Ventana());
}

TEST_F(PaginaTareas, AnImportClickedMakesItsLabelBoldAndUnlocksClassification) {
    pagina.Inicia(0);
    // click() does nothing on a disabled button, so this also needs the inventory button to start
    // enabled. The script's default answer is true, an import that brought products.
    pagina.Boton(T::Inventario)->click();
    EXPECT_TRUE(pagina.Etiqueta(T::Inventario)->font().bold());
    EXPECT_TRUE(pagina.Boton(T::Clasificacion)->isEnabled());
    EXPECT_TRUE(pagina.Boton(T::Transmision)->isEnabled());
    // The main window answers the classification at the page's window.
    pagina.Boton(T::Clasificacion)->click();
    // No events are processed in between: PrincipalFalsa sends WM_CLASIFICACION_TERMINADA while it
    // is still handling the request, so the label is already bold when click() returns.
    EXPECT_TRUE(pagina.Etiqueta(T::Clasificacion)->font().bold());
}

TEST_F(PaginaTareas, ATranslationShowsItsOwnCaptionsAndTheOrdersTask) {
    pagina.Inicia(0, true);
    // The same button serves both modes and only its caption changes: with Inicia(0) it read
    // "&Importar inventario...".
    EXPECT_EQ(pagina.Boton(T::Inventario)->text(), QStringLiteral("Traducir &inventario..."));
    EXPECT_EQ(pagina.Boton(T::Clientes)->text(), QStringLiteral("Traducir clie&ntes..."));
    // Being shown and being enabled are separate: the mode makes the orders row appear, while its
    // button waits for the customers to be translated.
    EXPECT_FALSE(pagina.Boton(T::Pedidos)->isHidden());
    EXPECT_FALSE(pagina.Boton(T::Pedidos)->isEnabled());
    // A new store offers these three at once; a translation opens them one after another, starting
    // from the inventory.
    for (T t : {T::Precios, T::Envio, T::Clientes})
        EXPECT_FALSE(pagina.Boton(t)->isEnabled());
    EXPECT_TRUE(pagina.lblNota()->text().startsWith(
        QStringLiteral("Para poder completar la traducción de su tienda")));
    EXPECT_EQ(pagina.TemaDeAyuda(), 175);
}

TEST(VerTienda, ThePageShowsTheStoreAndBothAddresses) {
    TfmeVerTienda pagina;
    // The values are given in the order name, store address, administration address. Both
    // addresses differ, so a swap between the two labels would fail below.
    pagina.Muestra({QStringLiteral("Mi tienda"), QStringLiteral("http://tiendas.example/mia"),
                    QStringLiteral("http://tiendas.example/pls/sec/acceso.home_afil")});
    // The name is appended to the end of the fixed sentence, without a closing period.
    EXPECT_EQ(pagina.lblInstalada()->text(),
              QStringLiteral(
                  "A partir de este momento ha sido instalada en internet la tienda virtual Mi "
                  "tienda"));
    EXPECT_EQ(pagina.lblURLTienda()->text(), QStringLiteral("http://tiendas.example/mia"));
    EXPECT_EQ(pagina.lblURLAdmin()->text(),
              QStringLiteral("http://tiendas.example/pls/sec/acceso.home_afil"));
    EXPECT_EQ(pagina.lblURLTienda()->toolTip(), QStringLiteral("Abrir la tienda en Internet."));
}

}  // namespace

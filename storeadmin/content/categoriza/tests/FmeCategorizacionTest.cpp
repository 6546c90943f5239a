// The categorization frame under offscreen: the method page, the level editor (marks,
// captions, colours, limits), the preview, applying, the re-categorization question
// and the saved settings.
#include "StoreFixture.h"
#include "TiendaCatalogo.h"

#include "categoriza/FCategorizacionEjemplo.h"
#include "categoriza/FmeCategorizacion.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;
using M = MetodoCategorizacion;

namespace {

// Holds one store and one frame whose callbacks only record what they were told. The frame keeps a
// reference to the database, so it is declared after it and destroyed before it.
struct Marco : ::testing::Test {
    sa::test::TempDir dir{"marco"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    QString carpeta;
    std::unique_ptr<TfmeCategorizacion> marco;
    bool cancelado = false;
    std::optional<CategorizacionData::Resultado> resultado;
    sa::ui::ScriptedMessages mensajes;

    void SetUp() override {
        catalogo_test::creaTienda(dir / "tienda");
        carpeta = QString::fromStdString((dir / "tienda").string());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, carpeta);
        Table cat(*db, QStringLiteral("CATEGORIAS"));
        cat.open();
        changelog_test::addRow(cat, {{"CVE_CATEGORIA", 1}, {"PADRE", 0}, {"NOMBRE", "Catálogo"}});
        Table prod(*db, QStringLiteral("PRODUCTOS"));
        prod.open();
        // "AB1" sorts first and becomes the example text. "B" has a single character, so a level
        // on position 2 yields nothing for it.
        for (auto [clave, linea] : {std::pair{"AB1", "L1"}, {"AC1", "L2"}, {"B", "L1"}})
            changelog_test::addRow(prod, {{"CVE_PRODUCTO", clave}, {"CVE_LINEA", linea}});
        marco = nuevo();
    }
    // Also called by a test that needs a second frame on the same store and folder, to see what
    // was really saved.
    std::unique_ptr<TfmeCategorizacion> nuevo() {
        auto m = std::make_unique<TfmeCategorizacion>(*db, QString(), carpeta);
        m->AlCancelar = [this] { cancelado = true; };
        m->AlTerminar = [this](const CategorizacionData::Resultado& r) { resultado = r; };
        return m;
    }
    S categorias() { return filas(*db, "SELECT CVE_CATEGORIA, PADRE, NOMBRE FROM CATEGORIAS"); }
};

TEST_F(Marco, StartsOnTheMethodPageByKey) {
    marco->IniciarCategorizacion();
    EXPECT_EQ(marco->Pagina(), 0);
    EXPECT_EQ(marco->Metodo(), M::PorClave);
    EXPECT_EQ(marco->TemaDeAyuda(), 24);
    EXPECT_EQ(marco->Ejemplo(), "AB1");
    marco->Siguiente();
    EXPECT_EQ(marco->Pagina(), 1);
    EXPECT_EQ(marco->TemaDeAyuda(), 22);
    // Nothing marked yet: neither apply nor preview.
    EXPECT_FALSE(marco->BotonSiguiente()->isEnabled());
    EXPECT_FALSE(marco->BotonMuestra()->isEnabled());
    // Column 0 holds the level captions and row 0 the catalogue, so level n and position p, both
    // 0-based, are at item(n + 1, p + 1). Header 1 is therefore the first character of "AB1".
    EXPECT_EQ(marco->Rejilla()->horizontalHeaderItem(1)->text(), "A");
    EXPECT_EQ(marco->Rejilla()->item(0, 0)->text(), "Catálogo");
}

// Index 2 is the third character of "AB1", so the "(1)" in the captions is that character and not
// a number of marks.
TEST_F(Marco, MarkingAPositionMovesItBetweenLevelsAndRelabels) {
    marco->IniciarCategorizacion();
    marco->Siguiente();
    marco->PonNiveles(2);
    marco->MarcaPosicion(0, 2, true);
    EXPECT_EQ(marco->TituloNivel(0), "Nivel 1 (1)");
    marco->MarcaPosicion(1, 2, true);
    EXPECT_FALSE(marco->Matriz().Marcada(0, 2));
    EXPECT_TRUE(marco->Matriz().Marcada(1, 2));
    EXPECT_EQ(marco->TituloNivel(0), "Nivel 1");
    EXPECT_EQ(marco->TituloNivel(1), "Nivel 2 (1)");
    EXPECT_EQ(marco->ColorPosicion(2), QColor(0, 0, 128));  // level 2 navy
    EXPECT_EQ(marco->ColorPosicion(0), QColor(192, 192, 192));
    EXPECT_EQ(marco->Rejilla()->item(1, 3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(marco->Rejilla()->item(2, 3)->checkState(), Qt::Checked);
    EXPECT_TRUE(marco->BotonSiguiente()->isEnabled());
    // A click on a cell does the same.
    marco->Rejilla()->item(1, 3)->setCheckState(Qt::Checked);
    EXPECT_TRUE(marco->Matriz().Marcada(0, 2));
    EXPECT_FALSE(marco->Matriz().Marcada(1, 2));
}

// Asking for six levels is cut to five. Column 5 is the last position in view, because column 0 is
// taken by the captions.
TEST_F(Marco, ByLineAllowsFiveLevelsAndFivePositions) {
    marco->IniciarCategorizacion();
    marco->PonMetodo(M::PorLinea);
    marco->PonNiveles(6);
    EXPECT_EQ(marco->Matriz().niveles, 5);
    EXPECT_EQ(marco->Niveles()->maximum(), 5);
    EXPECT_TRUE(marco->Rejilla()->isColumnHidden(6));
    EXPECT_FALSE(marco->Rejilla()->isColumnHidden(5));
}

TEST_F(Marco, ThePreviewShowsTheTreeAndTheProducts) {
    marco->IniciarCategorizacion();
    marco->Siguiente();
    marco->PonNiveles(2);
    marco->MarcaPosicion(0, 0, true);
    marco->MarcaPosicion(1, 1, true);
    QStringList arbol;
    int filasProductos = 0;
    // Replaces the modal display, which would wait for someone to close it. The dialog arrives as
    // a plain QDialog and is cast back to reach its tree and its table.
    marco->MuestraEjemplo = [&](QDialog& d) {
        auto& e = static_cast<TfrmCategorizacionEjemplo&>(d);
        for (QTreeWidgetItemIterator it(e.Arbol()); *it; ++it)
            arbol << (*it)->text(0);
        EXPECT_EQ(e.Arbol()->currentItem(), e.Arbol()->topLevelItem(0));
        filasProductos = e.Productos()->rowCount();
    };
    marco->Muestra();
    // The tree is walked depth first: AB1 and AC1 share A, with B and C below it, and the last B
    // is the first-level category of the product "B".
    EXPECT_EQ(arbol, (QStringList{"Catálogo", "Categoría (Ofertas)", "Categoría (A)",
                                  "Categoría (B)", "Categoría (C)", "Categoría (B)"}));
    EXPECT_EQ(filasProductos, 3);
    EXPECT_EQ(categorias(), S{"1|0|Catálogo"});
}

TEST_F(Marco, ApplyingTwoLevelsSharesTheFirstLevelCategory) {
    marco->IniciarCategorizacion();
    marco->Siguiente();
    marco->PonNiveles(2);
    marco->MarcaPosicion(0, 0, true);
    marco->MarcaPosicion(1, 1, true);
    // On the second page this applies instead of turning the page. The result arrives through
    // AlTerminar, so it is checked for presence before it is read.
    marco->Siguiente();
    ASSERT_TRUE(resultado.has_value());
    EXPECT_EQ(resultado->productos, 3);
    // AB1 creates 11 and 12, AC1 finds 11 and adds 13, and "B" creates 14.
    EXPECT_EQ(categorias(), (S{"1|0|Catálogo", "11|1|Categoría (A)", "12|11|Categoría (B)",
                               "13|11|Categoría (C)", "14|1|Categoría (B)"}));
    // "B" has one character: it lands in the first-level category only.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, CVE_PRODUCTO FROM CATRIAPROD"),
              (S{"12|AB1", "13|AC1", "14|B"}));
}

// The custom method needs no level editor, so one Siguiente from the first page leads to the
// question. The answer has to be queued beforehand, and a No must end in AlCancelar, not
// AlTerminar.
TEST_F(Marco, RefusingTheRecategorizationQuestionClosesWithoutWriting) {
    marco->IniciarCategorizacion();
    marco->Recategorizar = true;
    marco->PonMetodo(M::Personalizada);
    mensajes.answer(sa::ui::Answer::No, QStringLiteral("categorizar nuevamente"));
    marco->Siguiente();
    EXPECT_TRUE(cancelado);
    EXPECT_FALSE(resultado.has_value());
    EXPECT_EQ(categorias(), S{"1|0|Catálogo"});
}

TEST_F(Marco, TheSavedSettingsComeBack) {
    marco->IniciarCategorizacion();
    // The method is set before the levels and marks, since choosing an automatic method resets the
    // editor.
    marco->PonMetodo(M::PorLinea);
    marco->PonNiveles(2);
    marco->MarcaPosicion(0, 0, true);
    marco->MarcaPosicion(1, 1, true);
    marco->GuardaCategorizacion();
    auto otro = nuevo();
    otro->IniciarCategorizacion();
    // The second frame starts by key with an empty matrix, so what it shows after this call can
    // only come from the INI. The order matters: IniciarCategorizacion would put the method back
    // to by key.
    otro->LeeCategorizacion();
    EXPECT_EQ(otro->Metodo(), M::PorLinea);
    EXPECT_EQ(otro->Matriz().niveles, 2);
    EXPECT_EQ(otro->Matriz().posiciones, 5);
    EXPECT_EQ(otro->Matriz().marcas, marco->Matriz().marcas);
    EXPECT_EQ(otro->Niveles()->value(), 2);
    EXPECT_EQ(otro->Rejilla()->item(2, 2)->checkState(), Qt::Checked);
}

}  // namespace

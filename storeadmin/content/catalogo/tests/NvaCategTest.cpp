// The category dialog's picture page (the image frame) and the saving of a category
// under the retry rule: what reaches Imagenes and the row on OK, the log's image flag,
// a picture that cannot be written, and a post the engine keeps refusing.
#include "TiendaCatalogo.h"

#include "catalogo/CatalogueData.h"
#include "catalogo/FMostradorNvaCateg.h"
#include "error/Error.h"
#include "imagenes/FmeMostradorImagen.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The picture is encoded into an in-memory QBuffer, which has no file suffix to guess from, so
// save() needs the format named. The size given here is what the rows later report: 40 by 25 comes
// back as "25|40", since the queries ask for the height first.
void jpeg(int w, int h, const fs::path& archivo) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(10, 120, 200));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG");
    sa::test::writeFile(archivo, bytes.toStdString());
}

// Each object is built on the one declared before it: the database takes the session and the data
// takes the database. Members are destroyed in reverse order, so the data goes first and the
// temporary folder, which holds the store's files, goes last. Keep that order when adding members.
struct Categoria : ::testing::Test {
    sa::test::TempDir dir{"catalogo"};
    fs::path tienda = dir / "tienda";
    // Records the message boxes, so a test can check how many appeared and what the last one said
    // without a window blocking the run.
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<CatalogueData> datos;

    // The store's files must exist before the database is opened on the folder, and the catalogue
    // rows are written through that same connection before the data object is built on it.
    void SetUp() override {
        catalogo_test::creaTienda(tienda);
        fs::create_directories(tienda / "Imagenes");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, q(tienda));
        catalogo_test::llenaCatalogo(*db);
        datos = std::make_unique<CatalogueData>(*db, catalogo_test::kFlete);
    }
    // File names are kept exactly as they are on disk, so "camisas.jpg" and "camisas.JPG" count as
    // different entries. As a set, the result does not depend on the order of the listing.
    S imagenes() const {
        S r;
        for (const auto& n : sa::test::listTree(tienda / "Imagenes"))
            r.insert(n);
        return r;
    }
    // The frame's open dialog answers `archivo`.
    static void eligeEn(TfrmMostradorNuevaCategoria& d, const fs::path& archivo) {
        // The path is captured by value because the frame keeps the callback after this function
        // returns. Just the first of the three callbacks is supplied, the one that picks a file to
        // open.
        d.Imagen()->SetDialogos([archivo](const QString&) { return q(archivo); }, nullptr, nullptr);
        d.Imagen()->SpeedButton1Click();
    }
};

TEST_F(Categoria, AChosenPictureGoesIntoImagenesAndIntoTheRowOnOk) {
    jpeg(30, 20, tienda / "Imagenes" / "camisas.jpg");
    Query(*db, QStringLiteral("UPDATE CATEGORIAS SET IMAGEN_C = 'Imagenes/camisas.jpg' WHERE "
                              "CVE_CATEGORIA = 3"))
        .exec();
    jpeg(40, 25, dir / "nueva foto.jpg");
    TfrmMostradorNuevaCategoria d(TfrmMostradorNuevaCategoria::DetalleCategoria, q(tienda));
    d.CargaCategoria(3, *datos->LeeCategoria(3), true);
    // The frame shows the extension in capitals, while the file on disk and the path in the row
    // stay in lower case.
    EXPECT_EQ(d.Imagen()->Nombre(), QStringLiteral("camisas.JPG"));
    eligeEn(d, dir / "nueva foto.jpg");
    EXPECT_EQ(imagenes(), (S{"camisas.jpg"}));  // nothing written before OK
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The space is dropped from the chosen name and its extension goes to capitals: "nueva
    // foto.jpg" becomes "nuevafoto.JPG". The picture it replaces stays in the folder.
    EXPECT_EQ(imagenes(), (S{"camisas.jpg", "nuevafoto.JPG"}));
    // The last argument is the picture as the dialog first showed it. Here it differs from the one
    // in Datos() and the log's image flag ends as True; in the next test the two agree and the
    // flag is False.
    datos->GrabaCategoria(3, d.Datos(), d.ImagenAlMostrar());
    EXPECT_EQ(filas(*db,
                    "SELECT IMAGEN_C, PREDETERMINADO_C, ALTOIMG_C, ANCHOIMG_C FROM "
                    "CATEGORIAS WHERE CVE_CATEGORIA = 3"),
              (S{"Imagenes/nuevafoto.JPG|True|25|40"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO, IMAGEN FROM BCATEGORIAS"),
              (S{"3|*|True"}));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Categoria, AnUnchangedPictureIsNeitherWrittenNorSentAgain) {
    jpeg(30, 20, tienda / "Imagenes" / "camisas.jpg");
    // The bytes are kept, not just the name, because encoding the JPEG again could change its
    // contents while leaving the folder listing the same.
    const std::string antes = sa::test::readFile(tienda / "Imagenes" / "camisas.jpg");
    Query(*db, QStringLiteral("UPDATE CATEGORIAS SET IMAGEN_C = 'Imagenes/camisas.jpg' WHERE "
                              "CVE_CATEGORIA = 3"))
        .exec();
    TfrmMostradorNuevaCategoria d(TfrmMostradorNuevaCategoria::DetalleCategoria, q(tienda));
    d.CargaCategoria(3, *datos->LeeCategoria(3), true);
    d.accept();
    datos->GrabaCategoria(3, d.Datos(), d.ImagenAlMostrar());
    EXPECT_EQ(sa::test::readFile(tienda / "Imagenes" / "camisas.jpg"), antes);
    // The path keeps its lower-case extension although the frame displays capitals, so an
    // untouched picture is not renamed in the row. The sizes, 20 high and 30 wide, are those of
    // the JPEG made above; the UPDATE sets just the path.
    EXPECT_EQ(filas(*db,
                    "SELECT IMAGEN_C, ALTOIMG_C, ANCHOIMG_C FROM CATEGORIAS WHERE "
                    "CVE_CATEGORIA = 3"),
              (S{"Imagenes/camisas.jpg|20|30"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO, IMAGEN FROM BCATEGORIAS"),
              (S{"3|*|False"}));
}

TEST_F(Categoria, ANewCategoryStartsWithTheDefaultPictureSilently) {
    // Imagenes is still empty here. The default picture's name is shown even though its file is
    // missing, and no message box is raised about it.
    TfrmMostradorNuevaCategoria sinArchivo(TfrmMostradorNuevaCategoria::NuevaCategoria, q(tienda));
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(sinArchivo.Imagen()->Nombre(), QStringLiteral("VINETA2.JPG"));

    jpeg(16, 16, tienda / "Imagenes" / "Vineta2.jpg");
    TfrmMostradorNuevaCategoria d(TfrmMostradorNuevaCategoria::NuevaCategoria, q(tienda));
    d.Nombre()->setText(QStringLiteral("Sombreros"));
    d.accept();
    // The engine's side picks the key and returns it, which is how the query below finds the new
    // row.
    const int clave = datos->AltaCategoria(2, d.Datos());
    // The stored path takes the spelling found on disk, "Vineta2.jpg", and not the capitals the
    // frame displays. The default is also not copied under a second name, as the folder listing
    // confirms.
    EXPECT_EQ(filas(*db, QStringLiteral("SELECT IMAGEN_C, ALTOIMG_C, ANCHOIMG_C FROM CATEGORIAS "
                                        "WHERE CVE_CATEGORIA = %1")
                             .arg(clave)),
              (S{"Imagenes/Vineta2.jpg|16|16"}));
    EXPECT_EQ(imagenes(), (S{"Vineta2.jpg"}));
}

TEST_F(Categoria, APictureThatCannotBeWrittenKeepsTheDialogOpen) {
    // Imagenes is a file here: nothing can be written into it.
    fs::remove(tienda / "Imagenes");
    sa::test::writeFile(tienda / "Imagenes", "no es carpeta");
    jpeg(40, 25, dir / "foto.jpg");
    TfrmMostradorNuevaCategoria d(TfrmMostradorNuevaCategoria::NuevaCategoria, q(tienda));
    eligeEn(d, dir / "foto.jpg");
    // The write happens inside accept(), not when the picture is chosen, so this is where the
    // failure appears. The dialog then does not reach Accepted.
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    // This has to be an ASSERT: the lines below read the last message, which exists only if one
    // was raised.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El formato de la imagen no es valido."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
}

TEST_F(Categoria, APostTheEngineKeepsRefusingGivesUpWithTheLockMessage) {
    // RAISE(ABORT) makes each UPDATE of the table fail, so the retries inside the save can never
    // succeed and it has to give up.
    Query(*db, QStringLiteral("CREATE TRIGGER rechaza BEFORE UPDATE ON CATEGORIAS BEGIN "
                              "SELECT RAISE(ABORT, 'ocupada'); END"))
        .exec();
    // A SQLite trigger answers to one kind of statement, so adding a category needs its own. This
    // one stays in place to the end of the test; only the UPDATE trigger is dropped later.
    Query(*db, QStringLiteral("CREATE TRIGGER rechazaAlta BEFORE INSERT ON CATEGORIAS BEGIN "
                              "SELECT RAISE(ABORT, 'ocupada'); END"))
        .exec();
    const S antes = filas(*db, "SELECT CVE_CATEGORIA, NOMBRE FROM CATEGORIAS");
    CategoryDetail c = *datos->LeeCategoria(3);
    c.nombre = QStringLiteral("Otro nombre");
    const char* kMensaje =
        "No se pudo grabar, el registro se encuentra bloqueado por otro usuario en la red.";
    try {
        datos->GrabaCategoria(3, c, c.imagen);
        // Reached only when the save did not throw, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "saved";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), kMensaje);
    }
    try {
        datos->AltaCategoria(2, c);
        ADD_FAILURE() << "added";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), kMensaje);
    }
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, NOMBRE FROM CATEGORIAS"), antes);
    // The log must stay empty as well: an entry for a refused save would announce a change that
    // the table does not hold.
    EXPECT_TRUE(filas(*db, "SELECT CVE_CATEGORIA FROM BCATEGORIAS").empty());

    // Nothing was left in edit: once the engine accepts, the same data saves.
    Query(*db, QStringLiteral("DROP TRIGGER rechaza")).exec();
    datos->GrabaCategoria(3, c, c.imagen);
    EXPECT_EQ(filas(*db, "SELECT NOMBRE FROM CATEGORIAS WHERE CVE_CATEGORIA = 3"),
              (S{"Otro nombre"}));
}

}  // namespace

// A category or a cross-sell group without a name is refused by the dialog (which
// stays open on its name box) and by the saving itself, so nothing blank reaches the
// web store.
TEST_F(Categoria, ANamelessCategoryOrGroupIsRefused) {
    struct Caso {
        TfrmMostradorNuevaCategoria::Modo modo;
        const char* mensaje;
    };
    // Both category modes share one message and both group modes share the other, so the text
    // depends on what is being named and not on whether it is new.
    for (const Caso& c :
         {Caso{TfrmMostradorNuevaCategoria::NuevaCategoria, kSinNombreCategoria},
          Caso{TfrmMostradorNuevaCategoria::DetalleCategoria, kSinNombreCategoria},
          Caso{TfrmMostradorNuevaCategoria::NuevaAgrupacion, kSinNombreAgrupacion},
          Caso{TfrmMostradorNuevaCategoria::ModificaAgrupacion, kSinNombreAgrupacion}}) {
        // Cleared for each mode so that the count of one below refers to this dialog alone.
        cajas.clear();
        TfrmMostradorNuevaCategoria d(c.modo, q(tienda));
        // Spaces alone must count as no name, so a plain test for an empty string would not be
        // enough.
        d.Nombre()->setText(QStringLiteral("   "));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted) << c.modo;
        ASSERT_EQ(cajas.count(), 1u) << c.modo;
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    }
    const S antes = filas(*db, "SELECT CVE_CATEGORIA, NOMBRE FROM CATEGORIAS");
    CategoryDetail sinNombre = *datos->LeeCategoria(3);
    sinNombre.nombre = QStringLiteral(" ");
    // Called without the dialog, to show that the saving checks the name by itself. The exception
    // must come before anything is written, which the unchanged names and the empty log confirm.
    EXPECT_THROW(datos->GrabaCategoria(3, sinNombre, sinNombre.imagen), sa::UserError);
    EXPECT_THROW(datos->AltaCategoria(2, sinNombre), sa::UserError);
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, NOMBRE FROM CATEGORIAS"), antes);
    EXPECT_TRUE(filas(*db, "SELECT CVE_CATEGORIA FROM BCATEGORIAS").empty());
}

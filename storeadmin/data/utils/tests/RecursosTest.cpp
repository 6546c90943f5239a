// The picture library: every listed picture is in the built StoreAdmin.rcc with its
// size, names that are missing, and the image lists.
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "utils/Recursos.h"

#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace sa::storeadmin;

namespace {

const QString kRcc = QStringLiteral(SA_RECURSOS_RCC);

// One row of the picture list: the name and the size in pixels that the picture must have.
struct Listado {
    QString nombre;
    int ancho, alto;
};

// Skips the first line, as the generator does, and reads three tab-separated fields by index, so
// each row must have them. If the file does not open, the failure is recorded and the list comes
// back empty.
QList<Listado> listado() {
    QFile f(QStringLiteral(SA_RECURSOS_LIST));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<Listado> l;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QStringList c = lineas[i].split(u'\t');
        l.append({c[0], c[1].toInt(), c[2].toInt()});
    }
    return l;
}

// A picture control as AsignaJPEG and AsignaBitmap see it.
struct PictureControl {
    void setPixmap(const QPixmap& imagen) { pixmap = imagen; }
    QPixmap pixmap;
};

// The pixels of a picture that are fully opaque.
int opacos(const QImage& imagen) {
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            n += imagen.pixelColor(x, y).alpha() == 255 ? 1 : 0;
    return n;
}

// Gives the text of the RecursosError that f throws. When f throws nothing, the marker text makes
// the comparison fail readably; other exceptions pass through to the test framework.
QString mensajeDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const RecursosError& e) {
        return e.Mensaje();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(PictureLibrary, HoldsEveryListedPictureWithItsSizeAndKind) {
    TRecursosDLL recursos(kRcc);
    const QList<Listado> nombres = listado();
    // Without this floor, an empty or cut-off list would let the loop below pass without checking
    // anything.
    ASSERT_GT(nombres.size(), 100);
    for (const Listado& l : nombres) {
        const QByteArray bytes = recursos.BuscaRecurso(l.nombre);
        const bool jpeg = l.nombre.startsWith(u"JPG_");
        // The raw bytes are checked for their signature, FF D8 for a JPEG and "BM" for a bitmap,
        // because a picture that loads does not prove which format it was stored in.
        EXPECT_EQ(bytes.left(2), jpeg ? QByteArray("\xFF\xD8") : QByteArray("BM"))
            << l.nombre.toStdString();
        const QImage imagen = jpeg ? recursos.CargaJPEG(l.nombre) : recursos.CargaBitmap(l.nombre);
        EXPECT_EQ(imagen.size(), QSize(l.ancho, l.alto)) << l.nombre.toStdString();
    }
    // The loop proves only what the list names; these names must be there even if the list loses
    // them.
    for (const char* usado :
         {"JPG_INICIO", "BMP_ABRIRTIENDA_N_16", "BMP_DETALLE_28", "BMP_NUEVO_21",
          "BMP_CVEADMINISTRADOR", "BMP_IMPUESTOS_85", "BMP_CA_OPCIONES"})
        EXPECT_TRUE(recursos.ExisteRecurso(QString::fromLatin1(usado))) << usado;
}

TEST(PictureLibrary, MissingLibraryAndMissingNamesAreReportedWithTheirTexts) {
    sa::test::TempDir dir("rcc");
    const QString falta = QString::fromStdString((dir / "StoreAdmin.rcc").string());
    EXPECT_EQ(mensajeDe([&] { TRecursosDLL r(falta); }),
              QStringLiteral("No se pudo cargar: ") + falta);
    // The same path now exists but holds no resource data, and must give the same error as a
    // missing file.
    sa::test::writeFile(dir / "StoreAdmin.rcc", "not a resource file");
    EXPECT_EQ(mensajeDe([&] { TRecursosDLL r(falta); }),
              QStringLiteral("No se pudo cargar: ") + falta);

    TRecursosDLL recursos(kRcc);
    EXPECT_EQ(mensajeDe([&] { recursos.BuscaRecurso(QStringLiteral("JPG_NINGUNO")); }),
              QStringLiteral("No existe el recurso JPG_NINGUNO"));
    EXPECT_EQ(mensajeDe([&] { recursos.CargaBitmap(QStringLiteral("BMP_NINGUNO")); }),
              QStringLiteral("No existe el recurso BMP_NINGUNO"));
}

TEST(PictureLibrary, TwoObjectsAreIndependentAndAPictureControlGetsACopy) {
    auto primero = std::make_unique<TRecursosDLL>(kRcc);
    TRecursosDLL segundo(kRcc);
    // The first object goes before the second is read, so a release that also dropped the second
    // one's registration would show in the lines below.
    primero.reset();
    PictureControl control;
    segundo.AsignaJPEG(QStringLiteral("JPG_ABRIRTIENDA"), control);
    EXPECT_EQ(control.pixmap.size(), segundo.CargaJPEG(QStringLiteral("JPG_ABRIRTIENDA")).size());
    segundo.AsignaBitmap(QStringLiteral("BMP_NIVEL1"), control);
    EXPECT_EQ(control.pixmap.size(), QSize(32, 32));
}

TEST(PictureLibrary, ImageListsGetTheirPicturesInOrderWithTheirMasks) {
    sa::ui::ScriptedMessages boxes;
    TRecursosDLL recursos(kRcc);
    QList<QPixmap> lista;
    // Neither an empty list of names nor an unknown mode adds a picture or shows a message; the
    // single message counted further down depends on that.
    recursos.LlenaListaImagenes(1, {}, lista);
    recursos.LlenaListaImagenes(2, {QStringLiteral("BMP_DETALLE_16")}, lista);
    EXPECT_TRUE(lista.isEmpty());

    // The missing name sits in the middle to show that it leaves no gap: BMP_DETALLE_28 lands at
    // index 1, not 2.
    recursos.LlenaListaImagenesMascara(
        {QStringLiteral("BMP_DETALLE_16"), QStringLiteral("BMP_FALTA_16"),
         QStringLiteral("BMP_DETALLE_28")},
        lista);
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].size(), QSize(16, 16));
    EXPECT_EQ(lista[1].size(), QSize(28, 28));
    // The magenta ground is transparent; the picture drawn on it is not.
    const QImage imagen = lista[0].toImage();
    EXPECT_EQ(imagen.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(opacos(imagen), 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No existe el recurso BMP_FALTA_16"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Mercalo2.0 Información"));

    lista.clear();
    // Mode 0 takes the transparent colour from the top-left pixel, so that corner must come out
    // transparent here too.
    recursos.LlenaListaImagenes(0, {QStringLiteral("BMP_NUEVO_21")}, lista);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].toImage().pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(opacos(lista[0].toImage()), 0);
}

// The first check holds only if no earlier test in the process leaves a library set.
TEST(PictureLibrary, TheGlobalIsEmptyUntilSet) {
    EXPECT_EQ(Recursos(), nullptr);
    TRecursosDLL recursos(kRcc);
    EXPECT_EQ(PonRecursos(&recursos), nullptr);
    EXPECT_EQ(Recursos(), &recursos);
    // The global does not own the library, so it is cleared before the local object goes;
    // otherwise it would point to a destroyed one.
    EXPECT_EQ(PonRecursos(nullptr), &recursos);
}

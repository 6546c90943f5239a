// The picture files of Imagenes: normalised names, names made unique instead of
// overwriting another picture, when a picture is written and when it is not, GIF
// copies, refused files, and a write that fails half-way.
#include "ImagenesPrueba.h"

#include "error/Error.h"
#include "imagenes/PictureFiles.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <sys/resource.h>

using namespace sa::storeadmin;
using namespace imagenes_test;
namespace fs = std::filesystem;

namespace {

// Characters outside the set are dropped and not replaced by a similar one: "Fotó_1.jpg" loses its
// accented letter and becomes "Fot_1.jpg", with no plain o in its place. Upper and lower case stay
// as they are.
TEST(NormalizaNombre, KeepsAsciiLettersDigitsDotSlashAndUnderscore) {
    const std::pair<const char*, const char*> casos[] = {
        {"mi foto.JPG", "mifoto.JPG"},     {"Fotó_1.jpg", "Fot_1.jpg"},
        {"ñandú-2024.JPG", "and2024.JPG"}, {"Imagenes/a b\\c.gif", "Imagenes/abc.gif"},
        {"ABC xyz 09", "ABCxyz09"},        {"", ""},
    };
    for (const auto& [entrada, salida] : casos)
        EXPECT_EQ(NormalizaNombre(QString::fromUtf8(entrada)), QString::fromUtf8(salida))
            << entrada;
}

// The folder is cut off and the extension is whatever follows the last dot, so "dos.puntos.jpg"
// keeps its first dot and a name without one gets .JPG added. A BMP gets .JPG too, since it will
// be saved as JPEG. Accented letters survive this step; NormalizaNombre is what removes them.
TEST(NombreEnCaja, GivesJpegsTheExtensionJpgAndDropsBlanks) {
    struct Caso {
        const char* archivo;
        bool gif;
        const char* caja;
    };
    const Caso casos[] = {
        {"/x/mi foto.jpeg", false, "mifoto.JPG"},
        {"/x/Fotó bonita.bmp", false, "Fotóbonita.JPG"},
        {"/x/sin extension", false, "sinextension.JPG"},
        {"/x/dos.puntos.jpg", false, "dos.puntos.JPG"},
        {"/x/ani mado.gif", true, "animado.gif"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NombreEnCaja(QString::fromUtf8(c.archivo), c.gif), QString::fromUtf8(c.caja))
            << c.archivo;
}

TEST(NombreLibre, ANameTakenInAnyCaseGetsTheFirstFreeNumber) {
    struct Caso {
        std::vector<const char*> existentes;
        const char* nombre;
        const char* libre;
    };
    // The number goes before the last dot, or at the end when there is none, and is also checked
    // without regard to case: foto_1.JPG blocks FOTO_1.JPG, so 2 is next. A numbered file alone
    // does not matter while the plain name is free.
    const Caso casos[] = {
        {{}, "FOTO.JPG", "FOTO.JPG"},
        {{"foto.jpg"}, "FOTO.JPG", "FOTO_1.JPG"},
        {{"FOTO.JPG", "foto_1.JPG"}, "FOTO.JPG", "FOTO_2.JPG"},
        {{"FOTO_1.JPG"}, "FOTO.JPG", "FOTO.JPG"},
        {{"logo"}, "LOGO", "LOGO_1"},
        {{"a.b.gif"}, "a.b.gif", "a.b_1.gif"},
    };
    for (const Caso& c : casos) {
        // A new folder for each case, so files of one case cannot take names in the next.
        sa::test::TempDir dir("img");
        for (const char* e : c.existentes)
            sa::test::writeFile(dir / e, "x");
        EXPECT_EQ(NombreLibre(q(dir.path()), QString::fromUtf8(c.nombre)),
                  QString::fromUtf8(c.libre))
            << c.nombre;
    }
}

struct Archivos : ::testing::Test {
    sa::test::TempDir dir{"tienda"};
    fs::path imagenes = dir / "Imagenes";
    // Lies beside Imagenes and not inside it, so lista() shows only what was saved into Imagenes.
    fs::path fuera = dir / "fuera";
    void SetUp() override {
        fs::create_directories(imagenes);
        fs::create_directories(fuera);
    }
    QString carpeta() const { return q(imagenes); }
    std::string bytes(const char* nombre) const { return sa::test::readFile(imagenes / nombre); }
    std::vector<std::string> lista() const { return sa::test::listTree(imagenes); }
};

TEST_F(Archivos, WhatIsWrittenAndUnderWhichName) {
    // Each picture has its own seed. With equal pixels, an overwritten foto.jpg could go unnoticed
    // when its bytes are compared below.
    const QByteArray vieja = guardaJpeg(ruido(20, 10, 1), imagenes / "foto.jpg");
    guardaJpeg(ruido(20, 10, 2), imagenes / "mi foto.jpg");
    guardaJpeg(ruido(30, 15, 3), fuera / "foto.jpg");
    guardaBmp(ruido(8, 8, 4), fuera / "dibujo.bmp");

    struct Caso {
        const char* que;
        fs::path origen;
        bool cambia;
        const char* nombre;
        bool sobrescribe;
        const char* elegido;
        bool escrito;
    };
    const Caso casos[] = {
        // The stored picture, shown and saved as it was: nothing written, its own
        // spelling kept.
        {"unchanged own file", imagenes / "foto.jpg", false, "foto.JPG", false, "foto.jpg", false},
        // Changed in memory: another name, the old picture stays.
        {"changed own file", imagenes / "foto.jpg", true, "foto.JPG", false, "foto_1.JPG", true},
        // From outside Imagenes, its name taken by another picture.
        {"outside, name taken", fuera / "foto.jpg", false, "foto.JPG", false, "foto_1.JPG", true},
        {"outside, name free", fuera / "dibujo.bmp", false, "dibujo.JPG", false, "dibujo.JPG",
         true},
        // A JPEG of Imagenes under its normalised name.
        {"renamed in Imagenes", imagenes / "mi foto.jpg", false, "mifoto.JPG", false, "mifoto.JPG",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Picture p = LeeImagen(q(c.origen));
        // Set by hand: the pixels are the same as in the file, so the flag alone decides between
        // keeping foto.jpg and writing foto_1.JPG.
        p.cambiada = c.cambia;
        const Guardada r =
            GuardaEnImagenes(p, carpeta(), QString::fromUtf8(c.nombre), c.sobrescribe);
        EXPECT_EQ(r.nombre, QString::fromUtf8(c.elegido));
        EXPECT_EQ(r.escrito, c.escrito);
        // Checked after every case, since no row asks for overwriting and the stored picture must
        // keep its bytes.
        EXPECT_EQ(bytes("foto.jpg"), vieja.toStdString());
        const Picture escrita = LeeImagen(q(imagenes / c.elegido));
        EXPECT_EQ(escrita.formato, "jpeg");
        EXPECT_EQ(escrita.imagen.size(), p.imagen.size());
        // Removes what the case wrote so the next one finds the name free. Two rows expect
        // foto_1.JPG, and without this the second would get foto_2.JPG. The name check keeps a
        // picture's own source file from being deleted.
        if (r.escrito && r.nombre != QFileInfo(p.archivo).fileName())
            fs::remove(imagenes / c.elegido);
    }
    // A JPEG already in Imagenes is copied, not encoded again.
    Picture p = LeeImagen(q(imagenes / "mi foto.jpg"));
    GuardaEnImagenes(p, carpeta(), QStringLiteral("mifoto.JPG"));
    EXPECT_EQ(bytes("mifoto.JPG"), bytes("mi foto.jpg"));
    // A picture from outside is encoded as JPEG.
    p = LeeImagen(q(fuera / "foto.jpg"));
    GuardaEnImagenes(p, carpeta(), QStringLiteral("otra.JPG"));
    // The source is itself a JPEG, but it lies outside Imagenes and so is encoded again, which
    // changes its bytes.
    EXPECT_NE(bytes("otra.JPG"), sa::test::readFile(fuera / "foto.jpg"));
}

TEST_F(Archivos, OverwritingReplacesOnlyThePicturesOwnFile) {
    const QByteArray vieja = guardaJpeg(ruido(20, 10, 1), imagenes / "foto.jpg");
    Picture p = LeeImagen(q(imagenes / "foto.jpg"));
    p.imagen = ruido(10, 5, 9);
    p.cambiada = true;
    const Guardada r = GuardaEnImagenes(p, carpeta(), QStringLiteral("foto.JPG"), true);
    // The name asked for was foto.JPG; the file keeps its own spelling, so no second file
    // differing only in case appears.
    EXPECT_EQ(r.nombre, QStringLiteral("foto.jpg"));
    EXPECT_EQ(LeeImagen(q(imagenes / "foto.jpg")).imagen.size(), QSize(10, 5));
    EXPECT_EQ(lista(), (std::vector<std::string>{"foto.jpg"}));

    // Another picture's file is not the picture's own: a new name.
    Picture otra = LeeImagen(q(imagenes / "foto.jpg"));
    // Only the path changes, the pixels stay the same: what makes a file the picture's own is
    // archivo, not its content. Overwrite is on and still foto.jpg is left alone.
    otra.archivo = q(fuera / "x.jpg");
    otra.cambiada = true;
    EXPECT_EQ(GuardaEnImagenes(otra, carpeta(), QStringLiteral("foto.JPG"), true).nombre,
              QStringLiteral("foto_1.JPG"));
}

TEST_F(Archivos, GifFilesAreCopiedByteForByte) {
    sa::test::writeFile(fuera / "ani.gif", kGif.toStdString());
    const Picture p = LeeImagen(q(fuera / "ani.gif"));
    EXPECT_TRUE(p.esGif());
    EXPECT_EQ(GuardaEnImagenes(p, carpeta(), QStringLiteral("ani.gif")).nombre,
              QStringLiteral("ani.gif"));
    // Equal bytes mean the source file was copied. Saving from the decoded picture could not keep
    // an animation.
    EXPECT_EQ(bytes("ani.gif"), kGif.toStdString());
}

TEST_F(Archivos, AGifOfUnknownVersionIsRefusedAndNothingWritten) {
    QByteArray rara = kGif;
    rara.replace(0, 6, "GIF90a");
    sa::test::writeFile(fuera / "rara.gif", rara.toStdString());
    // Filled in by hand and not through LeeImagen, so that the refusal comes from
    // GuardaEnImagenes, which has to look at the source file's signature itself. The picture is
    // given pixels so that an empty image is not the reason.
    Picture p;
    p.imagen = ruido(1, 1);
    p.formato = "gif";
    p.archivo = q(fuera / "rara.gif");
    try {
        GuardaEnImagenes(p, carpeta(), QStringLiteral("rara.gif"));
        FAIL() << "written";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), kVersionImagenDesconocida);
    }
    EXPECT_TRUE(lista().empty());
}

TEST_F(Archivos, MissingBrokenAndHugeFilesAreRefusedWithTheSystemsText) {
    sa::test::writeFile(fuera / "rota.jpg", "esto no es una imagen");
    // 30000 x 30000 pixels at 24 bits would take about 2.7 GB, while the file has only its header.
    QByteArray enorme = cabeceraBmp(30000, 30000);
    sa::test::writeFile(fuera / "enorme.bmp", enorme.toStdString());
    QByteArray cortada = guardaJpeg(ruido(40, 40), fuera / "entera.jpg");
    // The first 20 bytes still begin like a JPEG, so the format is recognised but there is no
    // picture to decode.
    sa::test::writeFile(fuera / "cortada.jpg", cortada.left(20).toStdString());
    const std::pair<const char*, const char*> casos[] = {
        {"falta.jpg", kNoExisteArchivoImagen},
        {"rota.jpg", kFormatoImagenNoValido},
        {"enorme.bmp", kFormatoImagenNoValido},
        {"cortada.jpg", kFormatoImagenNoValido},
    };
    for (const auto& [archivo, texto] : casos) {
        try {
            LeeImagen(q(fuera / archivo));
            // Records the failure without leaving the test, so the remaining files are still
            // tried.
            ADD_FAILURE() << archivo << " was read";
        } catch (const sa::UserError& e) {
            EXPECT_STREQ(e.what(), texto) << archivo;
        }
    }
}

TEST_F(Archivos, AWriteThatFailsHalfWayLeavesTheOldPicture) {
    const QByteArray vieja = guardaJpeg(ruido(20, 10, 1), imagenes / "foto.jpg");
    Picture p = LeeImagen(q(imagenes / "foto.jpg"));
    p.imagen = ruido(64, 64, 5);
    p.jpeg = CodificaJpeg(p.imagen, 95);  // encoded before the fork
    p.cambiada = true;
    // Well above the limit of 1024 bytes set below, so the write cannot finish before reaching it.
    ASSERT_GT(p.jpeg.size(), 4096);
    // The copy may write 1 KiB per file: the temporary file is cut short mid-write.
    sa::test::runInChildren(1, [&](int) {
        // By default this signal ends the process at the limit. Ignored, it lets the write return
        // an error, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limite);
        try {
            GuardaEnImagenes(p, carpeta(), QStringLiteral("foto.JPG"), true);
        } catch (const sa::Error&) {
            return;
        }
        // Reached only if the save went through despite the limit; the expected sa::Error returns
        // before this.
        throw std::runtime_error("the write did not fail");
    });
    EXPECT_EQ(bytes("foto.jpg"), vieja.toStdString());
    // Checked in the parent, on the folder both processes share: the old picture is whole and no
    // temporary file was left behind.
    EXPECT_EQ(lista(), (std::vector<std::string>{"foto.jpg"}));
}

}  // namespace

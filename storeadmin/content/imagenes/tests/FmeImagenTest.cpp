// The image frame and the reduction dialog under the offscreen platform: the weight
// warning, the chosen file's folder kept in Tienda.ini, the name stored for a chosen
// file, the proportion warning, reductions, refused files and what reaches Imagenes.
#include "ImagenesPrueba.h"

#include "imagenes/FReduceImg.h"
#include "imagenes/FmeMostradorImagen.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

using namespace sa::storeadmin;
using namespace imagenes_test;
namespace fs = std::filesystem;

namespace {

// Runs the frame with scripted message boxes and with the three dialogs replaced by lambdas that
// read the members below when they are called. A test therefore sets elegido or guardarEn first
// and acts afterwards. The member order matters: imagenes and fotos are built from tienda, and
// marco comes last of the objects it works with, so it is destroyed before cajas and the temporary
// folder.
struct Marco : ::testing::Test {
    sa::test::TempDir tienda{"tienda"};
    fs::path imagenes = tienda / "Imagenes";
    fs::path fotos = tienda / "fotos";
    sa::ui::ScriptedMessages cajas;
    TfmeImagen marco;
    QStringList inicios;  // the open dialog's start folders
    QString elegido;      // what the open dialog answers
    // Left empty it stands for a cancelled save dialog; several tests below rely on that default.
    QString guardarEn;    // what the save dialog answers
    int reducciones = 0;

    void SetUp() override {
        fs::create_directories(imagenes);
        fs::create_directories(fotos);
        marco.resize(500, 300);
        marco.show();
        // The second argument turns the recommended-size group on. It stays off here, and
        // TheProportionWarningFollowsTheTemplate switches it on for itself.
        marco.ConfiguraImagen(TfmeImagen::kLimiteCatalogo, false);
        marco.SetCarpetas(q(imagenes), q(tienda.path()));
        marco.SetDialogos(
            [this](const QString& inicio) {
                inicios << inicio;
                return elegido;
            },
            [this](const QString&) { return guardarEn; },
            [this](TfrmReduceImg&) {
                // Counts the opening and refuses the dialog, so a test can see that the reduction
                // was offered without any reduction being applied.
                ++reducciones;
                return false;
            });
    }
    // The answer has to be stored before the click, because the open dialog's lambda returns
    // elegido while the click is being handled.
    void elige(const fs::path& archivo) {
        elegido = q(archivo);
        marco.SpeedButton1Click();
    }
    std::vector<std::string> enImagenes() const { return sa::test::listTree(imagenes); }
};

TEST_F(Marco, AHeavyJpegAsksWhetherToEditItAndYesOpensTheReduction) {
    const QByteArray pesada = guardaJpeg(ruido(150, 150), fotos / "pesada.jpg");
    // Noise at quality 100 compresses badly, so 150 x 150 pixels pass the limit. Asserted first
    // because a lighter file would raise no question and the checks below would fail for the wrong
    // reason.
    ASSERT_GE(pesada.size(), TfmeImagen::kLimiteCatalogo);
    // Scripted before elige, since the question comes up inside that call.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("¿Desea editarla?"));
    elige(fotos / "pesada.jpg");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El archivo de imagen que usted ha escogido, tiene un tamaño en "
                             "Bytes mayor a los 10240, esto puede ocasionar que la imagen tarde "
                             "mucho en mostrarse a los usuarios, especialmente los que utilizan "
                             "modem. ¿Desea editarla?"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    EXPECT_EQ(reducciones, 1);
    EXPECT_TRUE(marco.BtnReducir()->isEnabled());
    EXPECT_EQ(marco.LblAlto()->text(), QStringLiteral("Alto: 150"));
    EXPECT_EQ(marco.LblBytes()->text(),
              QStringLiteral("Tamaño en bytes: ") + QString::number(pesada.size()));
}

TEST_F(Marco, AHeavyGifOnlyInformsAndCannotBeReduced) {
    // The zero bytes after the 1 x 1 picture add weight but no pixels, so the message can only
    // come from the size of the file. No answer is scripted: the text ends at "modem." without the
    // question a JPEG gets.
    sa::test::writeFile(fotos / "pesada.gif", (kGif + QByteArray(60000, '\0')).toStdString());
    elige(fotos / "pesada.gif");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Information);
    EXPECT_TRUE(cajas.last().text.endsWith(QStringLiteral("utilizan modem.")));
    EXPECT_FALSE(marco.BtnReducir()->isEnabled());
    EXPECT_EQ(marco.Nombre(), QStringLiteral("pesada.gif"));
    EXPECT_EQ(reducciones, 0);
}

TEST_F(Marco, AChosenNameIsStoredWithoutBlanksAccentsAndAsJpg) {
    guardaBmp(ruido(12, 7), fotos / "mi fotó.bmp");
    elige(fotos / "mi fotó.bmp");
    EXPECT_EQ(cajas.count(), 0u);
    // The name goes through two steps. The box drops the blank and turns .bmp into .JPG but keeps
    // the accented letter; saving then drops that letter too, which gives mifot.JPG.
    EXPECT_EQ(marco.Nombre(), QStringLiteral("mifotó.JPG"));
    const ImageFields f = marco.AsignaCampos();
    // The fields hold the height before the width, so a picture 12 wide and 7 high gives 7, 12.
    EXPECT_EQ(f, (ImageFields{QStringLiteral("Imagenes/mifot.JPG"), true, 7, 12}));
    EXPECT_EQ(enImagenes(), (std::vector<std::string>{"mifot.JPG"}));
    EXPECT_TRUE(marco.ArchivoEscrito());
    // Saved again, nothing changed: nothing written.
    const auto antes = fs::last_write_time(imagenes / "mifot.JPG");
    EXPECT_EQ(marco.AsignaCampos().imagen, QStringLiteral("Imagenes/mifot.JPG"));
    EXPECT_EQ(fs::last_write_time(imagenes / "mifot.JPG"), antes);
}

TEST_F(Marco, TheChosenFilesFolderIsRememberedInTiendaIni) {
    guardaJpeg(ruido(10, 10), fotos / "a.jpg");
    elige(fotos / "a.jpg");
    // Read through a separate TiendaIni with an empty default, so the value has to come from what
    // the frame stored. The folder is kept with a slash at its end.
    EXPECT_EQ(TiendaIni(q(tienda.path())).RutaImagenes(QString()), q(fotos) + u'/');
    elige(fotos / "a.jpg");
    // The first dialog starts in Imagenes because no folder was stored yet; the second starts in
    // the folder of the first choice.
    EXPECT_EQ(inicios, (QStringList{q(imagenes), q(fotos) + u'/'}));
}

TEST_F(Marco, TheStoredPictureIsShownAndSavedWithoutBeingWrittenAgain) {
    const QByteArray bytes = guardaJpeg(ruido(30, 20), imagenes / "Vineta2.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/Vineta2.jpg"));
    EXPECT_EQ(cajas.count(), 0u);
    // The box shows the extension as .JPG, while the stored field keeps the spelling of the file
    // on disk. If the box's text were saved instead, the record would name a file that a
    // case-sensitive file system does not have.
    EXPECT_EQ(marco.Nombre(), QStringLiteral("Vineta2.JPG"));
    EXPECT_EQ(marco.AsignaCampos(),
              (ImageFields{QStringLiteral("Imagenes/Vineta2.jpg"), true, 20, 30}));
    EXPECT_FALSE(marco.ArchivoEscrito());
    EXPECT_EQ(sa::test::readFile(imagenes / "Vineta2.jpg"), bytes.toStdString());
    EXPECT_EQ(enImagenes(), (std::vector<std::string>{"Vineta2.jpg"}));
}

TEST_F(Marco, MissingAndBrokenFilesAreToldAndLeaveThePictureAsItWas) {
    marco.MuestraImagen(QStringLiteral("Imagenes/falta.jpg"));
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No existe el archivo correspondiente a la imagen."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));

    guardaJpeg(ruido(10, 10), fotos / "buena.jpg");
    elige(fotos / "buena.jpg");
    sa::test::writeFile(fotos / "rota.jpg", "nada");
    // The file has a header of 54 bytes and nothing else, yet announces 40000 x 40000 pixels,
    // about 4.8 GB at 24 bits each.
    sa::test::writeFile(fotos / "enorme.bmp", cabeceraBmp(40000, 40000).toStdString());
    for (const char* archivo : {"rota.jpg", "enorme.bmp"}) {
        elige(fotos / archivo);
        EXPECT_EQ(cajas.last().text, QStringLiteral("El formato de la imagen no es valido."));
        // Name and pixels are both still those of buena.jpg: a refused file must not replace one
        // without the other.
        EXPECT_EQ(marco.Nombre(), QStringLiteral("buena.JPG"));
        EXPECT_EQ(marco.Imagen().imagen.size(), QSize(10, 10));
    }
    // One message for the missing file and one for each of the two broken ones; choosing buena.jpg
    // adds none.
    EXPECT_EQ(cajas.count(), 3u);
}

TEST_F(Marco, TheProportionWarningFollowsTheTemplate) {
    marco.ConfiguraImagen(TfmeImagen::kLimiteCatalogo, true);
    // Height 100, width 130 and the proportion of width to height. justa.jpg is 130 x 100, exactly
    // 1.3, and passes; ancha.jpg is 200 x 100, a proportion of 2, and is warned about.
    marco.SetRecomendado(100, 130, 1.3);
    EXPECT_FALSE(marco.GrupoPredeterminado()->isHidden());
    QImage ancha(200, 100, QImage::Format_RGB32);
    ancha.fill(Qt::gray);  // light files: no weight warning
    guardaJpeg(ancha, fotos / "ancha.jpg");
    guardaJpeg(ancha.copy(0, 0, 130, 100), fotos / "justa.jpg");
    elige(fotos / "justa.jpg");
    EXPECT_EQ(cajas.count(), 0u);
    elige(fotos / "ancha.jpg");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    // The preview's width follows the template and not the picture: 65 is half the recommended
    // 130, although the picture shown is 200 wide.
    EXPECT_EQ(marco.Vista()->width(), 65);
}

TEST_F(Marco, AReductionWithoutChangesWritesNothing) {
    const QByteArray bytes = guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    // The arguments are quality, width, height and overwrite. Quality 0 asks for no compression
    // and 40 x 20 is the size the picture already has, so even with overwrite on there is nothing
    // to do.
    marco.AplicaReduccion(0, 40, 20, true);
    EXPECT_FALSE(marco.Imagen().cambiada);
    EXPECT_EQ(sa::test::readFile(imagenes / "foto.jpg"), bytes.toStdString());
    EXPECT_FALSE(marco.ArchivoEscrito());
}

TEST_F(Marco, AReductionOverwritingTheCurrentFileResizesAndCompresses) {
    guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    marco.AplicaReduccion(50, 20, 10, true);
    EXPECT_EQ(cajas.count(), 0u);
    const Picture escrita = LeeImagen(q(imagenes / "foto.jpg"));
    EXPECT_EQ(escrita.imagen.size(), QSize(20, 10));
    // The file holds the encoding at the quality chosen.
    EXPECT_EQ(QByteArray::fromStdString(sa::test::readFile(imagenes / "foto.jpg")),
              marco.Imagen().jpeg);
    EXPECT_TRUE(marco.ArchivoEscrito());
    EXPECT_EQ(marco.LblAlto()->text(), QStringLiteral("Alto: 10"));
    // The picture still belongs to foto.jpg after the overwrite, so saving keeps that name and the
    // folder holds no foto_1.JPG beside it.
    EXPECT_EQ(marco.AsignaCampos(),
              (ImageFields{QStringLiteral("Imagenes/foto.jpg"), true, 10, 20}));
    EXPECT_EQ(enImagenes(), (std::vector<std::string>{"foto.jpg"}));
}

TEST_F(Marco, AReductionSavedElsewhereGoesIntoImagenesOnSave) {
    guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    guardarEn = q(fotos / "reducida.jpg");
    // Without overwrite the frame asks the save dialog, which answers with a path outside
    // Imagenes. The reduction is written there at once, and AsignaCampos later brings it into
    // Imagenes as a picture of its own, leaving foto.jpg in place.
    marco.AplicaReduccion(0, 20, 10, false);
    EXPECT_EQ(marco.Nombre(), QStringLiteral("reducida.JPG"));
    EXPECT_EQ(LeeImagen(guardarEn).imagen.size(), QSize(20, 10));
    const ImageFields f = marco.AsignaCampos();
    EXPECT_EQ(f, (ImageFields{QStringLiteral("Imagenes/reducida.JPG"), true, 10, 20}));
    EXPECT_EQ(enImagenes(), (std::vector<std::string>{"foto.jpg", "reducida.JPG"}));
}

TEST_F(Marco, AnUnsavedReductionNeverOverwritesTheOldPicture) {
    const QByteArray bytes = guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    marco.AplicaReduccion(0, 20, 10, false);  // the save dialog cancelled
    EXPECT_TRUE(marco.Imagen().cambiada);
    // The reduction exists only in memory and its name is still foto.JPG. That name is taken by
    // foto.jpg, since names are compared without regard to case, so the first free number is used.
    EXPECT_EQ(marco.AsignaCampos().imagen, QStringLiteral("Imagenes/foto_1.JPG"));
    EXPECT_EQ(sa::test::readFile(imagenes / "foto.jpg"), bytes.toStdString());
}

TEST_F(Marco, AnUnsavedReductionShowsTheWeightItsFileWillHave) {
    guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    struct Caso {
        int calidad;
        int ancho, alto;
    };
    // Quality 0 resizes without choosing an encoding, so jpeg may be empty and the weight is that
    // of the encoding at kCalidadJpeg. Quality 50 covers the case of an encoding made at the
    // chosen quality.
    for (const Caso& c : {Caso{0, 20, 10}, Caso{50, 20, 10}}) {
        // Shown again so that each case starts from the stored 40 x 20 picture and not from the
        // reduction left by the case before.
        marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
        marco.AplicaReduccion(c.calidad, c.ancho, c.alto, false);  // the save dialog cancelled
        const Picture& p = marco.Imagen();
        const qsizetype bytes =
            p.jpeg.isEmpty() ? CodificaJpeg(p.imagen, kCalidadJpeg).size() : p.jpeg.size();
        EXPECT_EQ(marco.LblBytes()->text(),
                  QStringLiteral("Tamaño en bytes: ") + QString::number(bytes))
            << c.calidad;
        // What AsignaCampos writes weighs that much.
        const ImageFields f = marco.AsignaCampos();
        // mid(9) cuts off "Imagenes/", which is nine characters long. The name is taken from the
        // fields because each case may be saved under a different number.
        EXPECT_EQ(
            static_cast<qsizetype>(QFileInfo(q(imagenes / f.imagen.mid(9).toStdString())).size()),
            bytes)
            << c.calidad;
    }
}

TEST_F(Marco, APictureCountsAsChangedFromAnotherFileOrAReductionUntilShownAgain) {
    guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    guardaJpeg(ruido(30, 30), fotos / "otra.jpg");
    struct Caso {
        const char* paso;
        std::function<void()> haz;
        bool cambiada;
    };
    // The overwriting case has to stay last: it leaves foto.jpg at 20 x 10, after which a call
    // with 40 x 20 would no longer be a reduction without changes.
    const Caso casos[] = {
        {"shown", [] {}, false},
        {"reduced without changes", [this] { marco.AplicaReduccion(0, 40, 20, true); }, false},
        {"another file", [this] { elige(fotos / "otra.jpg"); }, true},
        {"reduced", [this] { marco.AplicaReduccion(0, 20, 10, false); }, true},
        {"reduced and overwritten", [this] { marco.AplicaReduccion(0, 20, 10, true); }, true},
    };
    for (const Caso& c : casos) {
        marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
        c.haz();
        EXPECT_EQ(marco.ImagenCambiada(), c.cambiada) << c.paso;
        marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
        EXPECT_FALSE(marco.ImagenCambiada()) << c.paso;
    }
    // A stored name whose file is missing: nothing changed either.
    marco.MuestraImagen(QStringLiteral("Imagenes/falta.jpg"), false);
    EXPECT_FALSE(marco.ImagenCambiada());
    marco.MuestraImagen(QString());
    EXPECT_FALSE(marco.ImagenCambiada());
}

TEST_F(Marco, AnEmptyBoxGivesTheDefaultPicture) {
    // The default name is given although the folder holds no such file, and asking for it does not
    // create one.
    EXPECT_EQ(marco.AsignaCampos().imagen, QStringLiteral("Imagenes/Vineta2.jpg"));
    EXPECT_TRUE(enImagenes().empty());
}

// Each slider step adds 5% of compression and takes 5 off the quality: position 1 gives 95 and
// position 18 gives 90% and 10, the end of the scale. Position 0 is the exception and gives
// quality 0, which AplicaReduccion takes as leaving the compression alone.
TEST(ReduceImg, QualityFollowsTheSliderAndTheWidthTheProportion) {
    TfrmReduceImg d(400, 300, 36);
    EXPECT_EQ(d.Porcentaje()->text(), QStringLiteral("0%"));
    EXPECT_EQ(d.Calidad(), 0);
    d.Deslizador()->setValue(1);
    EXPECT_EQ(d.Calidad(), 95);
    d.Deslizador()->setValue(18);
    EXPECT_EQ(d.Porcentaje()->text(), QStringLiteral("90%"));
    EXPECT_EQ(d.Calidad(), 10);
    EXPECT_EQ(d.Deslizador()->maximum(), 18);

    EXPECT_EQ(d.Alto(), 300);
    EXPECT_EQ(d.Ancho(), 400);
    d.EdtAlto()->setValue(150);
    // The width is worked out from the height in the original proportion: 150 * 400 / 300 = 200.
    // Its own box is hidden here.
    EXPECT_EQ(d.Ancho(), 200);
    EXPECT_TRUE(d.BtnAceptar()->isEnabled());
    EXPECT_TRUE(d.EdtAncho()->isHidden());
    EXPECT_TRUE(d.BtnRecomendado()->isHidden());
}

TEST(ReduceImg, AcceptNeedsAHeightOfFifteenOrMore) {
    TfrmReduceImg d(100, 100, 6);
    // The text goes in through the inner line edit, as typing would. setValue would bring a number
    // into the box's range and could never leave it empty.
    auto* texto = d.EdtAlto()->findChild<QLineEdit*>();
    texto->setText(QStringLiteral("9"));
    EXPECT_FALSE(d.BtnAceptar()->isEnabled());
    texto->setText(QStringLiteral("15"));
    EXPECT_TRUE(d.BtnAceptar()->isEnabled());
    texto->setText(QString());
    EXPECT_FALSE(d.BtnAceptar()->isEnabled());
}

TEST(ReduceImg, TheRecommendedSizeSetsBoth) {
    TfrmReduceImg d(400, 300, 6);
    d.UsaRecomendado(130, 100);
    EXPECT_FALSE(d.BtnRecomendado()->isHidden());
    d.BtnRecomendado()->click();
    EXPECT_EQ(d.Alto(), 100);
    // Keeping the proportion of 400 x 300, a height of 100 would give a width of 133. Getting 130
    // shows that the recommended width is not overwritten by the one derived from the height.
    EXPECT_EQ(d.Ancho(), 130);
}

TEST(ReduceImg, HelpOpensTheHostsPageAtItsAnchor) {
    sa::test::TempDir bin("bin");
    sa::test::writeFile(bin / "merc15.qch", "");
    sa::ui::setHelpProgramFolder(q(bin.path()));
    sa::ui::RecordingHelp ayuda;
    // The context number picks both the page and the anchor, so the two hosts of the dialog land
    // on different help sections.
    for (int contexto : {42, 36}) {
        TfrmReduceImg d(100, 100, contexto);
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("A&yuda"))
                b->click();
    }
    EXPECT_EQ(ayuda.pages(), (QStringList{"42.htm#Boton_Reducir", "36.htm#Reducir"}));
    // The folder setting is not tied to this test's objects, and bin is deleted when the test
    // ends, so the setting is emptied for the tests that follow.
    sa::ui::setHelpProgramFolder({});
}

TEST_F(Marco, TheReductionDialogsChoicesAreApplied) {
    guardaJpeg(ruido(40, 20), imagenes / "foto.jpg");
    marco.MuestraImagen(QStringLiteral("Imagenes/foto.jpg"));
    // Neither the open nor the save dialog is given, because overwriting is ticked and no path has
    // to be asked for. Returning true accepts the dialog.
    marco.SetDialogos(nullptr, nullptr, [](TfrmReduceImg& d) {
        EXPECT_EQ(d.Alto(), 20);
        d.Deslizador()->setValue(10);
        d.EdtAlto()->setValue(16);
        d.ChkSobrescribir()->setChecked(true);
        return true;
    });
    ASSERT_TRUE(marco.BtnReducir()->isEnabled());
    marco.BtnReducir()->click();
    // Only the height was set: 16 * 40 / 20 gives the width of 32.
    EXPECT_EQ(LeeImagen(q(imagenes / "foto.jpg")).imagen.size(), QSize(32, 16));
    // Position 10: written at quality 50, as the reduction encoded it.
    EXPECT_FALSE(marco.Imagen().jpeg.isEmpty());
    EXPECT_EQ(QByteArray::fromStdString(sa::test::readFile(imagenes / "foto.jpg")),
              marco.Imagen().jpeg);
}

}  // namespace

/*
 * Drives the migration window through its own buttons over an old installation written to a
 * temporary folder, with scripted answers in place of a person at the message boxes. Each test
 * creates the scripted boxes before the window, so that a box raised by a click finds them ready,
 * then reads back the window's state, its success flag, its log and the boxes shown. The cases are
 * a run that succeeds, leaving before a run, and a run broken by a hook that throws.
 */
#include "dbtranslate/TfrmTraduce.h"

#include "error/Error.h"
#include "messages/testing/ScriptedMessages.h"
#include "oldfixture/Instalacion10.h"
#include "testsupport/TestSupport.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sa::dbtranslate;
using sa::ui::Answer;

namespace {

// The folder is declared before the window, so the window is destroyed first and does not outlive
// the files it works on.
struct Ventana {
    Ventana() {
        sa::oldfixture::EscribeInstalacion10(carpeta());
        ventana = std::make_unique<TfrmTraduce>(carpeta());
        ventana->show();
    }
    QString carpeta() const { return QString::fromStdString(bin.path().string()); }
    sa::test::TempDir bin{"bin"};
    std::unique_ptr<TfrmTraduce> ventana;
};

}  // namespace

TEST(TfrmTraduce, IniciarMigratesAndLeavesOnlySalir) {
    sa::ui::ScriptedMessages boxes;
    Ventana v;
    EXPECT_EQ(v.ventana->windowTitle(), QStringLiteral("Traducción de datos"));
    EXPECT_TRUE(v.ventana->btnIniciar()->isEnabled());
    v.ventana->btnIniciar()->click();
    EXPECT_TRUE(v.ventana->Exito());
    EXPECT_FALSE(v.ventana->btnIniciar()->isEnabled());
    EXPECT_TRUE(v.ventana->isEnabled());
    const QString log = v.ventana->memDetalles()->toPlainText();
    EXPECT_TRUE(log.startsWith("Traduciendo el directorio: " + v.carpeta() + "/"));
    EXPECT_TRUE(log.contains("----- Inicia traducción de tiendas -----"));
    EXPECT_TRUE(log.contains(QString::fromUtf8(kTextoExito)));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8(kTextoExito));

    v.ventana->btnSalir()->click();  // after success: no question
    EXPECT_FALSE(v.ventana->isVisible());
    EXPECT_EQ(boxes.count(), 1u);
}

TEST(TfrmTraduce, SalirBeforeTheMigrationAsksFirst) {
    sa::ui::ScriptedMessages boxes;
    Ventana v;
    boxes.answer(Answer::No, "es necesario realizar la traducción");
    v.ventana->btnSalir()->click();
    EXPECT_TRUE(v.ventana->isVisible());
    boxes.answer(Answer::Yes, "¿Estas seguro que deseas salir?");
    v.ventana->reject();  // Esc
    EXPECT_FALSE(v.ventana->isVisible());
    EXPECT_FALSE(v.ventana->Exito());
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    // The old table still bears its own name: leaving without a run has renamed nothing.
    EXPECT_TRUE(QFileInfo(v.carpeta() + "/Tiendas/Tiendas.DB").isFile());
}

TEST(TfrmTraduce, AFailedMigrationKeepsIniciarEnabled) {
    sa::ui::ScriptedMessages boxes;
    Ventana v;
    // The program folder's tables are needed by every store: their failure fails the
    // run (a store's own failure only leaves that store for a later start).
    v.ventana->traduccion().PonAntesDeEscribir([](const QString& paso) {
        // Avisos belongs to the program folder, so throwing here fails the run and not a single
        // store.
        if (paso == "coloca Avisos")
            throw sa::Error("disco lleno");
    });
    v.ventana->btnIniciar()->click();
    EXPECT_FALSE(v.ventana->Exito());
    EXPECT_TRUE(v.ventana->btnIniciar()->isEnabled());
    // The window must accept input again after the error, or the user could neither retry nor
    // leave.
    EXPECT_TRUE(v.ventana->isEnabled());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Error);
}

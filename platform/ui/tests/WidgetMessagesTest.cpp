/*
 * Checks which message service is in force and how makeMessageBox turns a request into a
 * QMessageBox: caption, icon, line breaks, button texts, default and escape buttons, and width. No
 * test runs a box modally, so none waits for an answer; just the width test shows its boxes, and
 * hides them again.
 */
#include "messages/MessageService.h"
#include "messages/testing/ScriptedMessages.h"
#include "ui/WidgetMessages.h"
#include "ui/testing/QtPrinters.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sa::ui;

TEST(WidgetMessages, UnderAQApplicationTheWidgetServiceShowsEveryBoxNotTakenByAnother) {
    EXPECT_EQ(&messageService(), &widgetMessageService());
    // Constructing the object is enough to make it the current service; no call registers it.
    ScriptedMessages boxes;
    EXPECT_EQ(&messageService(), &boxes);
}

TEST(WidgetMessages, TheWidgetBoxHasTheCaptionIconAndSpanishButtons) {
    // The text mixes "\r\n", "\n\r" and a lone "\r"; each must come out as a single "\n", so the
    // reversed pair may not count as two breaks. The last field is filled in, and this box has a
    // help button.
    MessageRequest request{MessageKind::Question,
                           captions::Question,
                           "La tienda ya existe.\r\nOprima 'Si'...\n\rOprima 'No'...\rFin",
                           buttons::YesNoCancel,
                           Answer::No,
                           116};
    std::unique_ptr<QMessageBox> box = makeMessageBox(request, nullptr);
    EXPECT_EQ(box->windowTitle(), "Mercalo2.0 Pregunta");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), "La tienda ya existe.\nOprima 'Si'...\nOprima 'No'...\nFin");
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Sí");
    EXPECT_EQ(box->button(QMessageBox::No)->text(), "&No");
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Cancelar");
    // The default button follows the answer named in the request, not the order of the buttons.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    EXPECT_TRUE(texts.contains("A&yuda"));

    // With the remaining fields left out, the box gets a single accept button and no help button.
    std::unique_ptr<QMessageBox> ok = makeMessageBox(
        {MessageKind::Error, captions::Error, "No se pudo cargar el archivo de ayuda"}, nullptr);
    EXPECT_EQ(ok->icon(), QMessageBox::Critical);
    EXPECT_EQ(ok->buttons().size(), 1);
    EXPECT_EQ(ok->buttons().front()->text(), "Aceptar");
}

TEST(WidgetMessages, AWidgetBoxWithAShortTextIsStillWideEnoughForItsCaption) {
    for (const QString& caption : {captions::Information, QStringLiteral("Sincronizador Varo"),
                                   QStringLiteral("Una caja de prueba con un título muy largo")}) {
        SCOPED_TRACE(caption.toStdString());
        std::unique_ptr<QMessageBox> box =
            makeMessageBox({MessageKind::Information, caption, "Sí"}, nullptr);
        // QMessageBox settles its size when it is shown, so the width is measured only after that.
        box->show();
        QFont bold = box->font();
        bold.setBold(true);
        EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(caption) + 100);
        EXPECT_GE(box->width(), messageBoxMinimumWidth(caption, box->font()));
        box->hide();
    }
}

// A list grid's layout kept per user: the values written for the columns' order and
// widths, what a stored layout shows on a grid whose columns changed since, and a
// frame that shows the kept layout when it is made, brings it back on "Restaurar"
// and keeps what the user left when it goes.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include "rejilla/GridFrame.h"
#include "rejilla/GridLayout.h"
#include "settings/StoreAdminRegistry.h"
#include "ui/testing/QtPrinters.h"

using namespace sa::storeadmin;

namespace {

const QString kLlave = QStringLiteral("Prueba\\Listado");
const QStringList kCampos{"CVE", "NOMBRE", "CORREO"};
const char* const kTitulos[] = {"Clave", "Nombre", "Correo"};

std::optional<QString> guardado(const char* valor) {
    return sa::win::RegistryKey(sa::win::RootKey::CurrentUser, LlaveUsuario(kLlave))
        .readString(QString::fromLatin1(valor));
}

// The columns in the order shown, by field.
QStringList orden(const QTableView& rejilla) {
    QStringList r;
    for (const auto& [campo, ancho] : GridLayout::Of(rejilla, kCampos).columns)
        r << campo;
    return r;
}

// What the user does with the mouse on the header: the press, the change, the release.
void comoUsuario(QHeaderView& cabecera, const std::function<void()>& cambio) {
    const QPointF punto(5, 5);
    QMouseEvent pulsa(QEvent::MouseButtonPress, punto, cabecera.viewport()->mapToGlobal(punto),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cabecera.viewport(), &pulsa);
    cambio();
    QMouseEvent suelta(QEvent::MouseButtonRelease, punto, cabecera.viewport()->mapToGlobal(punto),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cabecera.viewport(), &suelta);
    QCoreApplication::processEvents();
}

struct Marco {
    QWidget widget;
    GridFrame rejilla{widget, QStringLiteral("grdPrueba"), kTitulos, QStringLiteral("&Prueba")};
    Marco() {
        widget.resize(600, 300);
        rejilla.keepLayout(kLlave, kCampos);
        for (int f = 0; f < 3; ++f)
            rejilla.model()->appendRow({new QStandardItem(QStringLiteral("K%1").arg(f)),
                                        new QStandardItem(QStringLiteral("Nombre %1").arg(f)),
                                        new QStandardItem(QStringLiteral("c%1@x.mx").arg(f))});
        rejilla.fitColumns(1);
    }
    QHeaderView* cabecera() const { return rejilla.grid()->horizontalHeader(); }
};

}  // namespace

TEST(GridLayout, IsKeptAsTheColumnsInTheirOrderWithTheirWidthsAndTheGrouping) {
    GridLayout g;
    g.columns = {{"CORREO", 120}, {"CVE", 60}, {"NOMBRE", 200}};
    g.grouped = {"CVE"};
    g.Write(kLlave);
    EXPECT_EQ(guardado("Columnas"), QStringLiteral("CORREO:120|CVE:60|NOMBRE:200"));
    EXPECT_EQ(guardado("Agrupar"), QStringLiteral("CVE"));
    EXPECT_EQ(GridLayout::Read(kLlave), g);
}

TEST(GridLayout, AStoredLayoutShowsWhatTheGridStillHas) {
    EXPECT_FALSE(GridLayout::Read(kLlave).has_value());
    GrabaValorUsuario(kLlave, QStringLiteral("Columnas"),
                      QStringLiteral("VIEJA:50|CORREO:90|NOMBRE:x|CVE:-4"));
    const std::optional<GridLayout> leido = GridLayout::Read(kLlave);
    ASSERT_TRUE(leido.has_value());
    EXPECT_TRUE(leido->grouped.isEmpty());

    QStandardItemModel modelo(0, 3);
    QTableView rejilla;
    rejilla.setModel(&modelo);
    for (int c = 0; c < 3; ++c)
        rejilla.horizontalHeader()->resizeSection(c, 70);
    leido->ApplyTo(rejilla, kCampos);
    // A column it does not know is skipped; a width that is no positive number keeps
    // the column's own.
    EXPECT_EQ(orden(rejilla), (QStringList{"CORREO", "NOMBRE", "CVE"}));
    EXPECT_EQ(rejilla.horizontalHeader()->sectionSize(2), 90);
    EXPECT_EQ(rejilla.horizontalHeader()->sectionSize(0), 70);
    EXPECT_EQ(rejilla.horizontalHeader()->sectionSize(1), 70);
}

TEST(GridLayout, AFrameShowsTheLayoutItsUserLeftAndRestaurarBringsItBack) {
    {
        Marco marco;
        // Nothing changed and nothing kept: nothing is written.
    }
    EXPECT_FALSE(guardado("Columnas").has_value());
    {
        Marco marco;
        EXPECT_EQ(orden(*marco.rejilla.grid()), kCampos);
        EXPECT_TRUE(marco.cabecera()->sectionsMovable());
        // Sizing done by the frame itself is no change of the user's.
        marco.cabecera()->resizeSection(1, 300);
        marco.rejilla.fitColumns(1);
        comoUsuario(*marco.cabecera(), [&] {
            marco.cabecera()->moveSection(2, 0);
            marco.cabecera()->resizeSection(0, 150);
        });
    }
    EXPECT_EQ(guardado("Columnas"), QStringLiteral("CORREO:%1|CVE:150|NOMBRE:%2")
                                        .arg(GridLayout::Read(kLlave)->columns[0].second)
                                        .arg(GridLayout::Read(kLlave)->columns[2].second));
    Marco marco;
    EXPECT_EQ(orden(*marco.rejilla.grid()), (QStringList{"CORREO", "CVE", "NOMBRE"}));
    EXPECT_EQ(marco.cabecera()->sectionSize(0), 150);
    // The rows filled again keep the user's widths.
    marco.rejilla.fitColumns(1);
    EXPECT_EQ(marco.cabecera()->sectionSize(0), 150);

    comoUsuario(*marco.cabecera(), [&] {
        marco.cabecera()->moveSection(0, 2);
        marco.cabecera()->resizeSection(0, 40);
    });
    marco.rejilla.restoreLayout();
    EXPECT_EQ(orden(*marco.rejilla.grid()), (QStringList{"CORREO", "CVE", "NOMBRE"}));
    EXPECT_EQ(marco.cabecera()->sectionSize(0), 150);
}

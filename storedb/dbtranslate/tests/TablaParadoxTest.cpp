#include "dbtranslate/TablaParadox.h"

#include "error/Error.h"
#include "oldfixture/ParadoxWriter.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using namespace sa::dbtranslate;
using sa::oldfixture::TipoParadox;
using sa::tabledb::FieldType;

namespace {

QString carpeta(const sa::test::TempDir& d) {
    return QString::fromStdString(d.path().string());
}

}  // namespace

TEST(TablaParadox, ReadsBackEveryKindOfValueWritten) {
    sa::test::TempDir dir("px");
    const QString largo =
        QStringLiteral("Una nota larga, más de lo que cabe en el registro: ñandú");
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir),
        {"Todo",
         {{"CLAVE", TipoParadox::Alpha, 8},
          {"CORTO", TipoParadox::Short},
          {"LARGO", TipoParadox::Long},
          {"MONTO", TipoParadox::Currency},
          {"REAL", TipoParadox::Number},
          {"SI", TipoParadox::Logical},
          {"DIA", TipoParadox::Date},
          {"HORA", TipoParadox::Time},
          {"MOMENTO", TipoParadox::Timestamp},
          {"NOTA", TipoParadox::Memo, 20},
          {"NOTA2", TipoParadox::Memo, 20}},
         1,
         {{"Añejo", -7, -70000, -12.5, 0.25, true, QDate(1999, 12, 31), QTime(23, 59, 58),
           QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), largo, "corta"},
          {"Zeta", QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant(),
           QVariant(), QVariant(), QVariant()}}});

    TablaParadox t(carpeta(dir) + "/Todo.DB");
    EXPECT_EQ(t.camposLlave(), 1);
    ASSERT_EQ(t.registros(), 2);
    ASSERT_EQ(t.campos().size(), 11);
    const FieldType tipos[] = {FieldType::String,   FieldType::Smallint, FieldType::Integer,
                               FieldType::Currency, FieldType::Float,    FieldType::Boolean,
                               FieldType::Date,     FieldType::Time,     FieldType::DateTime,
                               FieldType::Memo,     FieldType::Memo};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(t.campos()[i].tipoDestino, tipos[i]) << i;
    EXPECT_EQ(t.campos()[0].tamanoDestino, 8);

    const QVariantList uno = t.registro(0);
    EXPECT_EQ(uno[0].toString(), "Añejo");
    EXPECT_EQ(uno[1].toLongLong(), -7);
    EXPECT_EQ(uno[2].toLongLong(), -70000);
    EXPECT_DOUBLE_EQ(uno[3].toDouble(), -12.5);
    EXPECT_DOUBLE_EQ(uno[4].toDouble(), 0.25);
    EXPECT_EQ(uno[5].toBool(), true);
    EXPECT_EQ(uno[6].toDate(), QDate(1999, 12, 31));
    EXPECT_EQ(uno[7].toTime(), QTime(23, 59, 58));
    EXPECT_EQ(uno[8].toDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(uno[9].toString(), largo);
    EXPECT_EQ(uno[10].toString(), "corta");

    const QVariantList dos = t.registro(1);
    EXPECT_EQ(dos[0].toString(), "Zeta");
    EXPECT_FALSE(dos[5].isNull());
    EXPECT_FALSE(dos[5].toBool());
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 10})
        EXPECT_TRUE(dos[i].isNull()) << i;
}

TEST(TablaParadox, ListsTheTablesOfAFolderInAnyCase) {
    sa::test::TempDir dir("px");
    for (const char* nombre : {"b.DB", "A.db", "c.MB", "d.txt"})
        sa::test::writeFile(dir / nombre, "x");
    EXPECT_EQ(TablaParadox::tablasDeCarpeta(carpeta(dir)), (QStringList{"A.db", "b.DB"}));
}

TEST(TablaParadox, RefusesAFileThatIsNoTable) {
    sa::test::TempDir dir("px");
    sa::test::writeFile(dir / "Roto.DB", "no es una tabla");
    EXPECT_THROW(TablaParadox(carpeta(dir) + "/Roto.DB"), sa::Error);
}

// A memo too long for a shared block lives in a block of its own (type 2), which the
// writer never makes: the record's blob pointer and the block are laid out by hand.
//   record: 4 leading bytes, pointer FF 10 00 00 (block 0x1000, slot 0xFF = own
//           block), length 2C 01 00 00 (300), change count 01 00
//   block at 0x1000: type 02, 1 block (01 00), length 2C 01 00 00, change count
//           01 00, then the 300 bytes
TEST(TablaParadox, ReadsAMemoFromABlockOfItsOwn) {
    sa::test::TempDir dir("px");
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir), {"Memo",
                       {{"CLAVE", TipoParadox::Alpha, 4}, {"NOTA", TipoParadox::Memo, 14}},
                       1,
                       {{"A", "x"}}});
    std::string db = sa::test::readFile(dir / "Memo.DB");
    const std::size_t cabecera =
        static_cast<unsigned char>(db[2]) | (static_cast<unsigned char>(db[3]) << 8);
    const std::size_t nota = cabecera + 6 + 4;  // block header, then CLAVE
    const std::string texto = std::string(150, 'a') + std::string(150, 'b');
    db.replace(nota, 14,
               std::string("aaaa") + std::string("\xFF\x10\x00\x00", 4) +
                   std::string("\x2C\x01\x00\x00", 4) + std::string("\x01\x00", 2));
    sa::test::writeFile(dir / "Memo.DB", db);
    std::string mb(0x1000, '\0');
    mb += std::string("\x02\x01\x00\x2C\x01\x00\x00\x01\x00", 9) + texto;
    mb.resize(0x2000, '\0');
    sa::test::writeFile(dir / "Memo.MB", mb);

    TablaParadox t(carpeta(dir) + "/Memo.DB");
    ASSERT_EQ(t.registros(), 1);
    EXPECT_EQ(t.registro(0)[1].toString(), QString::fromStdString(texto));
}

TEST(TablaParadox, RefusesABlobPointerBeyondItsFile) {
    sa::test::TempDir dir("px");
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir), {"Memo",
                       {{"CLAVE", TipoParadox::Alpha, 4}, {"NOTA", TipoParadox::Memo, 14}},
                       1,
                       {{"A", "x"}}});
    std::string db = sa::test::readFile(dir / "Memo.DB");
    const std::size_t cabecera =
        static_cast<unsigned char>(db[2]) | (static_cast<unsigned char>(db[3]) << 8);
    db.replace(cabecera + 6 + 4, 14,
               std::string("aaaa") + std::string("\xFF\x00\x10\x00", 4) +
                   std::string("\x2C\x01\x00\x00", 4) + std::string("\x01\x00", 2));
    sa::test::writeFile(dir / "Memo.DB", db);
    TablaParadox t(carpeta(dir) + "/Memo.DB");
    EXPECT_THROW(t.registro(0), sa::Error);
}

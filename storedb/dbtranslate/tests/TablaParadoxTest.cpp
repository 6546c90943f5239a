#include "dbtranslate/TablaParadox.h"

#include "error/Error.h"
#include "oldfixture/ParadoxWriter.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>

using namespace sa::dbtranslate;
using sa::oldfixture::TipoParadox;
using sa::tabledb::FieldType;

namespace {

QString carpeta(const sa::test::TempDir& d) {
    return QString::fromStdString(d.path().string());
}

std::size_t dosBytes(const std::string& db, std::size_t en) {
    return static_cast<unsigned char>(db[en]) | (static_cast<unsigned char>(db[en + 1]) << 8);
}

// A one-row table "Memo" (CLAVE "A", a memo NOTA with 4 bytes in the record) whose
// memo field is replaced by `nota` (14 bytes: 4 leading bytes, the blob pointer, the
// length and the change count). The first record lies after the header and the
// 6-byte block header.
std::string memoConNota(const sa::test::TempDir& dir, const std::string& nota) {
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir), {"Memo",
                       {{"CLAVE", TipoParadox::Alpha, 4}, {"NOTA", TipoParadox::Memo, 14}},
                       1,
                       {{"A", "x"}}});
    std::string db = sa::test::readFile(dir / "Memo.DB");
    db.replace(dosBytes(db, 2) + 6 + 4, 14, nota);
    sa::test::writeFile(dir / "Memo.DB", db);
    return db;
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
    const std::string texto = std::string(150, 'a') + std::string(150, 'b');
    memoConNota(dir, std::string("aaaa") + std::string("\xFF\x10\x00\x00", 4) +
                         std::string("\x2C\x01\x00\x00", 4) + std::string("\x01\x00", 2));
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
    memoConNota(dir, std::string("aaaa") + std::string("\xFF\x00\x10\x00", 4) +
                         std::string("\x2C\x01\x00\x00", 4) + std::string("\x01\x00", 2));
    TablaParadox t(carpeta(dir) + "/Memo.DB");
    EXPECT_THROW(t.registro(0), sa::Error);
}

// A damaged table must give an error, never a crash or a read outside the record.
// The header of a table (little-endian): record size at 0, header size at 2, block
// size in KiB at 5, rows at 6, blocks at 0x0C; the field list (type and size, two
// bytes each) at 0x78.
TEST(TablaParadox, RefusesATableCutShortAtAnyLength) {
    sa::test::TempDir dir("px");
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir), {"Corta",
                       {{"CLAVE", TipoParadox::Alpha, 8}, {"NUMERO", TipoParadox::Long}},
                       1,
                       {{"A", 1}, {"B", 2}, {"C", 3}}});
    const std::string db = sa::test::readFile(dir / "Corta.DB");
    // Header and one data block of maxTableSize KiB: the file must hold both.
    ASSERT_EQ(db.size(), dosBytes(db, 2) + 1024u * static_cast<unsigned char>(db[5]));
    for (std::size_t n = 0; n < db.size(); ++n) {
        sa::test::writeFile(dir / "Corta.DB", db.substr(0, n));
        EXPECT_THROW(TablaParadox(carpeta(dir) + "/Corta.DB"), sa::Error) << n;
    }
}

TEST(TablaParadox, RefusesAHeaderThatDisagreesWithItsFields) {
    const struct {
        const char* que;
        std::size_t en;
        std::string bytes;
    } casos[] = {
        {"record size -1", 0, std::string("\xFF\xFF", 2)},
        {"record size 0", 0, std::string("\x00\x00", 2)},
        {"record size beyond the fields", 0, std::string("\x40\x00", 2)},
        {"header size beyond the file", 2, std::string("\x00\xF0", 2)},
        {"more rows than the blocks hold", 6, std::string("\x00\x00\x01\x00", 4)},
        {"negative rows", 6, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"more blocks than the file holds", 0x0C, std::string("\x09\x00", 2)},
        {"a Long of 2 bytes", 0x78 + 2, std::string("\x04\x02", 2)},
        {"a Timestamp of 1 byte", 0x78 + 2, std::string("\x15\x01", 2)},
        {"a memo of 5 bytes", 0x78 + 2, std::string("\x0C\x05", 2)},
    };
    for (const auto& c : casos) {
        sa::test::TempDir dir("px");
        // One row, so that the only block holds exactly one record.
        sa::oldfixture::EscribeTablaParadox(
            carpeta(dir), {"Mala",
                           {{"CLAVE", TipoParadox::Alpha, 8}, {"NUMERO", TipoParadox::Long}},
                           1,
                           {{"A", 1}}});
        std::string db = sa::test::readFile(dir / "Mala.DB");
        ASSERT_EQ(dosBytes(db, 0), 12u);
        db.replace(c.en, c.bytes.size(), c.bytes);
        sa::test::writeFile(dir / "Mala.DB", db);
        EXPECT_THROW(
            {
                TablaParadox t(carpeta(dir) + "/Mala.DB");
                for (int i = 0; i < t.registros(); ++i)
                    t.registro(i);
            },
            sa::Error)
            << c.que;
    }
}

// BCD: 17 bytes, the first the sign (bit 7 set: positive) and the decimals (low six
// bits), then 32 digits as nibbles of which the last `decimals` are the fraction;
// a negative number has every nibble inverted. The field list gives the decimals.
TEST(TablaParadox, ReadsBcdNumbersWhateverTheLocale) {
    sa::test::TempDir dir("px");
    sa::oldfixture::EscribeTablaParadox(
        carpeta(dir), {"Bcd", {{"IMPORTE", TipoParadox::Alpha, 17}}, 0, {{"x"}, {"y"}}});
    std::string db = sa::test::readFile(dir / "Bcd.DB");
    db.replace(0x78, 2, std::string("\x17\x02", 2));  // BCD, 2 decimals
    // 1234.56 and -7.05: digits ...001234|56 and ...000007|05.
    std::string positivo(17, '\0'), negativo(17, '\0');
    positivo[0] = static_cast<char>(0x82);
    positivo[14] = 0x12;
    positivo[15] = 0x34;
    positivo[16] = 0x56;
    negativo[0] = 0x02;
    for (int i = 1; i < 17; ++i)
        negativo[i] = static_cast<char>(0xFF);
    negativo[15] = static_cast<char>(0xF8);  // digits 0,7 inverted: F,8
    negativo[16] = static_cast<char>(0xFA);  // digits 0,5 inverted: F,A
    const std::size_t registro = dosBytes(db, 2) + 6;
    db.replace(registro, 17, positivo);
    db.replace(registro + 17, 17, negativo);
    sa::test::writeFile(dir / "Bcd.DB", db);

    TablaParadox t(carpeta(dir) + "/Bcd.DB");
    ASSERT_EQ(t.campos().size(), 1);
    EXPECT_EQ(t.campos()[0].tipoDestino, FieldType::BCD);
    EXPECT_EQ(t.campos()[0].tamanoDestino, 2);
    ASSERT_EQ(t.registros(), 2);
    EXPECT_DOUBLE_EQ(t.registro(0)[0].toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(t.registro(1)[0].toDouble(), -7.05);
}

// A table that pxlib would read for minutes or past its blocks is refused before
// pxlib sees it. An encrypted table carries its code at 0x5C (version 4 on, the
// version number at 0x39 being 5 or more) or at 0x25 (version 3); the one data
// block (1-based number 1) starts after the header with the next block's number (0:
// none), the previous one's and the offset of its last record (0: one record).
TEST(TablaParadox, RefusesEncryptedAndDamagedTablesBeforeReadingThem) {
    const struct {
        const char* que;
        std::function<std::string(const std::string&)> dana;
        const char* texto;
    } casos[] = {
        {"encrypted, version 4",
         [](std::string db) { return db.replace(0x5C, 4, std::string("\x11\x22\x33\x44", 4)); },
         "La tabla Cifrada.DB está protegida con contraseña; no puede traducirse."},
        {"encrypted, version 3",
         [](std::string db) {
             db.replace(0x39, 1, "\x03");
             return db.replace(0x25, 4, std::string("\x11\x22\x33\x44", 4));
         },
         "La tabla Cifrada.DB está protegida con contraseña; no puede traducirse."},
        {"the 4 KB file of an encrypted table",
         [](std::string db) {
             db.replace(0x5C, 4, std::string("\x01\x00\x00\x00", 4));
             db.resize(4096, '\x5A');
             return db;
         },
         "La tabla Cifrada.DB está protegida con contraseña; no puede traducirse."},
        {"a block that leads to itself",
         [](std::string db) { return db.replace(dosBytes(db, 2), 2, std::string("\x01\x00", 2)); },
         "La tabla Cifrada.DB está dañada; no puede traducirse."},
        {"a block that leads beyond the file",
         [](std::string db) { return db.replace(dosBytes(db, 2), 2, std::string("\x07\x00", 2)); },
         "La tabla Cifrada.DB está dañada; no puede traducirse."},
        {"a block whose last record is not one",
         [](std::string db) {
             return db.replace(dosBytes(db, 2) + 4, 2, std::string("\x05\x00", 2));
         },
         "La tabla Cifrada.DB está dañada; no puede traducirse."},
        {"an empty table whose block leads to itself",
         [](std::string db) {
             db.replace(6, 4, std::string("\x00\x00\x00\x00", 4));  // no rows
             // The block leads to itself and is empty (its last record at -12).
             db.replace(dosBytes(db, 2), 2, std::string("\x01\x00", 2));
             return db.replace(dosBytes(db, 2) + 4, 2, std::string("\xF4\xFF", 2));
         },
         "La tabla Cifrada.DB está dañada; no puede traducirse."},
        {"more rows in the header than in the blocks",
         [](std::string db) { return db.replace(6, 4, std::string("\x02\x00\x00\x00", 4)); },
         "La tabla Cifrada.DB está dañada; no puede traducirse."},
    };
    for (const auto& c : casos) {
        sa::test::TempDir dir("px");
        sa::oldfixture::EscribeTablaParadox(
            carpeta(dir), {"Cifrada",
                           {{"CLAVE", TipoParadox::Alpha, 8}, {"NUMERO", TipoParadox::Long}},
                           1,
                           {{"A", 1}}});
        const std::string db = sa::test::readFile(dir / "Cifrada.DB");
        ASSERT_GE(static_cast<unsigned char>(db[0x39]), 5u) << "pxlib writes version 4 or later";
        sa::test::writeFile(dir / "Cifrada.DB", c.dana(db));
        try {
            TablaParadox t(carpeta(dir) + "/Cifrada.DB");
            ADD_FAILURE() << c.que;
        } catch (const TablaIlegible& e) {
            EXPECT_EQ(std::string(e.what()), c.texto) << c.que;
        }
    }
}

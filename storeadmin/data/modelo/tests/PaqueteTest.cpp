// The model package: its header and directory bytes, the CRC-32, what a package must
// be to be accepted, and unpacking into a store folder.
#include "modelo/Crc32.h"
#include "modelo/Paquete.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace sa::modelo;
using namespace sa::tabledb;
using sa::test::TempDir;

namespace {

// Goes through std::string because the paths come as std::filesystem::path while the code under
// test takes QString.
QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A bit-by-bit CRC-32, independent of the table-driven one under test.
std::uint32_t crcPorBits(const QByteArray& datos) {
    std::uint32_t r = 0xFFFFFFFFu;
    for (char c : datos) {
        // The cast keeps a byte of 0x80 or more from being sign-extended: as a negative char it
        // would flip the upper 24 bits of the register as well.
        r ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    // The final inversion makes empty input give 0, since the register is then still 0xFFFFFFFF.
    return ~r;
}

// Writes v low byte first over four bytes that must already be in the array: 0x01020304 becomes 04
// 03 02 01. It never lengthens the array, so callers append zeros first and fill them in later.
void ponU32(QByteArray& b, int pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A package laid out by hand: the header of the layout table, the files one after the
// other from byte 97, the directory after them, and the check value over the whole file
// with its own four bytes as zeros.
QByteArray paquete(const QList<QPair<QByteArray, QByteArray>>& archivos,
                   std::uint8_t compilacion = 21) {
    QByteArray b;
    // The three version bytes. The default of 21 gives 1.5.21, the version the reader accepts;
    // another value builds a package that is sound except for its version.
    b.append('\x01').append('\x05').append(static_cast<char>(compilacion));
    b.append(hex("00000000d0d5e140"));  // 2000-01-01 12:00 as 36526.5
    b.append(QByteArray(8, '\0'));      // directory offset and count, set below
    b.append(QByteArray(50, '\0'));
    b.append(QByteArray(24, 'X'));
    // The check value's place, bytes 93 to 96. It has to stay zero until the last step, because
    // the CRC is taken with these bytes as zeros.
    b.append(QByteArray(4, '\0'));
    QByteArray directorio;
    for (const auto& [nombre, contenido] : archivos) {
        // An entry takes 266 bytes: 256 of zero-padded name, 2 zeros, then position at 258 and
        // length at 262. leftJustified does not cut a longer name, which would shift both fields.
        QByteArray entrada = nombre.leftJustified(256, '\0');
        entrada.append(QByteArray(2, '\0'));
        entrada.append(QByteArray(8, '\0'));
        // Taken before the contents are appended, so it is where this file begins: 97 for the
        // first one. An empty file gets the same position as whatever follows it.
        ponU32(entrada, 258, static_cast<std::uint32_t>(b.size()));
        ponU32(entrada, 262, static_cast<std::uint32_t>(contenido.size()));
        directorio.append(entrada);
        b.append(contenido);
    }
    // With all contents in place, b.size() is where the directory starts. For one file holding
    // "hola" that is 97 + 4 = 101, and the whole package is 101 + 266 = 367 bytes.
    ponU32(b, 11, static_cast<std::uint32_t>(b.size()));
    ponU32(b, 15, static_cast<std::uint32_t>(archivos.size()));
    b.append(directorio);
    // Must come last: any byte changed after this would make the stored value wrong.
    ponU32(b, 93, crcPorBits(b));
    return b;
}

// The bytes of a one-table export of a CONSECUTIVOS table holding `filas`.
QByteArray exportacion(const QList<QPair<QString, int>>& filas) {
    // The bytes come from a real table exported by the table engine, so the import tests work on
    // its own format and not on an imitation. An empty `filas` gives a table with its structure
    // and no rows.
    TempDir dir("export");
    Session session(QStringLiteral("Exporta"));
    Database db(session, q(dir.path()), Database::Mode::OpenOrCreate);
    TableDef def{QStringLiteral("CONSECUTIVOS"),
                 {{QStringLiteral("TABLA"), FieldType::String, 31},
                  {QStringLiteral("CONSECUTIVO"), FieldType::Integer, 0}},
                 {IndexDef::fromText(QString(), QStringLiteral("TABLA"), QStringLiteral("01"))}};
    db.createTable(def);
    Table t(db, def.name);
    t.open();
    for (const auto& [tabla, n] : filas) {
        t.append();
        t.setValue(QStringLiteral("TABLA"), tabla);
        t.setValue(QStringLiteral("CONSECUTIVO"), n);
        t.post();
    }
    t.close();
    const QString file = q(dir / "c.sqlite");
    db.exportTable(def.name, file);
    return QByteArray::fromStdString(sa::test::readFile(dir / "c.sqlite"));
}

QString escribe(const TempDir& dir, const QByteArray& bytes, const char* nombre = "TModelo.pqt") {
    sa::test::writeFile(dir / nombre, bytes.toStdString());
    return q(dir / nombre);
}

// Returns the refusal's text, or a marker that equals no expected message, so a package opened by
// mistake fails the comparison. Only PaqueteError is caught; another exception ends the test.
QString mensajeAlAbrir(const QString& archivo) {
    try {
        TPaquete p(archivo);
    } catch (const PaqueteError& e) {
        return e.Mensaje();
    }
    return QStringLiteral("<accepted>");
}

}  // namespace

TEST(Crc32, GivesTheStandardCheckValuesWholeAndInPieces) {
    EXPECT_EQ(CalculaCRC("123456789"), 0xCBF43926u);
    EXPECT_EQ(CalculaCRC(QByteArray()), 0u);
    // ActualizaCRC passes on the raw register, not a finished CRC. Pieces can therefore be
    // chained, and the caller inverts once at the end.
    std::uint32_t r = kCrcInicial;
    r = ActualizaCRC(r, "1234", 4);
    r = ActualizaCRC(r, "56789", 5);
    EXPECT_EQ(~r, 0xCBF43926u);

    // A stream is read from its start in blocks, whatever its position.
    QByteArray grande(200000, '\0');
    // Steps of 7 modulo 256 go through all 256 byte values, including those that are negative as
    // char.
    for (int i = 0; i < grande.size(); ++i)
        grande[i] = static_cast<char>(i * 7);
    QBuffer flujo(&grande);
    flujo.open(QIODevice::ReadOnly);
    // Moves off the start on purpose: the result must still cover all 200000 bytes, not just those
    // after 1234.
    flujo.seek(1234);
    EXPECT_EQ(CalculaCRCFlujo(flujo), crcPorBits(grande));
    QByteArray vacio;
    QBuffer flujoVacio(&vacio);
    flujoVacio.open(QIODevice::ReadOnly);
    EXPECT_EQ(CalculaCRCFlujo(flujoVacio), 0u);
}

TEST(ModelPackage, HeaderAndEntryBytesFollowTheLayout) {
    TPaqEncabezado e = TPaqEncabezado::Nuevo(QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    // The bytes of each number differ, so a wrong byte order or two swapped fields would show in
    // the comparison.
    e.posicionDirectorio = 0x01020304;
    e.cuenta = 2;
    e.crc = 0xA1B2C3D4;
    // Adds up to the 97 bytes of the header: 3 + 8 + 4 + 4 + 50 + 24 + 4. The 50 zeros and the 24
    // 'X' are not set above, so Nuevo has to supply them.
    const QByteArray esperado = hex("010515") + hex("00000000d0d5e140") + hex("04030201") +
                                hex("02000000") + QByteArray(50, '\0') + QByteArray(24, 'X') +
                                hex("d4c3b2a1");
    EXPECT_EQ(e.Escribe(), esperado);
    TPaqEncabezado leido = TPaqEncabezado::Lee(esperado);
    EXPECT_EQ(leido.Escribe(), esperado);
    EXPECT_DOUBLE_EQ(leido.creacion, 36526.5);
    // The whole part of 36526.5 counts days and the half is noon, so the date must come back with
    // its time.
    EXPECT_EQ(FechaDeDias(leido.creacion), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));

    // Position 97 is 0x61, written 61 00 00 00, and length 0x1234 is written 34 12 00 00.
    TPaqArchivo a = TPaqArchivo::Nuevo(QStringLiteral("CONSECUTIVOS.DAT"), 97, 0x1234);
    const QByteArray bytesEntrada = QByteArray("CONSECUTIVOS.DAT").leftJustified(256, '\0') +
                                    hex("0000") + hex("61000000") + hex("34120000");
    EXPECT_EQ(a.Escribe(), bytesEntrada);
    // The name must come back without the zeros that pad it to 256 bytes.
    EXPECT_EQ(TPaqArchivo::Lee(bytesEntrada.constData()).Nombre(),
              QStringLiteral("CONSECUTIVOS.DAT"));
}

TEST(ModelPackage, AHandMadePackageIsReadEntryByEntry) {
    TempDir dir("pqt");
    // The second entry has length 0 and position 101, which is also where the directory starts;
    // that must not count as out of range.
    const QString archivo = escribe(dir, paquete({{"LEEME.TXT", "hola"}, {"VACIO.TXT", ""}}));
    TPaquete p(archivo);
    ASSERT_EQ(p.Cuenta(), 2);
    EXPECT_EQ(p.Nombre(0), QStringLiteral("LEEME.TXT"));
    EXPECT_EQ(p.Entrada(0).posicion, 97u);
    EXPECT_EQ(p.Contenido(0), QByteArray("hola"));
    EXPECT_EQ(p.Nombre(1), QStringLiteral("VACIO.TXT"));
    EXPECT_TRUE(p.Contenido(1).isEmpty());
}

TEST(ModelPackage, IsRefusedWhenItsVersionCheckValueOrDirectoryIsWrong) {
    TempDir dir("pqt");
    const QByteArray bueno = paquete({{"LEEME.TXT", "hola"}});
    const QString danado = QStringLiteral("El paquete %1 está dañado.");

    // Each damaged copy breaks one thing, so that each check has to refuse by itself. Here a
    // content byte changes, 'h' to 'H' at 97, and the stored check value stays as it was.
    QByteArray datoCambiado = bueno;
    datoCambiado[97] = 'H';
    QByteArray truncado = bueno.left(bueno.size() - 1);
    QByteArray crcCambiado = bueno;
    crcCambiado[93] = static_cast<char>(crcCambiado[93] ^ 1);
    QByteArray directorioFuera = bueno;  // a directory that runs past the end, CRC kept right
    // The directory is moved to 367 - 100 = 267, and its single entry of 266 bytes would end at
    // 533, past the 367 bytes of the file.
    ponU32(directorioFuera, 11, static_cast<std::uint32_t>(bueno.size() - 100));
    // Zeroed before recomputing, since the CRC is defined over a file with these bytes as zeros.
    // With a stale value the package would be refused for its CRC and the directory check would go
    // untested.
    ponU32(directorioFuera, 93, 0);
    ponU32(directorioFuera, 93, crcPorBits(directorioFuera));
    QByteArray entradaFuera = bueno;  // an entry whose bytes lie past the end
    // 97 + 4 is the start of the directory and 262 the length field of its entry. A file at 97
    // with 5000 bytes would end at 5097.
    ponU32(entradaFuera, 97 + 4 + 262, 5000);
    ponU32(entradaFuera, 93, 0);
    ponU32(entradaFuera, 93, crcPorBits(entradaFuera));

    struct Caso {
        const char* nombre;
        QByteArray bytes;
        QString mensaje;
    } casos[] = {
        {"version", paquete({{"LEEME.TXT", "hola"}}, 20),
         QStringLiteral("Version Invalida del Paquete.\r\nVersion del paquete : (1.5.20) Version "
                        "actual (1.5.21)")},
        {"dato", datoCambiado, danado},
        {"truncado", truncado, danado},
        {"crc", crcCambiado, danado},
        {"directorio", directorioFuera, danado},
        {"entrada", entradaFuera, danado},
        {"corto", bueno.left(50), danado},
    };
    for (const Caso& c : casos) {
        const QString archivo = escribe(dir, c.bytes, c.nombre);
        // Only the damage text has a %1 to fill with the path, in native separators; the version
        // text names no file and is compared as it stands.
        EXPECT_EQ(mensajeAlAbrir(archivo), c.mensaje.contains(u'%')
                                               ? c.mensaje.arg(QDir::toNativeSeparators(archivo))
                                               : c.mensaje)
            << c.nombre;
    }
    // A file that cannot be opened has its own message, told apart from a damaged one, with the
    // path as it was given.
    EXPECT_EQ(mensajeAlAbrir(q(dir / "falta.pqt")),
              QStringLiteral("No se pudo abrir el archivo ") + q(dir / "falta.pqt"));
}

TEST(ModelPackage, UnpackingLeavesThePackageAsItWas) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    // A package with no entries is valid: 97 bytes of header, a count of 0 and a directory offset
    // of 97.
    const QByteArray vacio = paquete({});
    const QString archivo = escribe(dir, vacio);
    const auto antes = QFileInfo(archivo).lastModified();
    // The result lists the tables imported, so it is empty here. The folder has no database, which
    // matters only once there is a table to import.
    EXPECT_TRUE(TPaquete(archivo).Desempaca(q(destino.path()), session).isEmpty());
    EXPECT_EQ(QByteArray::fromStdString(sa::test::readFile(dir / "TModelo.pqt")), vacio);
    EXPECT_EQ(QFileInfo(archivo).lastModified(), antes);
    EXPECT_TRUE(sa::test::listTree(destino.path()).empty());
}

TEST(ModelPackage, AFileEntryReplacesAnExistingFileWhole) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    // Longer than the new contents, so writing over it without truncating would leave a tail of
    // the old text.
    sa::test::writeFile(destino / "LEEME.TXT", "un texto mucho más largo que el nuevo");
    TPaquete(escribe(dir, paquete({{"LEEME.TXT", "hola"}}))).Desempaca(q(destino.path()), session);
    EXPECT_EQ(sa::test::readFile(destino / "LEEME.TXT"), "hola");
}

TEST(ModelPackage, ATableEntryIsImportedOnlyWhenTheTableIsMissing) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    { Database(session, q(destino.path()), Database::Mode::OpenOrCreate); }
    const QString archivo = escribe(
        dir, paquete({{"Consecutivos.dat", exportacion({{"ZONAS", 0}, {"CATEGORIAS", 0}})}}));

    // The entry is named in mixed case, yet the table is reported and created as CONSECUTIVOS.
    EXPECT_EQ(TPaquete(archivo).Desempaca(q(destino.path()), session),
              QStringList{QStringLiteral("CONSECUTIVOS")});
    {
        Database db(session, q(destino.path()));
        Table t(db, QStringLiteral("CONSECUTIVOS"));
        t.open();
        EXPECT_EQ(t.recordCount(), 2);
        ASSERT_TRUE(t.findKey({QStringLiteral("ZONAS")}));
        t.edit();
        // The package carries 0 for this row, so 41 tells a kept table from one imported again.
        t.setValue(QStringLiteral("CONSECUTIVO"), 41);
        t.post();
    }
    // A second unpacking keeps the table as it is.
    EXPECT_TRUE(TPaquete(archivo).Desempaca(q(destino.path()), session).isEmpty());
    Database db(session, q(destino.path()));
    Table t(db, QStringLiteral("CONSECUTIVOS"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("ZONAS")}));
    EXPECT_EQ(t.value(QStringLiteral("CONSECUTIVO")).toInt(), 41);
    // The export is only a source for the import; it must not stay in the store folder as a file.
    EXPECT_FALSE(QFileInfo::exists(q(destino / "Consecutivos.dat")));
}

TEST(ModelPackage, UnpackingIntoAFolderWithoutDatabaseCreatesNothing) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    const QString archivo = escribe(dir, paquete({{"CONSECUTIVOS.DAT", exportacion({})}}));
    // Importing must not create the missing database as a side effect, nor the folder itself in
    // the second case.
    EXPECT_THROW(TPaquete(archivo).Desempaca(q(destino.path()), session), Error);
    EXPECT_TRUE(sa::test::listTree(destino.path()).empty());
    EXPECT_THROW(TPaquete(archivo).Desempaca(q(destino / "falta"), session), Error);
    EXPECT_FALSE(std::filesystem::exists(destino / "falta"));
}

TEST(ModelPackage, AnEntryNamingAFolderIsRefusedBeforeAnythingIsWritten) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    // A parent path, a subfolder, the parent itself and an empty name. The good entry comes first,
    // so checking names one at a time while writing would leave BIEN.TXT behind.
    for (const char* nombre : {"../fuera.txt", "sub/dentro.txt", "..", ""}) {
        const QString archivo = escribe(dir, paquete({{"BIEN.TXT", "a"}, {nombre, "b"}}));
        EXPECT_THROW(TPaquete(archivo).Desempaca(q(destino.path()), session), PaqueteError)
            << nombre;
    }
    EXPECT_TRUE(sa::test::listTree(destino.path()).empty());
    // Each round rewrites the same TModelo.pqt, so the package is the one file expected here.
    EXPECT_TRUE(sa::test::listTree(dir.path()).size() == 1);
}

TEST(ModelPackage, AnEntryNamedAsTheDatabasesOwnFilesIsRefusedBeforeAnythingIsWritten) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    {
        Database db(session, q(destino.path()), Database::Mode::OpenOrCreate);
        db.createTable(TableDef{QStringLiteral("CLIENTES"),
                                {{QStringLiteral("CVE_CLIENTE"), FieldType::String, 5}},
                                {}});
    }
    // Created empty so that anything written over it shows as contents.
    sa::test::writeFile(destino / "tablas.locks", "");
    const auto antes = sa::test::listTree(destino.path());
    const std::string base = sa::test::readFile(destino / "tablas.sqlite");
    // A real database file, so if it were written over the store's own, CLIENTES would be gone.
    const QByteArray otraBase = exportacion({{"ZONAS", 7}});
    // Both base names, in several letter cases and with the -wal, -shm and -journal endings that
    // SQLite gives its side files.
    for (const char* nombre :
         {"tablas.sqlite", "TABLAS.SQLITE", "Tablas.Sqlite", "tablas.sqlite-wal",
          "tablas.sqlite-shm", "TABLAS.SQLITE-JOURNAL", "tablas.locks", "Tablas.Locks",
          "tablas.locks-wal", "tablas.locks-shm", "TABLAS.LOCKS-journal"}) {
        // The database entry first and last: nothing before or after it is unpacked.
        for (bool primero : {true, false}) {
            QList<QPair<QByteArray, QByteArray>> archivos{
                {"LEEME.TXT", "hola"}, {"CONSECUTIVOS.DAT", exportacion({{"ZONAS", 0}})}};
            if (primero)
                archivos.prepend({nombre, otraBase});
            else
                archivos.append({nombre, otraBase});
            const QString archivo = escribe(dir, paquete(archivos));
            EXPECT_THROW(TPaquete(archivo).Desempaca(q(destino.path()), session), PaqueteError)
                << nombre;
            // The listing shows files added or removed; the two reads below show contents changed
            // under the same name.
            EXPECT_EQ(sa::test::listTree(destino.path()), antes) << nombre;
            EXPECT_EQ(sa::test::readFile(destino / "tablas.sqlite"), base) << nombre;
            EXPECT_TRUE(sa::test::readFile(destino / "tablas.locks").empty()) << nombre;
        }
    }
    Database db(session, q(destino.path()));
    EXPECT_TRUE(db.tableExists(QStringLiteral("CLIENTES")));
    // The table entry is valid in itself, so its absence shows that one refused name stops the
    // whole package, even when it comes last.
    EXPECT_FALSE(db.tableExists(QStringLiteral("CONSECUTIVOS")));
}

TEST(ModelPackage, IndexAndBlobFilesOfATableAreNotWrittenBesideItsDatabase) {
    TempDir dir("pqt");
    TempDir destino("store");
    Session session(QStringLiteral("S"));
    { Database(session, q(destino.path()), Database::Mode::OpenOrCreate); }
    const auto antes = sa::test::listTree(destino.path());
    // The index and blob entries share the table's name, in differing case, and hold plain text
    // that no import could use.
    const QString archivo = escribe(dir, paquete({{"CONSECUTIVOS.DAT", exportacion({{"ZONAS", 0}})},
                                                  {"CONSECUTIVOS.IDX", "indices del motor"},
                                                  {"Consecutivos.blb", "memos del motor"}}));
    EXPECT_EQ(TPaquete(archivo).Desempaca(q(destino.path()), session),
              QStringList{QStringLiteral("CONSECUTIVOS")});
    // The rows went into the existing database file, so the listing is unchanged: no .DAT, .IDX or
    // .blb beside it.
    EXPECT_EQ(sa::test::listTree(destino.path()), antes);
}

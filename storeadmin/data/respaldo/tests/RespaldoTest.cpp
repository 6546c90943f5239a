// Backups of a store into ZIP archives, their restore into store folders and the
// registration of restored stores, on a registry and stores built from the shipped
// dictionary.
#include "dbcreate/BaseDatos.h"
#include "mkinstall/RegistryStep.h"
#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The rows of a table as text, in primary-key order.
QStringList rowsOf(Session& session, const fs::path& folder, const QString& table) {
    // Opens the folder's database anew on each call, so a call after a restore reads the database
    // that stands there now and not an earlier handle's.
    Database db(session, q(folder));
    Table t(db, table);
    t.open();
    QStringList rows;
    for (bool more = t.first(); more && !t.eof(); more = t.next()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            values << t.field(i).asString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// A registry with two stores; store 1 has rows in a table of its own, a
// transmission folder, a picture, an earlier backup and leftovers that a backup
// leaves out.
struct Backups : ::testing::Test {
    TempDir dir{"respaldo"};
    fs::path registro = dir / "Tiendas";
    fs::path tienda1 = dir / "Tiendas/Tienda1";
    fs::path tienda2 = dir / "Tiendas/Tienda2";
    // SetUp does not create this folder. A test that compares the whole tree therefore also
    // notices when a refused restore creates its work folder.
    fs::path trabajo = dir / "trabajo";
    // The order of these members matters: destruction runs backwards, so the registry database
    // goes before the session it was built on, and the temporary folder goes last.
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bdRegistro;

    void SetUp() override {
        fs::create_directories(registro);
        // The registry is built first because the store databases below are created with its
        // folder as an argument.
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        for (const fs::path& t : {tienda1, tienda2}) {
            fs::create_directories(t / "Envio");
            sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(t));
            sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("WEBEnviar"),
                                           q(t / "Envio"));
        }
        sesion = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"));
        bdRegistro = std::make_unique<Database>(*sesion, q(registro));
        registra(1, QStringLiteral("Primera"), tienda1);
        registra(2, QStringLiteral("Segunda"), tienda2);
        {
            // The inner scope ends the table and the database before any test backs up, restores
            // or replaces the store folder. PRUEBA exists only in store 1, so finding it in
            // another folder proves that the backup's contents arrived there.
            Database db(*sesion, q(tienda1));
            TableDef def;
            def.name = QStringLiteral("PRUEBA");
            def.fields = {{QStringLiteral("CLAVE"), FieldType::Integer, 0},
                          {QStringLiteral("TEXTO"), FieldType::String, 40}};
            IndexOptions primaria;
            primaria.primary = true;
            def.indexes = {{QString(), {QStringLiteral("CLAVE")}, primaria}};
            db.createTable(def);
            Table t(db, def.name);
            t.open();
            for (int i = 1; i <= 50; ++i) {
                t.append();
                t.setValue(QStringLiteral("CLAVE"), i);
                // The "ñ" makes the row comparisons cover text outside ASCII as well.
                t.setValue(QStringLiteral("TEXTO"), QStringLiteral("fila %1 ñ").arg(i));
                t.post();
            }
        }
        sa::test::writeFile(tienda1 / "Imagenes/logo.gif", std::string(5000, 'x'));
        // The content is deliberately no archive: a backup must leave the file out by its name
        // alone, and a restore must bring it through byte for byte.
        sa::test::writeFile(tienda1 / "Respaldo/Tienda_1_viejo.zip", "not a zip");
        sa::test::writeFile(tienda1 / "PARADOX.LCK", "lock");
        sa::test::writeFile(tienda1 / "pdoxusrs.net", "net");
        // Differs from the member name "Tiendas.DAT" in case only. If it were stored beside the
        // registry copy, the archive would hold two names that checkedMembers takes for one and
        // refuses.
        sa::test::writeFile(tienda1 / "TIENDAS.DAT", "left from an earlier restore");
        sa::test::writeFile(tienda1 / ".Tienda.ini.lock", "");  // a settings file's lock
        sa::test::writeFile(tienda1 / "Imagenes/.logo.gif.lock", "");
    }

    // Each store gets its own password text, so that a test can search a file's bytes for another
    // store's row. Store 1 has port 11001 and no CVE_ASOCIADO, the pair that
    // RegistraTiendaReinstalada reports as missingAffiliateKey; the other stores get "AF2".
    void registra(int clave, const QString& nombre, const fs::path& carpeta) {
        Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_TIENDA"), clave);
        t.setValue(QStringLiteral("NOMBRE_TIENDA"), nombre);
        t.setValue(QStringLiteral("DIR_LOCAL"), q(carpeta));
        t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("1"));
        t.setValue(QStringLiteral("CONTRASENA"), QStringLiteral("secreto%1").arg(clave));
        t.setValue(QStringLiteral("PUERTO"), 11001);
        t.setValue(QStringLiteral("CVE_ASOCIADO"), clave == 1 ? QString() : QStringLiteral("AF2"));
        t.post();
    }

    // Backs up store 1 with a fixed date. The archive lies outside the store folder and has the
    // same name on every call, so a second call replaces the first archive. When the backup is
    // stopped, the BackupError passes through to the test.
    QString respalda(const QString& contrasena = QString(), const BackupProgress& avance = {}) {
        BackupRequest r;
        r.storeFolder = q(tienda1);
        r.storeKey = 1;
        r.storeName = QStringLiteral("Primera");
        r.archive = q(dir / "respaldo.zip");
        r.password = contrasena;
        r.date = QDate(2026, 12, 17);
        BackupStore(*sesion, *bdRegistro, r, avance);
        return r.archive;
    }

    // Gives an empty list for a missing row. The table is opened anew on each call, so two calls
    // can show whether a registration in between touched the row.
    QStringList registryRow(int clave) {
        Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        if (!t.findKey({clave}))
            return {};
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            values << t.field(i).asString();
        return values;
    }
};

// A source that cancels at once. With a plain archive it also proves that no password is asked
// for: a request would end the operation with NoPassword.
PasswordSource never() {
    return [](int) -> std::optional<QString> { return std::nullopt; };
}

TEST(BackupNames, CommentAndFileNameFollowTheStoreAndTheDate) {
    const QDate jueves(2026, 12, 17);
    const QString comentario =
        BackupComment(3, QStringLiteral("Centro"), QStringLiteral("/d/Tienda3"), jueves);
    const QStringList lineas = comentario.split(QStringLiteral("\r\n"));
    // Five parts mean four separators: the comment does not end in CR LF.
    ASSERT_EQ(lineas.size(), 5);
    // The weekday must be Spanish here, before the test sets a Spanish locale below.
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("Fecha de respaldo : Jueves ")));
    EXPECT_TRUE(lineas[0].endsWith(QStringLiteral(" , ")));
    EXPECT_EQ(lineas[1], QStringLiteral("Respaldo de las tablas de : "));
    EXPECT_EQ(lineas[2], QStringLiteral("Clave de Tienda = 3 , "));
    EXPECT_EQ(lineas[3], QStringLiteral("Nombre de la Tienda = Centro , "));
    EXPECT_EQ(lineas[4], QStringLiteral("Ruta de la Tienda = /d/Tienda3 ."));
    EXPECT_TRUE(BackupComment(1, {}, {}, QDate(2026, 12, 20)).contains(QStringLiteral("Domingo")));

    const QString nombre = DefaultBackupFileName(3, jueves);
    EXPECT_TRUE(nombre.startsWith(QStringLiteral("Tienda_3_")));
    EXPECT_TRUE(nombre.endsWith(QStringLiteral(".zip")));
    // A "/" left over from the short date would turn the start of the name into a folder.
    EXPECT_FALSE(nombre.contains(QLatin1Char('/')));

    // The date follows the program's locale, which the programs make Spanish on a
    // system that names no language: no English month in the name.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // The short date of this locale is 17/12/26; the file name replaces its slashes with "_" and
    // the comment keeps them.
    EXPECT_EQ(DefaultBackupFileName(3, jueves), QStringLiteral("Tienda_3_17_12_26.zip"));
    EXPECT_TRUE(BackupComment(3, {}, {}, jueves).contains(QStringLiteral(" 17/12/26 , ")));
    // The default locale belongs to the whole process, so the tests that run after this one would
    // otherwise format dates in Spanish.
    QLocale::setDefault(QLocale::c());
}

// Checks both what goes into the archive and what must not. The fixture's lock, net and ZIP files
// and the stray TIENDAS.DAT are all missing from the expected list, and so are entries for the
// folders themselves.
TEST_F(Backups, ArchiveHoldsTheStoreFilesAndOnlyItsOwnRegistryRow) {
    const QString archivo = respalda();
    const BackupContents contenido = InspectBackup(archivo);
    EXPECT_FALSE(contenido.encrypted);
    EXPECT_TRUE(contenido.hasRegistryCopy);
    EXPECT_TRUE(contenido.comment.contains(QStringLiteral("Clave de Tienda = 1 , ")));
    QStringList miembros = contenido.members;
    // The test does not depend on the archive's order. Sorting puts capitals first, hence
    // "Tiendas.DAT" before "tablas.sqlite".
    miembros.sort();
    EXPECT_EQ(
        miembros,
        QStringList({QStringLiteral("Envio/tablas.sqlite"), QStringLiteral("Imagenes/logo.gif"),
                     QStringLiteral("Tiendas.DAT"), QStringLiteral("tablas.sqlite")}));
    EXPECT_EQ(BackupMemberCount(archivo), 4);

    const RegistryCopy copia = IdentificaRespaldo(archivo, q(trabajo), never());
    EXPECT_EQ(copia.key, 1);
    EXPECT_EQ(copia.name, QStringLiteral("Primera"));
    Session s(QStringLiteral("lector"));
    // The copy is named tiendas.dat and not tablas.sqlite, so it is opened as a file and not
    // through its folder.
    Database db = Database::openFile(s, copia.file);
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    // No other store's row stays behind in the file's free pages either.
    const std::string bytes = sa::test::readFile(copia.file.toStdString());
    EXPECT_EQ(bytes.find("secreto2"), std::string::npos);
    EXPECT_EQ(bytes.find("Segunda"), std::string::npos);
}

// Follows a whole reinstall: find a number, extract, register. Each step feeds the next:
// FreeStoreNumber creates the folder that the restore replaces, and the restore returns the
// registry copy that the registration reads.
TEST_F(Backups, BackupRestoredIntoANewNumberGivesTheSameRows) {
    const QStringList antes = rowsOf(*sesion, tienda1, QStringLiteral("PRUEBA"));
    const QStringList envioAntes = Database(*sesion, q(tienda1 / "Envio")).tableNames();
    const QString archivo = respalda();
    // Both rows are taken before the registration, so the comparison at the end shows that only
    // row 3 was written.
    const QStringList fila1 = registryRow(1);
    const QStringList fila2 = registryRow(2);

    const NewStore nueva = FreeStoreNumber(*bdRegistro, q(registro), 1);
    // Counting from 1, the folders Tienda1 and Tienda2 exist, so 3 is the first free number. The
    // flag is set because the very first candidate, 1, was taken.
    EXPECT_EQ(nueva.key, 3);
    EXPECT_TRUE(nueva.firstFolderTaken);
    RestoreRequest r{archivo, nueva.folder, q(trabajo)};
    const RestoreReport hecho = ExtraeRespaldo(*sesion, r, never());
    const fs::path tienda3 = nueva.folder.toStdString();
    EXPECT_EQ(rowsOf(*sesion, tienda3, QStringLiteral("PRUEBA")), antes);
    EXPECT_EQ(Database(*sesion, q(tienda3 / "Envio")).tableNames(), envioAntes);
    // Keeps the comparison above from passing with two empty lists.
    EXPECT_FALSE(envioAntes.isEmpty());
    EXPECT_TRUE(fs::exists(tienda3 / "Imagenes/logo.gif"));
    // The registry copy goes to the work folder only, never among the store's files.
    EXPECT_FALSE(fs::exists(tienda3 / "Tiendas.DAT"));
    EXPECT_FALSE(fs::exists(tienda3 / "Respaldo"));
    ASSERT_FALSE(hecho.registryCopy.isEmpty());

    const Registration reg =
        RegistraTiendaReinstalada(*bdRegistro, hecho.registryCopy, 3, nueva.folder);
    EXPECT_TRUE(reg.registered);
    // The values come from store 1's row, which has port 11001 and an empty CVE_ASOCIADO.
    EXPECT_TRUE(reg.missingAffiliateKey);
    EXPECT_FALSE(QFile::exists(hecho.registryCopy));
    const RegisteredStore tres = FindRegisteredStore(*bdRegistro, 3);
    EXPECT_TRUE(tres.exists);
    // The folder is the one passed to the registration, while the name comes from the copy:
    // DIR_LOCAL is replaced and NOMBRE_TIENDA is not.
    EXPECT_EQ(tres.folder, nueva.folder);
    EXPECT_EQ(tres.name, QStringLiteral("Primera"));
    EXPECT_EQ(registryRow(1), fila1);
    EXPECT_EQ(registryRow(2), fila2);
}

TEST_F(Backups, RestoreKeepsTheBackupsOfTheStoreFolder) {
    // The backups kept in the store's own Respaldo folder are no part of any backup;
    // restoring the store from one of them must not take them all away with the old
    // contents.
    const fs::path guardado = tienda1 / "Respaldo/Tienda_1_nuevo.zip";
    // The archive is made outside the store and copied in afterwards, so the restore reads from a
    // file inside the very folder it is about to replace.
    fs::copy_file(fs::path(respalda().toStdString()), guardado);
    // A capital extension and a folder other than Respaldo: the backups are kept by their
    // extension in any case, wherever they lie in the store.
    sa::test::writeFile(tienda1 / "Imagenes/fotos.ZIP", "pictures");
    // From here the store differs from its backup in both directions: one file is missing and one
    // is new. The restore must bring back the first and drop the second.
    fs::remove(tienda1 / "Imagenes/logo.gif");
    sa::test::writeFile(tienda1 / "nuevo.txt", "written after the backup");
    ExtraeRespaldo(*sesion, RestoreRequest{q(guardado), q(tienda1), q(trabajo)}, never());
    EXPECT_EQ(sa::test::readFile(tienda1 / "Respaldo/Tienda_1_viejo.zip"), "not a zip");
    // The archive being restored must itself survive the exchange and stay readable, with its four
    // members.
    EXPECT_EQ(InspectBackup(q(guardado)).members.size(), 4);
    EXPECT_EQ(sa::test::readFile(tienda1 / "Imagenes/fotos.ZIP"), "pictures");
    // Everything else is the backup's.
    EXPECT_TRUE(fs::exists(tienda1 / "Imagenes/logo.gif"));
    EXPECT_FALSE(fs::exists(tienda1 / "nuevo.txt"));
    // Lock files are in no backup and are not carried over as ZIP files are, so they go with the
    // old contents.
    EXPECT_FALSE(fs::exists(tienda1 / "PARADOX.LCK"));
    EXPECT_EQ(rowsOf(*sesion, tienda1, QStringLiteral("PRUEBA")).size(), 50);
}

TEST_F(Backups, RestoreOverAnotherStoreWritesOnlyThatStoresRow) {
    const QString archivo = respalda();
    const QStringList fila1 = registryRow(1);
    RestoreRequest r{archivo, q(tienda2), q(trabajo)};
    const RestoreReport hecho = ExtraeRespaldo(*sesion, r, never());
    // Store 2 had no PRUEBA table, so these 50 rows can only come from store 1's backup.
    EXPECT_EQ(rowsOf(*sesion, tienda2, QStringLiteral("PRUEBA")).size(), 50);
    const Registration reg =
        RegistraTiendaReinstalada(*bdRegistro, hecho.registryCopy, 2, q(tienda2), true);
    EXPECT_TRUE(reg.registered);
    EXPECT_EQ(registryRow(1), fila1);
    const RegisteredStore dos = FindRegisteredStore(*bdRegistro, 2);
    EXPECT_EQ(dos.folder, q(tienda2));
    // Row 2 keeps its own number and folder but takes the name of the store that was backed up.
    EXPECT_EQ(dos.name, QStringLiteral("Primera"));
    // Nothing of the swap stays beside the store.
    for (const auto& e : fs::directory_iterator(registro))
        EXPECT_EQ(e.path().filename().string().find(".restaurando"), std::string::npos);
}

// Hand-made archives that try to write outside the folder, or a member twice (also
// in another case: one file on a share that ignores case).
struct UnsafeMember {
    const char* name;
    bool link;
};

// Puts the bad member after a harmless "ok.txt", which shows that one bad name refuses the archive
// as a whole and that the good member is not extracted first. "ok.txt" is also the partner that
// the duplicate and file-or-folder cases collide with.
void writeUnsafeZip(const fs::path& file, const UnsafeMember& bad) {
    int code = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // Static because zip_source_buffer only borrows the bytes; libzip reads them in zip_close.
    static const char kTexto[] = "contenido";
    for (const char* name : {"ok.txt", bad.name}) {
        zip_source_t* s = zip_source_buffer(z, kTexto, sizeof kTexto - 1, 0);
        // ZIP_FL_ENC_RAW stores the name's bytes as they are given.
        const zip_int64_t i = zip_file_add(z, name, s, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << name;
        // Comparing the pointers is enough, since the loop's list holds bad.name itself.
        if (bad.link && name == bad.name)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(Backups, UnsafeMembersRefuseTheArchiveWithNothingWritten) {
    // The cases cover parent parts, absolute paths and drive letters, each also with backslashes
    // where that matters, a symbolic link, and three clashes with "ok.txt". "./ok.txt" equals it
    // once the "." is dropped, "OK.TXT" once case is folded, and "Ok.txt/dentro.txt" needs a
    // folder where the file stands.
    const UnsafeMember casos[] = {
        {"../fuera.txt", false},
        {"/tmp/absoluto.txt", false},
        {"a/../../fuera.txt", false},
        {"C:/absoluto.txt", false},
        {"..\\fuera.txt", false},
        {"\\raiz.txt", false},
        {"enlace", true},
        {"./ok.txt", false},
        {"OK.TXT", false},
        {"Ok.txt/dentro.txt", false},
    };
    const auto arbolAntes = sa::test::listTree(dir.path());
    for (const UnsafeMember& caso : casos) {
        SCOPED_TRACE(caso.name);
        const fs::path zip = dir / "malo.zip";
        writeUnsafeZip(zip, caso);
        // Taken again for each case, after the archive is written, so that malo.zip itself is part
        // of the expected tree.
        const auto antes = sa::test::listTree(dir.path());
        // One target exists and the other does not: a refusal must neither alter the first nor
        // create the second.
        for (const fs::path& destino : {tienda2, dir / "Tiendas/Tienda9"}) {
            try {
                ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(destino), q(trabajo)}, never());
                ADD_FAILURE() << "extracted";
            } catch (const BackupError& e) {
                EXPECT_EQ(e.failure(), BackupFailure::Invalid);
                EXPECT_EQ(e.text(), QStringLiteral("Error al cargar el respaldo."));
            }
            EXPECT_EQ(sa::test::listTree(dir.path()), antes);
        }
        // These archives also lack a registry copy, so only the exception type is checked here,
        // not its reason.
        EXPECT_THROW(IdentificaRespaldo(q(zip), q(trabajo), never()), BackupError);
        fs::remove(zip);
        EXPECT_FALSE(fs::exists(dir / "fuera.txt"));
        // This path lies outside the temporary folder, where the tree comparison cannot see it.
        EXPECT_FALSE(fs::exists("/tmp/absoluto.txt"));
    }
    // Compares with the state before the first case. It catches anything IdentificaRespaldo left
    // behind, which the snapshots inside the loop would have taken as given.
    EXPECT_EQ(sa::test::listTree(dir.path()), arbolAntes);
}

// An archive of hand-made members: name, bytes, Unix mode (0: none given).
struct HandMember {
    std::string name;
    std::string bytes;
    unsigned mode = 0;
};

// A name ending in "/" becomes a folder entry without content. Names must not be empty, because
// back() is called on them, and `members` must live until zip_close, since libzip only borrows the
// buffers.
void writeZip(const fs::path& file, const std::vector<HandMember>& members) {
    int code = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const HandMember& m : members) {
        zip_int64_t i = 0;
        if (m.name.back() == '/') {
            i = zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* s = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
            i = zip_file_add(z, m.name.c_str(), s, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(i, 0) << m.name;
        if (m.mode != 0)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(m.mode) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);  // the buffers are read here
}

// An xorshift generator with a fixed seed, so every run gives the same bytes. The seed must not be
// 0, which the shifts would never leave. The result hardly deflates, so such a member can break a
// size bound without also breaking the expansion limit.
std::string randomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// A ZIP64 archive of one deflated member "hola" whose directory says it expands to
// `declared` bytes, written byte by byte.
void writeLyingZip64(const fs::path& file, const std::string& name, std::uint64_t declared) {
    std::string z;
    // ZIP numbers are little-endian; u32 and u64 are built from this one, low half first.
    auto u16 = [&](unsigned v) {
        z += static_cast<char>(v & 0xff);
        z += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    auto u64 = [&](std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    };
    static const char kDatos[] = {'\xcb', '\xc8', '\xcf', '\x49', '\x04', '\x00'};  // "hola"
    const std::uint32_t crc = 0x6fa0f988;
    // The ZIP64 extra field: its id, the length of its data (16), then the expanded and the stored
    // size as 64-bit numbers. With its 4-byte head it takes 20 bytes, the extra length given in
    // both headers.
    auto extra = [&] {
        u16(0x0001);
        u16(16);
        u64(declared);
        u64(sizeof kDatos);
    };
    u32(0x04034b50);  // local header
    u16(45);
    u16(0);
    u16(8);
    u16(0);
    u16(0x21);
    u32(crc);
    // All ones in the 32-bit size fields send the reader to the ZIP64 extra field for the real
    // values.
    u32(0xffffffff);
    u32(0xffffffff);
    u16(static_cast<unsigned>(name.size()));
    u16(20);
    z += name;
    extra();
    z.append(kDatos, sizeof kDatos);
    // The offset of the central directory, taken once the member is complete; the end record gives
    // it to the reader.
    const auto directory = static_cast<std::uint32_t>(z.size());
    u32(0x02014b50);  // central directory
    // The high byte 3 marks the entry as made on Unix, so the mode written further down counts as
    // one.
    u16((3 << 8) | 45);
    u16(45);
    u16(0);
    u16(8);
    u16(0);
    u16(0x21);
    u32(crc);
    u32(0xffffffff);
    u32(0xffffffff);
    u16(static_cast<unsigned>(name.size()));
    u16(20);
    u16(0);
    u16(0);
    u16(0);
    u32(static_cast<std::uint32_t>(S_IFREG | 0644) << 16);
    u32(0);
    z += name;
    extra();
    // Measured before the end record is added, which is not part of the directory.
    const auto directorySize = static_cast<std::uint32_t>(z.size()) - directory;
    // The ordinary end record is enough: the count, size and offset all fit its fields, and only
    // the member's sizes need ZIP64.
    u32(0x06054b50);  // end of the central directory
    u16(0);
    u16(0);
    u16(1);
    u16(1);
    u32(directorySize);
    u32(directory);
    u16(0);
    sa::test::writeFile(file, z);
}

// A member that expands a thousandfold (8 MiB of zeros deflate to 8 KiB), or more
// than any store's file, is refused before a byte is written or held in memory.
TEST_F(Backups, AMemberThatExpandsPastItsBoundRefusesTheArchiveWithNothingWritten) {
    // 8 MiB is below both size bounds, so only the expansion limit can refuse it: 8388608 bytes
    // from about 8192 is about 1024 times, against the 200 allowed.
    const std::string ceros(8 << 20, '\0');
    const struct {
        const char* nombre;
        // The second case is the reverse of the first: random bytes do not deflate, so 16 MiB and
        // one byte break only the registry copy's size bound. The third puts a harmless member
        // before the one that expands too far.
        std::vector<HandMember> miembros;
        // IdentificaRespaldo extracts nothing but the registry copy, so the case with an ordinary
        // file is not tried on it.
        bool identifica;  // the registry copy is the member past its bound
    } casos[] = {
        {"registry copy a thousandfold", {{"Tiendas.DAT", ceros}}, true},
        {"registry copy over 16 MiB", {{"Tiendas.DAT", randomBytes((16 << 20) + 1)}}, true},
        {"a file a thousandfold",
         {{"ok.txt", "contenido"}, {"Imagenes/relleno.gif", ceros}},
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path zip = dir / "bomba.zip";
        writeZip(zip, c.miembros);
        const auto antes = sa::test::listTree(dir.path());
        for (const fs::path& destino : {tienda2, dir / "Tiendas/Tienda9"}) {
            try {
                // The work folder is passed so that the registry copy is among the members to be
                // written.
                ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(destino), q(trabajo)}, never());
                ADD_FAILURE() << "extracted";
            } catch (const BackupError& e) {
                EXPECT_EQ(e.failure(), BackupFailure::Invalid);
                EXPECT_EQ(e.text(), QStringLiteral("Error al cargar el respaldo."));
            }
            EXPECT_EQ(sa::test::listTree(dir.path()), antes);
        }
        if (c.identifica) {
            try {
                IdentificaRespaldo(q(zip), q(trabajo), never());
                ADD_FAILURE() << "identified";
            } catch (const BackupError& e) {
                EXPECT_EQ(e.failure(), BackupFailure::Invalid);
            }
            // Not even a partly written copy may remain.
            EXPECT_FALSE(fs::exists(trabajo / "tiendas.dat"));
        }
        fs::remove(zip);
    }
}

// A directory may claim any size: the file system must have room for it before
// anything is written, and no member is read past the size it claims.
TEST_F(Backups, AnArchiveLargerThanTheFreeSpaceOrItsClaimsIsRefusedWithNothingWritten) {
    const fs::path zip = dir / "enorme.zip";
    // 1 << 50 bytes is 1 PiB, more than the test's file system is expected to have free.
    writeLyingZip64(zip, "enorme.bin", std::uint64_t(1) << 50);
    const auto antes = sa::test::listTree(dir.path());
    try {
        ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(tienda2), q(trabajo)}, never());
        ADD_FAILURE() << "extracted";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.failure(), BackupFailure::Failed);
        EXPECT_EQ(e.text(), QStringLiteral("La restauración no pudo completarse."));
        // The word "needed" comes from requireFreeSpace. The claim is also past the 16 GiB bound
        // of checkExpansion, which would give Invalid, so the test expects the free space to be
        // checked first.
        EXPECT_TRUE(e.detail().find("needed") != std::string::npos) << e.detail();
    }
    EXPECT_EQ(sa::test::listTree(dir.path()), antes);

    // "hola" said to be two bytes long gives more than that: refused as it is read.
    writeLyingZip64(zip, "corto.txt", 2);
    const auto antes2 = sa::test::listTree(dir.path());
    try {
        ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(tienda2), q(trabajo)}, never());
        ADD_FAILURE() << "extracted";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.failure(), BackupFailure::Invalid);
    }
    // By then the restore has begun to write, so this also checks that its temporary folder is
    // removed.
    EXPECT_EQ(sa::test::listTree(dir.path()), antes2);
}

// A database whose erased pages are zeros deflates far more than other files: it is
// no reason to refuse a real backup.
TEST_F(Backups, ABackupOfADatabaseWithErasedPagesRestores) {
    {
        Database db(*sesion, q(tienda1));
        Table t(db, QStringLiteral("PRUEBA"));
        t.open();
        // Forty more rows, 100 to 139, which make 90 with the fixture's 50.
        for (int i = 100; i < 140; ++i) {
            t.append();
            t.setValue(QStringLiteral("CLAVE"), i);
            t.setValue(QStringLiteral("TEXTO"), QString(40, QLatin1Char('x')));
            t.post();
        }
        Query(db, QStringLiteral("CREATE TABLE RELLENO (B BLOB)")).exec();
        // The blob is random, so its pages would hardly deflate if they kept their content.
        // Dropping the table frees them, and the ratio checked below is reached only because they
        // have been turned to zeros.
        Query(db, QStringLiteral("INSERT INTO RELLENO VALUES (randomblob(8000000))")).exec();
        Query(db, QStringLiteral("DROP TABLE RELLENO")).exec();
    }
    const QString archivo = respalda();
    zip_uint64_t tamano = 0;
    // Starts at 1 so that the division below is defined in any case.
    zip_uint64_t comprimido = 1;
    {
        int code = 0;
        zip_t* z = zip_open(archivo.toStdString().c_str(), ZIP_RDONLY, &code);
        ASSERT_NE(z, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(z, "tablas.sqlite", 0, &st), 0);
        tamano = st.size;
        comprimido = st.comp_size;
        zip_discard(z);
    }
    // Makes sure the archive really is past kMaxExpansion. Otherwise the restore would succeed
    // without using the exception for databases.
    EXPECT_GT(tamano / comprimido, 200u) << tamano << " / " << comprimido;
    ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(tienda2), q(trabajo)}, never());
    EXPECT_EQ(rowsOf(*sesion, tienda2, QStringLiteral("PRUEBA")).size(), 90);
}

// Whatever permission bits the archive gives, the files come out as the program
// makes its own (the umask decides), the databases also writable by the group.
TEST_F(Backups, RestoredFilesGetTheInstallationsModesNeverTheArchives) {
    const fs::path zip = dir / "modos.zip";
    {
        fs::copy_file(fs::path(respalda().toStdString()), zip);
        int code = 0;
        zip_t* z = zip_open(zip.c_str(), 0, &code);
        ASSERT_NE(z, nullptr);
        // Gives the stored members every permission bit along with set-user-ID and set-group-ID,
        // none of which may appear on the restored files.
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | 06777) << 16);
        static const char kTexto[] = "#!/bin/sh\n";
        zip_source_t* s = zip_source_buffer(z, kTexto, sizeof kTexto - 1, 0);
        const zip_int64_t guion = zip_file_add(z, "Plantillas/guion.sh", s, ZIP_FL_ENC_RAW);
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(guion), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0777) << 16);
        // An empty folder of its own, so that the mode of an explicit folder entry is covered
        // besides folders made for a file's path.
        const zip_int64_t carpeta = zip_dir_add(z, "Abierta/", ZIP_FL_ENC_RAW);
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(carpeta), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFDIR | 0777) << 16);
        ASSERT_EQ(zip_close(z), 0);
    }
    // The expected modes follow from the umask. With 022, files get 0666 less 022 = 0644,
    // databases add the group's write bit for 0664, and folders get 0777 less 022 = 0755. With 027
    // the same steps give 0640, 0660 and 0750.
    const struct {
        mode_t umask;
        unsigned archivo, base, carpeta;
    } casos[] = {{022, 0644, 0664, 0755}, {027, 0640, 0660, 0750}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.umask);
        // The umask belongs to the whole process, so it is changed only around the restore.
        const mode_t antes = ::umask(c.umask);
        const fs::path destino = dir / ("Tiendas/Tienda" + std::to_string(10 + n++));
        ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(destino), q(trabajo)}, never());
        ::umask(antes);
        int vistos = 0;
        for (const auto& e : fs::recursive_directory_iterator(destino)) {
            struct stat st {};
            // lstat does not follow links, so a link would be judged by its own mode and not by
            // its target's.
            ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
            // 07777 keeps the set-ID and sticky bits in the comparison; 0777 would hide them.
            const unsigned modo = st.st_mode & 07777;
            const std::string nombre = e.path().filename().string();
            if (S_ISDIR(st.st_mode))
                EXPECT_EQ(modo, c.carpeta) << e.path();
            else if (nombre == "tablas.sqlite")
                EXPECT_EQ(modo, c.base) << e.path();
            else
                EXPECT_EQ(modo, c.archivo) << e.path();
            ++vistos;
        }
        // Keeps the loop from passing on an almost empty tree.
        EXPECT_GE(vistos, 7);
        // The iterator does not visit the folder it starts from, so the target's own mode is
        // checked apart.
        struct stat st {};
        ASSERT_EQ(::stat(destino.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.carpeta);
    }
}

// A member name without the language flag is code page 437 (0xA4 is "ñ", 0x82 "é"),
// one with it UTF-8; both come out under their letters.
TEST_F(Backups, MemberNamesAreCodePage437UnlessMarkedUtf8) {
    const fs::path zip = dir / "cp437.zip";
    fs::copy_file(fs::path(respalda().toStdString()), zip);
    {
        int code = 0;
        zip_t* z = zip_open(zip.c_str(), 0, &code);
        ASSERT_NE(z, nullptr);
        static const char kTexto[] = "plantilla";
        // The flag passed to libzip decides how the name is marked: raw bytes carry no language
        // flag and are read as code page 437, while ZIP_FL_ENC_UTF_8 sets it. The literal
        // "se\xC3\xB1" is split before "al.txt" because the "a" would otherwise be read as another
        // hex digit.
        const struct {
            const char* nombre;
            zip_flags_t codigo;
        } miembros[] = {{"Plantillas/Ni\xA4o \x82.txt", ZIP_FL_ENC_RAW},
                        {"Plantillas/se\xC3\xB1" "al.txt", ZIP_FL_ENC_UTF_8}};
        for (const auto& m : miembros) {
            zip_source_t* s = zip_source_buffer(z, kTexto, sizeof kTexto - 1, 0);
            ASSERT_GE(zip_file_add(z, m.nombre, s, m.codigo), 0) << m.nombre;
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    const fs::path destino = dir / "Tiendas/Tienda12";
    ExtraeRespaldo(*sesion, RestoreRequest{q(zip), q(destino), q(trabajo)}, never());
    std::set<std::string> plantillas;
    for (const auto& e : fs::directory_iterator(destino / "Plantillas")) {
        const std::string nombre = e.path().filename().string();
        // Collects only names with a byte outside ASCII, the ones whose decoding is in question.
        if (std::any_of(nombre.begin(), nombre.end(), [](char c) { return c & 0x80; }))
            plantillas.insert(nombre);
    }
    EXPECT_EQ(plantillas, (std::set<std::string>{"Ni\xC3\xB1o \xC3\xA9.txt", "se\xC3\xB1" "al.txt"}));
}

TEST_F(Backups, RestoreWithoutAbsoluteTargetFolderIsRefusedWithNothingWritten) {
    const QString zip = respalda();
    // A relative folder would be taken from the working folder: the sandbox here.
    fs::current_path(dir.path());
    const auto antes = sa::test::listTree(dir.path());
    // Empty, blank, relative, and a drive path, which is not absolute on this platform.
    for (const QString& destino : {QString(), QStringLiteral("  "), QStringLiteral("Tienda1"),
                                   QStringLiteral("C:\\Tiendas\\Tienda1")}) {
        SCOPED_TRACE(destino.toStdString());
        try {
            ExtraeRespaldo(*sesion, RestoreRequest{zip, destino, q(trabajo)}, never());
            ADD_FAILURE() << "extracted";
        } catch (const BackupError& e) {
            // Failed and not Invalid: the archive is good, and it is the request that is refused.
            EXPECT_EQ(e.failure(), BackupFailure::Failed);
            EXPECT_EQ(e.text(), QStringLiteral("La restauración no pudo completarse."));
        }
        EXPECT_EQ(sa::test::listTree(dir.path()), antes);
    }
}

TEST_F(Backups, BackupWithoutRegistryCopyIsNotValidForReinstall) {
    const fs::path zip = dir / "sin.zip";
    // The helper is used here with a harmless name: the archive is well formed and its names pass,
    // so only the missing Tiendas.DAT can be the reason for the refusal.
    writeUnsafeZip(zip, {"otro.txt", false});
    try {
        IdentificaRespaldo(q(zip), q(trabajo), never());
        ADD_FAILURE();
    } catch (const BackupError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("El respaldo no es válido."));
    }
}

TEST_F(Backups, EncryptedBackupUsesAesAndAWrongPasswordIsAskedAgain) {
    const QString archivo = respalda(QStringLiteral("clave1"));
    // Needs no password: ZIP encrypts the content of the members but leaves the directory
    // readable.
    EXPECT_TRUE(InspectBackup(archivo).encrypted);
    {
        int code = 0;
        zip_t* z = zip_open(archivo.toStdString().c_str(), ZIP_RDONLY, &code);
        ASSERT_NE(z, nullptr);
        // Encryption is set for each member on its own, so every one is checked.
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
            EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256) << st.name;
        }
        zip_discard(z);
    }
    QList<int> intentos;
    const PasswordSource usuario = [&](int intento) -> std::optional<QString> {
        intentos << intento;
        return intento == 0 ? QStringLiteral("mala") : QStringLiteral("clave1");
    };
    RestoreReport hecho;
    try {
        hecho = ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(tienda2), q(trabajo)}, usuario);
    } catch (const BackupError& e) {
        FAIL() << e.what() << " " << e.detail();
    }
    // Exactly two requests: the wrong answer led to a second one, and the password accepted then
    // served all the members without being asked for again.
    EXPECT_EQ(intentos, QList<int>({0, 1}));
    EXPECT_EQ(rowsOf(*sesion, tienda2, QStringLiteral("PRUEBA")).size(), 50);
    EXPECT_FALSE(hecho.registryCopy.isEmpty());
}

TEST_F(Backups, WrongPasswordsOrNoneLeaveTheStoreAsItWas) {
    const QString archivo = respalda(QStringLiteral("clave1"));
    const auto antes = sa::test::listTree(tienda2);
    struct Caso {
        PasswordSource fuente;
        BackupFailure falla;
        const char* texto;
    };
    // The first source gives the same wrong answer every time, so it is refused once
    // kPasswordAttempts requests are used up. The second cancels at the first request.
    const Caso casos[] = {
        {[](int) -> std::optional<QString> { return QStringLiteral("mala"); },
         BackupFailure::WrongPassword, "Contraseña incorrecto."},
        {never(), BackupFailure::NoPassword,
         "Es necesario introducir la contraseña para extraer el respaldo."},
    };
    for (const Caso& caso : casos) {
        try {
            ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(tienda2), q(trabajo)}, caso.fuente);
            ADD_FAILURE();
        } catch (const BackupError& e) {
            EXPECT_EQ(e.failure(), caso.falla);
            EXPECT_EQ(e.text(), QString::fromUtf8(caso.texto));
        }
        EXPECT_EQ(sa::test::listTree(tienda2), antes);
        // Reading only the registry copy must fail in the same way, since that member is encrypted
        // too.
        EXPECT_THROW(IdentificaRespaldo(archivo, q(trabajo), caso.fuente), BackupError);
    }
}

TEST_F(Backups, CancelledBackupLeavesTheEarlierArchive) {
    sa::test::writeFile(dir / "respaldo.zip", "earlier");
    int llamadas = 0;
    try {
        // The callback answers true twice and false on the third call, so the stop comes when the
        // work is already under way.
        respalda(QString(), [&](const QString&, int) { return ++llamadas < 3; });
        ADD_FAILURE();
    } catch (const BackupError& e) {
        EXPECT_EQ(e.failure(), BackupFailure::Cancelled);
    }
    EXPECT_EQ(sa::test::readFile(dir / "respaldo.zip"), "earlier");
    // Both sides must agree: any name that begins with "respaldo.zip" has to be exactly that name.
    // A temporary archive left behind with a suffix makes the first side true and the second
    // false.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind("respaldo.zip", 0) == 0,
                  e.path().filename() == "respaldo.zip")
            << e.path();
}

TEST_F(Backups, RestoreRefusedWhileTheStoreIsInUse) {
    const QString archivo = respalda();
    Session otra(QStringLiteral("otra"));
    // The marker belongs to another session and lasts until the end of the test, like a station
    // that has the store open.
    InUseMarker marca(otra, q(tienda2));
    try {
        ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(tienda2), q(trabajo)}, never());
        ADD_FAILURE();
    } catch (const BackupError& e) {
        EXPECT_EQ(e.failure(), BackupFailure::InUse);
        EXPECT_EQ(e.text(), QStringLiteral("La tienda está en uso."));
    }
    // PRUEBA would have come with the backup, so its absence shows that store 2 was not replaced.
    EXPECT_FALSE(Database(*sesion, q(tienda2)).tableExists(QStringLiteral("PRUEBA")));
}

// A restore killed at each point it reports progress leaves the old store whole, and
// the next restore goes through.
TEST_F(Backups, RestoreKilledHalfWayLeavesTheOldStore) {
    const QString archivo = respalda();
    const auto antes = sa::test::listTree(tienda2);
    int puntos = 0;
    {
        // The counting run has a folder of its own, so store 2 is still in its original state when
        // the first child starts.
        TempDir cuenta{"cuenta"};
        ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(cuenta / "x"), QString()}, never(),
                       [&](const QString&, int) { return ++puntos, true; });
    }
    ASSERT_GE(puntos, 4);
    for (int matarEn = 1; matarEn <= puntos; ++matarEn) {
        SCOPED_TRACE(matarEn);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int n = 0;
            try {
                // The child opens its own session, because SQLite connections must not be carried
                // across a fork.
                Session s(QStringLiteral("hijo"));
                ExtraeRespaldo(s, RestoreRequest{archivo, q(tienda2), q(trabajo)}, never(),
                               [&](const QString&, int) {
                                   // SIGKILL cannot be caught and runs no destructors, so the
                                   // child has no chance to tidy up, as in a power cut or a forced
                                   // end.
                                   if (++n == matarEn)
                                       ::kill(::getpid(), SIGKILL);
                                   return true;
                               });
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that is never killed leaves through _exit(0) and fails here, which proves that
        // each point was reached. _exit also keeps the child from running the parent's remaining
        // tests and destructors.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(sa::test::listTree(tienda2), antes);
    }
    // Runs among whatever the killed children left behind, which must not block it.
    ExtraeRespaldo(*sesion, RestoreRequest{archivo, q(tienda2), q(trabajo)}, never());
    EXPECT_EQ(rowsOf(*sesion, tienda2, QStringLiteral("PRUEBA")).size(), 50);
    // No temporary sibling may remain beside the stores, including those of the killed children.
    for (const auto& e : fs::directory_iterator(registro))
        EXPECT_EQ(e.path().filename().string().find(".restaurando"), std::string::npos);
}

TEST_F(Backups, RegisteredStoreFolderIsReadAsTheMainWindowOpensIt) {
    // A row written by an earlier version: backslashes and trailing blanks.
    QString guardada = q(tienda2);
    // On this platform a backslash is an ordinary character in a path, so the text reaches
    // DIR_LOCAL unchanged, with three blanks added.
    guardada.replace(u'/', u'\\');
    registra(7, QStringLiteral("Septima"), fs::path(guardada.toStdString() + "   "));
    const RegisteredStore r = FindRegisteredStore(*bdRegistro, 7);
    ASSERT_TRUE(r.exists);
    EXPECT_EQ(r.folder, q(tienda2));
}

TEST_F(Backups, FreeNumberSkipsTakenFoldersAndRegisteredStores) {
    fs::create_directories(registro / "Tienda4");
    // Store 5 is registered with a folder of another name, so there is no Tienda5 and only its
    // registry row can rule the number out.
    registra(5, QStringLiteral("Quinta"), registro / "otra");
    SetNextStoreNumber(*bdRegistro, 4);
    EXPECT_EQ(NextStoreNumber(*bdRegistro), 4);
    const NewStore n = FreeStoreNumber(*bdRegistro, q(registro), 4);
    // From 4 upwards, 4 falls to its folder and 5 to its row, which leaves 6. The flag speaks only
    // of the first candidate, whose folder Tienda4 exists.
    EXPECT_EQ(n.key, 6);
    EXPECT_TRUE(n.firstFolderTaken);
    EXPECT_TRUE(fs::is_directory(registro / "Tienda6"));
    // The first candidate is free this time, so the number comes back as given and the flag stays
    // false.
    const NewStore m = FreeStoreNumber(*bdRegistro, q(registro), 7);
    EXPECT_EQ(m.key, 7);
    EXPECT_FALSE(m.firstFolderTaken);
}

}  // namespace

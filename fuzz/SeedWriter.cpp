// fuzz_seeds FOLDER: writes the seeds of the binary formats into FOLDER/<fuzz target>,
// made with the system's own writers, so that each fuzzer starts from files its parser
// reads whole: a PE image with a version block, ERP index and record files, a model
// package, tables of the earlier version, backups (one encrypted), a transmission
// package, a report definition, and files of the ERP fixture's company with their
// dictionary entries. The text formats' seeds are kept by hand beside
// them. Run it again when a format changes.
#include "erpfiles/ZubHost.h"
#include "erpfiles/ZubIdx.h"
#include "erpfixture/ErpFixture.h"
#include "modelo/Paquete.h"
#include "oldfixture/ParadoxWriter.h"
#include "pewriter/PeWriter.h"
#include "reportes/ReportDefinition.h"
#include "tabledb/TableDb.h"
#include "webstore/WebStore.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Hands paths to the Qt-based writers; fromStdString reads the bytes as UTF-8.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Returns the whole file unchanged, since binary mode leaves line ends alone. A file that cannot
// be opened gives an empty string and no exception, which is why erpData tests its result for
// emptiness.
std::string lee(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the missing parent folders, so callers simply name corpus, fuzz target and seed. An
// existing seed of the same name is replaced, never appended to, which makes repeated runs
// harmless.
void escribe(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the number in the machine's own byte order, so the result is low byte first on a
// little-endian machine: 2048 becomes 00 08 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

void pe(const fs::path& corpus) {
    sa::pewriter::PeWriter w;
    sa::pe::VersionInfo version;
    sa::pe::FixedFileInfo fijo;
    fijo.fileVersion = sa::pe::VersionNumber::parse("3.6.2.17");
    fijo.productVersion = fijo.fileVersion;
    version.fixed = fijo;
    version.stringTables = {{std::string(sa::pe::VersionInfo::kDefaultBlock),
                             {{"FileVersion", "3.6.2.17"}, {"ProductName", "Varo"}}}};
    version.translations = {{0x080A, 1252}};
    w.setVersion(version);
    // The length is given because the text ends in two NULs: 8 letters and 2 NULs make 10. Built
    // from the literal alone, the string would stop at the first NUL and lose both.
    w.add(10, "DESCARCH", std::string("CLIENTES\0\0", 10));
    w.add(6, 1, std::string(32, '\0'));
    escribe(corpus / "pe" / "version.exe", w.build());
}

void erpIndex(const fs::path& corpus, const fs::path& trabajo) {
    // One index with no keys, one with a few and one with many more, each in its own work file.
    for (int llaves : {0, 3, 60}) {
        const fs::path file = trabajo / ("IDX" + std::to_string(llaves) + ".X01");
        {
            // The inner block destroys the index object before the file is read back below. The
            // width of 10 must agree with the keys made in the loop.
            ZubIdx index(file.c_str(), 10);
            index.Crea(ZUB_MODE_SHARED_RW);
            for (int n = 1; n <= llaves; ++n) {
                char key[16];
                // K and nine padded digits fill the key width of 10 exactly, and the buffer of 16
                // leaves room for the NUL. The padding also makes text order follow number order:
                // K000000009 comes before K000000010.
                std::snprintf(key, sizeof key, "K%09d", n);
                index.Alta(key, static_cast<unsigned>(100 + n));
            }
        }
        // One byte with the value 9 goes in front of the index, so an offset in the seed is one
        // higher than in the index file itself.
        escribe(corpus / "erp_index" / ("llaves" + std::to_string(llaves)),
                std::string(1, '\x09') + lee(file));
    }
}

// The data files of the fixture company, each with its dictionary entry (naming the
// harness's layout resource, 100) and its field layout, as fuzz_erp_data takes them:
// int16 length and the entry, int16 length and the layout, then the file.
void erpData(const fs::path& corpus, const fs::path& trabajo) {
    const fs::path programa = trabajo / "erp";
    const fs::path datos = trabajo / "erp" / "datos";
    sa::erpfixture::build({programa, datos, 1});
    // Puts the length in front, low byte first: 300 bytes give 2C 01. Only the low 16 bits are
    // kept, so entries and layouts have to stay within an int16. The braces build a string of two
    // characters; parentheses would read the pair as a count and a fill character.
    const auto conLongitud = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() & 0xFF),
                           static_cast<char>((bytes.size() >> 8) & 0xFF)} +
               bytes;
    };
    for (short numero : {sa::erpfixture::kClientes, sa::erpfixture::kProductos,
                         sa::erpfixture::kVendedores, sa::erpfixture::kMonedas}) {
        // The table's constant doubles as its position in the fixture's dictionary, so both have
        // to keep the same order. The entry is a copy, free to be changed below.
        sa::erpfixture::DictionaryEntry entrada =
            sa::erpfixture::fixtureDictionary()[static_cast<std::size_t>(numero)];
        // The layout is found through the entry's first resource number, so this search must come
        // before that number is overwritten with 100. If no layout has that number, the text stays
        // empty.
        std::string campos;
        for (const auto& l : sa::erpfixture::fixtureLayouts())
            if (l.id == entrada.resources[0])
                campos = sa::erpfixture::encodeFieldLayout(l.layout);
        entrada.resources = {100, 0, 0, 0, 0};
        // The dictionary resource of this one entry, without its int16 count.
        const std::string diccionario = sa::erpfixture::encodeDictionary({entrada}).substr(2);
        std::string archivo;
        // The folder is searched instead of building the file name, because the extension is known
        // only by its first letter and the case on disk may vary.
        for (const auto& f : fs::directory_iterator(datos)) {
            std::string nombre = f.path().filename().string();
            for (char& c : nombre)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Looking backwards from position 0 can match only at the start, so this is a prefix
            // test: NAME.DAT fits the entry NAME, while NAME2.DAT does not, because the dot is
            // part of the prefix.
            if (nombre.rfind(entrada.name + ".D", 0) == 0)
                archivo = lee(f.path());
        }
        // Stops the run through the handler in main, since a seed without its data would start the
        // fuzzer from nothing useful. A file of zero bytes counts as absent too.
        if (archivo.empty())
            throw std::runtime_error("the fixture company has no data file " + entrada.name);
        escribe(corpus / "erp_data" / entrada.name,
                conLongitud(diccionario) + conLongitud(campos) + archivo);
    }
    // A text file under a made-up entry without a layout.
    sa::erpfixture::DictionaryEntry texto;
    texto.name = "NOTAS";
    texto.length = 255;
    texto.kind = 1;
    // The text ends in the byte 1A, the end-of-file mark of DOS text files.
    escribe(corpus / "erp_data" / "texto",
            conLongitud(sa::erpfixture::encodeDictionary({texto}).substr(2)) + conLongitud("") +
                "primera linea\r\nsegunda linea\r\n\x1a");
}

// Assembles the package in memory as header, file contents and directory, in that order, and puts
// the checksum in last, once all other bytes are settled.
void modelo(const fs::path& corpus, const fs::path& trabajo) {
    sa::tabledb::Session session(QStringLiteral("Semillas"));
    const fs::path carpeta = trabajo / "modelo";
    fs::create_directories(carpeta);
    {
        // The table has to be exported while the database is open; the block then closes it, and
        // only the exported file is used afterwards.
        sa::tabledb::Database db(session, q(carpeta), sa::tabledb::Database::Mode::OpenOrCreate);
        sa::tabledb::TableDef def;
        def.name = QStringLiteral("CONSECUTIVOS");
        def.fields = {{QStringLiteral("CAMPO"), sa::tabledb::FieldType::String, 20},
                      {QStringLiteral("VALOR"), sa::tabledb::FieldType::Integer, 0}};
        db.createTable(def);
        sa::tabledb::Query(db, QStringLiteral("INSERT INTO CONSECUTIVOS VALUES ('CVE_ZONA', 1)"))
            .exec();
        db.exportTable(def.name, q(trabajo / "CONSECUTIVOS.DAT"));
    }
    const std::vector<std::pair<QString, std::string>> entradas = {
        {QStringLiteral("Leeme.txt"), "Archivos de la tienda modelo\r\n"},
        {QStringLiteral("CONSECUTIVOS.DAT"), lee(trabajo / "CONSECUTIVOS.DAT")},
    };
    QByteArray archivos;
    sa::modelo::TPaqDirectorio directorio;
    // Each position is the header size plus what has been appended so far, so the entry must be
    // added before its bytes are. The first text has 30 bytes: it starts at kTamEncabezado, and
    // the second file at kTamEncabezado + 30.
    for (const auto& [nombre, bytes] : entradas) {
        directorio.Agrega(sa::modelo::TPaqArchivo::Nuevo(
            nombre, static_cast<std::uint32_t>(sa::modelo::kTamEncabezado + archivos.size()),
            static_cast<std::uint32_t>(bytes.size())));
        archivos.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    sa::modelo::TPaqEncabezado encabezado =
        sa::modelo::TPaqEncabezado::Nuevo(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    // Must follow the loop: only then does the size of the contents give the place where the
    // directory starts.
    encabezado.posicionDirectorio =
        static_cast<std::uint32_t>(sa::modelo::kTamEncabezado + archivos.size());
    encabezado.cuenta = static_cast<std::uint32_t>(entradas.size());
    QByteArray paquete = encabezado.Escribe() + archivos + directorio.Escribe();
    // Taken while the checksum field still holds what Escribe wrote there. Any later change to the
    // package outside that field would make the stored value wrong.
    const std::uint32_t crc = sa::modelo::CrcDelPaquete(paquete);
    // Stores the checksum low byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        paquete[sa::modelo::kPosicionCrc + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    escribe(corpus / "modelo" / "TModelo.pqt", paquete.toStdString());
}

// All these seeds come from the one table description `t`. The helper below captures it by
// reference, so each call writes the rows that `t` holds at that moment, and the order of row
// changes and calls matters.
void paradox(const fs::path& corpus, const fs::path& trabajo) {
    sa::oldfixture::TablaParadox t;
    t.nombre = QStringLiteral("CLIENTES");
    t.campos = {{"CLAVE", sa::oldfixture::TipoParadox::Alpha, 10},
                {"ALTA", sa::oldfixture::TipoParadox::Date, 0},
                {"SALDO", sa::oldfixture::TipoParadox::Currency, 0},
                {"NOTAS", sa::oldfixture::TipoParadox::Memo, 11}};
    t.camposLlave = 1;
    // The two rows differ on purpose in what the parser meets: a date and a missing one, a
    // positive and a negative amount, a memo of 5 characters and one of 300.
    t.filas = {{QStringLiteral("C001"), QDate(2001, 5, 3), 12.5, QStringLiteral("corta")},
               {QStringLiteral("C002"), QVariant(), -3.0, QString(300, QLatin1Char('m'))}};
    // `cambia`, when given, changes the table file's bytes as a damaged file has them.
    const auto semilla = [&](const std::string& nombre,
                             const std::function<void(std::string&)>& cambia = {}) {
        // Each seed gets its own folder, so a memo file left by one table cannot be picked up for
        // another.
        const fs::path carpeta = trabajo / "paradox" / nombre;
        fs::create_directories(carpeta);
        sa::oldfixture::EscribeTablaParadox(q(carpeta), t);
        std::string db = lee(carpeta / "CLIENTES.DB");
        if (cambia)
            cambia(db);
        // The memo file is looked for in both spellings. Without one this stays empty, and the
        // seed ends with the table's bytes.
        std::string mb;
        for (const char* archivo : {"CLIENTES.MB", "clientes.mb"})
            if (fs::exists(carpeta / archivo))
                mb = lee(carpeta / archivo);
        // The size in front tells where the table ends and the memo file begins. It is taken after
        // `cambia` has run, so it fits the changed bytes.
        escribe(corpus / "paradox" / nombre, le32(static_cast<std::uint32_t>(db.size())) + db + mb);
    };
    semilla("clientes");
    // The header counts no rows, yet the first block is still there (its next block at
    // offset 0 of the block, its last record at 4): the chain is walked all the same.
    // Once, an empty table whose block led to itself was walked without end.
    const auto bloque = [](const std::string& db) {
        // The header's bytes 2 and 3, low byte first, give the offset of the first block: 00 08
        // means 2048. The casts to unsigned keep a byte of 0x80 or more from turning negative and
        // spoiling the sum.
        return static_cast<std::size_t>(static_cast<unsigned char>(db[2]) |
                                        (static_cast<unsigned char>(db[3]) << 8));
    };
    // Bytes 6 to 9 hold the row count. The explicit length of 4 is needed because a literal of
    // NULs alone would make an empty string, and replace would then shorten the file.
    semilla("vacia-con-bloque",
            [&](std::string& db) { db.replace(6, 4, std::string("\0\0\0\0", 4)); });
    semilla("vacia-en-bucle", [&](std::string& db) {
        db.replace(6, 4, std::string("\0\0\0\0", 4));
        // Block number 1 is this very block, so the chain leads back to itself. The next line
        // stores F4 FF, which is 0xFFF4, or -12 as a signed 16-bit number.
        db.replace(bloque(db), 2, std::string("\x01\x00", 2));
        db.replace(bloque(db) + 4, 2, std::string("\xF4\xFF", 2));
    });
    // An empty table (the chain of its blocks is walked all the same) and one larger
    // than 64 KiB.
    const auto filas = t.filas;
    t.filas.clear();
    semilla("vacia");
    // Keys run from C0000 to C2499. Padding to four digits keeps them unique and in ascending text
    // order, with C0009 before C0010. The memo is left null in these rows.
    for (int i = 0; i < 2500; ++i)
        t.filas.append(QVariantList{QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                                    QDate(2001, 1, 1).addDays(i), i * 0.5, QVariant()});
    semilla("grande");
    t.filas = filas;
}

// Makes the store's files once, then packs them into three archives that differ in password and
// members.
void respaldo(const fs::path& corpus, const fs::path& trabajo) {
    sa::tabledb::Session session(QStringLiteral("SemillasRespaldo"));
    const fs::path tienda = trabajo / "tienda";
    fs::create_directories(tienda);
    {
        sa::tabledb::Database db(session, q(tienda), sa::tabledb::Database::Mode::OpenOrCreate);
        sa::tabledb::TableDef def;
        def.name = QStringLiteral("TIENDAS");
        def.fields = {{QStringLiteral("CVE_TIENDA"), sa::tabledb::FieldType::Integer, 0},
                      {QStringLiteral("NOMBRE_TIENDA"), sa::tabledb::FieldType::String, 40},
                      {QStringLiteral("TRADUCIDO"), sa::tabledb::FieldType::String, 1}};
        db.createTable(def);
        sa::tabledb::Query(db, QStringLiteral("INSERT INTO TIENDAS VALUES (1, 'Primera', '1')"))
            .exec();
        db.exportTable(def.name, q(trabajo / "Tiendas.DAT"));
        // Taken after the insert, so the snapshot holds the same row as the exported table.
        db.snapshotTo(q(trabajo / "tablas.sqlite"));
    }
    const std::string registro = lee(trabajo / "Tiendas.DAT");
    const std::string base = lee(trabajo / "tablas.sqlite");
    const std::string logo = "GIF89a" + std::string(40, '\x01');
    const std::string plantilla = "<html><body>[CONTENIDO]</body></html>";
    const std::string fuera = "dd";
    using Miembros = std::vector<std::pair<const char*, const std::string*>>;
    // The members point at the strings above and do not copy them, so those strings must stay
    // alive and unchanged until the last archive is closed.
    const Miembros tienda1 = {{"Tiendas.DAT", &registro},
                              {"tablas.sqlite", &base},
                              {"Imagenes/logo.gif", &logo},
                              {"Plantillas/Body.html", &plantilla}};
    // The archive found by hand that climbs six folders out of the target.
    Miembros escapa = tienda1;
    escapa.push_back({"../../../../../../dd.txt", &fuera});
    const struct {
        const char* archivo;
        const char* contrasena;
        const Miembros& miembros;
    } archivos[] = {{"respaldo.zip", "", tienda1},
                    {"cifrado.zip", "clave1", tienda1},
                    {"escapa.zip", "", escapa}};
    for (const auto& a : archivos) {
        const char* contrasena = a.contrasena;
        const fs::path zip = corpus / "respaldo" / a.archivo;
        fs::create_directories(zip.parent_path());
        int code = 0;
        // Truncating matters on a second run: members left from the earlier archive would
        // otherwise clash with the same names added here.
        zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (const auto& [nombre, bytes] : a.miembros) {
            // The final 0 tells libzip not to free the buffer. It does not copy it either: the
            // bytes are read when the archive is closed.
            zip_source_t* s = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
            const zip_int64_t i = zip_file_add(z, nombre, s, ZIP_FL_ENC_UTF_8);
            // Encryption is set for each member by the index that zip_file_add returned. A
            // password of length zero skips this step.
            if (std::strlen(contrasena))
                zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256,
                                        contrasena);
        }
        // The 22 is the length of the text without its NUL, spaces included, and has to change
        // along with the text.
        zip_set_archive_comment(z, "Clave de Tienda = 1 , ", 22);
        // Only here does libzip compress, encrypt and write the archive; the calls above merely
        // record what to do.
        zip_close(z);
    }
}

void transmision(const fs::path& corpus) {
    QString texto;
    sa::webstore::Bloque campos;
    campos.set(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("P1"));
    // The value holds a backslash and a line break, so the seed covers the way encoded() carries
    // such characters inside a row.
    campos.set(QStringLiteral("DESCRIP_CORT"), QStringLiteral("Taza azul\\con\r\nsalto"));
    // The three rows take a different sign each. Only the first carries fields, and the last has
    // no key either.
    sa::webstore::WebStore::anexaRenglon(texto, u"PRODUCTOS", u"P1", u"+", campos.encoded());
    sa::webstore::WebStore::anexaRenglon(texto, u"PRODUCTOS", u"P2", u"-", QString());
    sa::webstore::WebStore::anexaRenglon(texto, u"CATEGORIAS", QString(), u"!", QString());
    texto += QStringLiteral(
        "#marcas\r\n#bitacora=BPRODUCTOS\r\n#k1=P1\r\n#ultimaact=2026-12-17 "
        "09:30:00.000\r\n\r\n");
    escribe(corpus / "transmision" / "paquete.txt", texto.toStdString());
}

void reporte(const fs::path& corpus) {
    sa::storeadmin::ReportDefinition d;
    d.titulo = QStringLiteral("Productos por línea");
    d.consulta = QStringLiteral("SELECT CVE_PRODUCTO, PRECIO, ALTA FROM PRODUCTOS");
    d.columnas = {{QStringLiteral("CVE_PRODUCTO"), QStringLiteral("Clave")},
                  {QStringLiteral("PRECIO"), QStringLiteral("Precio")}};
    // The columns are reached by position, so this must follow the list above; index 1 is PRECIO.
    d.columnas[1].formato = sa::storeadmin::ColumnFormat::Money;
    d.columnas[1].total = sa::storeadmin::TotalKind::Sum;
    d.agrupacion.campo = QStringLiteral("ALTA");
    d.etiquetas = {{QStringLiteral("pie"), sa::storeadmin::Band::PageFooter,
                    QStringLiteral("[PAGINA] de [PAGINAS] [FECHA]")}};
    escribe(corpus / "report" / "agrupado.QR2", d.toJson().toStdString());
    // A query that starts with a NUL: once prepared as no statement at all.
    d.consulta = QChar(u'\0') + d.consulta;
    // The same definition under a second name. The query was changed only after the first seed had
    // been written, so that one keeps the plain text.
    escribe(corpus / "report" / "nul.QR2", d.toJson().toStdString());
}

// Answers 1 to each request without looking at it.
int silencio(ZubHostRequest*, void*) {
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds CORPUS-FOLDER\n";
        return 2;
    }
    // Set before the index and data file writers run, so that their requests to the host are
    // answered here.
    ZubSetHostCallback(silencio, nullptr);
    const fs::path corpus = argv[1];
    const fs::path trabajo = fs::temp_directory_path() / "sa-fuzz-seeds";
    // Clears what a failed run left behind, since the error path below returns without removing
    // the folder. The name is fixed, so two runs at once would disturb each other.
    fs::remove_all(trabajo);
    fs::create_directories(trabajo);
    // The first failure ends the run with 1, and seeds already written stay in the corpus. A wrong
    // argument count gives 2 instead.
    try {
        pe(corpus);
        erpIndex(corpus, trabajo);
        erpData(corpus, trabajo);
        modelo(corpus, trabajo);
        paradox(corpus, trabajo);
        respaldo(corpus, trabajo);
        transmision(corpus);
        reporte(corpus);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    fs::remove_all(trabajo);
    return 0;
}

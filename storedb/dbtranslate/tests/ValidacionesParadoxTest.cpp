// The validity checks (".VAL") and secondary indexes (".Xhh", ".XGh") of old tables,
// read from files laid out byte by byte here from the documented layouts.
#include "dbtranslate/IndicesParadox.h"
#include "dbtranslate/TablaParadox.h"
#include "dbtranslate/ValidacionesParadox.h"

#include "oldfixture/ParadoxWriter.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace sa::dbtranslate;
using sa::oldfixture::TipoParadox;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Bytes written at given offsets.
struct Bytes {
    std::string b;
    // Zero filling matters: an offset that a test leaves unwritten reads as an absent indicator or
    // a zero count.
    explicit Bytes(std::size_t n = 0) : b(n, '\0') {}
    // Low byte first, so 0x800 is stored as 00 08. The string must already reach past the offset,
    // as nothing here grows it.
    Bytes& u16(std::size_t en, int v) {
        b[en] = static_cast<char>(v & 0xFF);
        b[en + 1] = static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    Bytes& u32(std::size_t en, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[en + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Overwrites in place from the offset on; like u16 and u32 it needs a buffer already long
    // enough, whereas add and text append.
    Bytes& at(std::size_t en, std::initializer_list<int> bytes) {
        for (int v : bytes)
            b[en++] = static_cast<char>(v);
        return *this;
    }
    Bytes& add(std::initializer_list<int> bytes) {
        for (int v : bytes)
            b += static_cast<char>(v);
        return *this;
    }
    // The closing zero byte counts toward sizes: "&&&" takes 4 bytes.
    Bytes& text(const std::string& t) {
        b += t;
        b += '\0';
        return *this;
    }
};

// The table "Val.DB" whose checks the .VAL describes, and its fields as read.
struct TablaVal {
    sa::test::TempDir dir{"val"};
    QList<CampoParadox> campos;
    // The table is written and read back so that campos holds what the real reader yields, which
    // is what LeeValidaciones gets. The directory is declared first, so it exists before the body
    // runs.
    TablaVal() {
        sa::oldfixture::EscribeTablaParadox(q(dir.path()), {"Val",
                                                            {{"CLAVE", TipoParadox::Alpha, 4},
                                                             {"CORTO", TipoParadox::Short},
                                                             {"LARGO", TipoParadox::Long},
                                                             {"REAL", TipoParadox::Number},
                                                             {"SI", TipoParadox::Logical},
                                                             {"DIA", TipoParadox::Date},
                                                             {"HORA", TipoParadox::Time},
                                                             {"MOMENTO", TipoParadox::Timestamp},
                                                             {"MONTO", TipoParadox::Currency}},
                                                            1,
                                                            {}});
        campos = TablaParadox(q(dir / "Val.DB")).campos();
    }
};

// An entry: field number, picture size, the indicators (lookup, min, max, default,
// picture), the required flag; the values follow.
Bytes entrada(int campo, int imagen, bool busqueda, bool minimo, bool maximo, bool defecto,
              bool conImagen, bool requerido) {
    // An entry is 0x1D (29) bytes, the required flag at 0x1C being the last. A nonzero indicator
    // says that a value follows the entry, and the values come in the order of the indicators. The
    // low words used here, such as 0xA001, differ from 2, which would mean today or now.
    Bytes e(0x1D);
    e.at(0x00, {campo, imagen});
    if (busqueda)
        e.u32(0x04, 0x6B00A001u);
    if (minimo)
        e.u32(0x0C, 0x6B00A011u);
    if (maximo)
        e.u32(0x10, 0x6B00A021u);
    if (defecto)
        e.u32(0x14, 0x6B00A031u);
    if (conImagen)
        e.u32(0x18, 0x6B00A041u);
    e.at(0x1C, {requerido ? 1 : 0});
    return e;
}

// The .VAL of "Val.DB": nine checked fields. The footer numbers the fields 1, 2, 3,
// 5, ... (a field removed long ago left number 4 unused): REAL is number 5.
std::string valCompleto() {
    std::string cuerpo;
    // CLAVE (1): required, minimum "B" (4 bytes of Alpha), picture "&&&" (size 4).
    cuerpo += entrada(1, 4, false, true, false, false, true, true).b;
    // The minimum fills the whole width of the field, 4 bytes padded with zeros, and the picture
    // takes 3 characters and its zero byte.
    cuerpo += Bytes().add({'B', 0, 0, 0}).text("&&&").b;
    // CORTO (2): minimum 1 (80 01), maximum -2 (FFFE with the sign flipped: 7F FE).
    cuerpo += entrada(2, 0, false, true, true, false, false, false).b;
    // Values are stored high byte first, unlike the numbers in the header and footer. Flipping the
    // sign bit makes the bytes sort in numeric order: -2 becomes 7F FE, below 80 01 for 1.
    cuerpo += Bytes().add({0x80, 0x01, 0x7F, 0xFE}).b;
    // LARGO (3): default 70000 (0x00011170 with the sign flipped).
    cuerpo += entrada(3, 0, false, false, false, true, false, false).b;
    cuerpo += Bytes().add({0x80, 0x01, 0x11, 0x70}).b;
    // REAL (number 5): minimum 0.25 (3FD0... with the sign bit set), maximum -12.5
    // (C029... with every bit inverted).
    cuerpo += entrada(5, 0, false, true, true, false, false, false).b;
    // A negative double has all its bits inverted, not just the sign, so that larger magnitudes
    // sort lower: C0 29 00... becomes 3F D6 FF....
    cuerpo +=
        Bytes()
            .add({0xBF, 0xD0, 0, 0, 0, 0, 0, 0, 0x3F, 0xD6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
            .b;
    // SI (6): a lookup table (0x50 bytes, its name first), default True (0x81).
    cuerpo += entrada(6, 0, true, false, false, true, false, false).b;
    // The lookup block comes before the default, so a reader that did not step over its 0x50 bytes
    // would take the "O" of the name for the default value.
    Bytes busqueda(0x50);
    busqueda.at(0, {'O', 't', 'r', 'a', '.', 'D', 'B'});
    cuerpo += busqueda.b + Bytes().add({0x81}).b;
    // DIA (7): minimum 2000-01-01, day 730120 = 0x000B2408.
    cuerpo += entrada(7, 0, false, true, false, false, false, false).b;
    cuerpo += Bytes().add({0x80, 0x0B, 0x24, 0x08}).b;
    // HORA (8): maximum 18:30:15.250, 66615250 ms = 0x03F877D2.
    cuerpo += entrada(8, 0, false, false, true, false, false, false).b;
    cuerpo += Bytes().add({0x83, 0xF8, 0x77, 0xD2}).b;
    // MOMENTO (9): default 2001-02-03 04:05:06, 730519 days and 14706 s in ms, a double.
    cuerpo += entrada(9, 0, false, false, false, true, false, false).b;
    // The double is (730519 * 86400 + 14706) * 1000 = 63116856306000, whose first bytes 42 CC
    // become C2 CC with the sign bit set.
    cuerpo += Bytes().add({0xC2, 0xCC, 0xB3, 0xC4, 0xE6, 0x54, 0xA8, 0x00}).b;
    // MONTO (10): required, minimum 5 (a Currency: not carried over).
    cuerpo += entrada(10, 0, false, true, false, false, false, true).b;
    // These 8 bytes must be present even though the minimum is dropped, because the entry's
    // indicator announces them.
    cuerpo += Bytes().add({0xC0, 0x14, 0, 0, 0, 0, 0, 0}).b;

    Bytes cabecera(0x35);
    // The third byte counts the entries, not the fields of the table: the test for today and now
    // writes 3 here while its footer still lists nine fields.
    cabecera.at(0x00, {1, 0x09, 9});
    // The offset of the footer counts from the start of the file, so the 0x35 bytes of the header
    // are added. Here the entries take 9 * 29 = 261 bytes and their values 137, which gives 53 +
    // 398 = 451.
    cabecera.u32(0x09, static_cast<std::uint32_t>(0x35 + cuerpo.size()));
    Bytes pie(6);
    pie.u16(0, 9);
    // Entries refer to these numbers, not to positions: REAL is the fourth field but has number 5,
    // so a reader that matched by position would give its checks to SI.
    for (int numero : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        pie.add({numero, 0});
    // A type and a size for each field, in the order of the table. They must agree with the fields
    // in campos, or the file is refused.
    pie.add({0x01, 4, 0x03, 2, 0x04, 4, 0x06, 8, 0x09, 1, 0x02, 4, 0x14, 4, 0x15, 8, 0x05, 8});
    // The table name has a fixed width of 79 bytes, unlike the field names after it, which each
    // end at their zero byte.
    Bytes nombre(79);
    nombre.at(0, {'V', 'a', 'l', '.', 'D', 'B'});
    pie.b += nombre.b;
    for (const char* campo :
         {"CLAVE", "CORTO", "LARGO", "REAL", "SI", "DIA", "HORA", "MOMENTO", "MONTO"})
        pie.text(campo);
    return cabecera.b + cuerpo + pie.b;
}

}  // namespace

TEST(ValidacionesParadox, ReadsEachKindOfCheckAsTheTableDatabaseTakesIt) {
    TablaVal t;
    sa::test::writeFile(t.dir / "Val.VAL", valCompleto());
    EXPECT_EQ(ArchivoValidaciones(q(t.dir / "Val.DB")), q(t.dir / "Val.VAL"));
    const QList<ValidacionCampo> v = LeeValidaciones(q(t.dir / "Val.VAL"), t.campos, "Val.DB");
    // An empty text means that no such check is expected. MONTO keeps its required flag though its
    // minimum is dropped, and the picture of CLAVE and the lookup of SI have no column here.
    const struct {
        const char* campo;
        bool requerido;
        const char *minimo, *maximo, *defecto;
    } esperadas[] = {
        {"CLAVE", true, "B", "", ""},
        {"CORTO", false, "1", "-2", ""},
        {"LARGO", false, "", "", "70000"},
        {"REAL", false, "0.25", "-12.5", ""},
        {"SI", false, "", "", "True"},
        {"DIA", false, "2000-01-01", "", ""},
        {"HORA", false, "", "18:30:15.250", ""},
        {"MOMENTO", false, "", "", "2001-02-03 04:05:06"},
        {"MONTO", true, "", "", ""},
    };
    // Must stop the test on a mismatch, since the loop indexes esperadas by the positions of v.
    ASSERT_EQ(v.size(), std::size(esperadas));
    for (int i = 0; i < v.size(); ++i) {
        const auto& e = esperadas[i];
        EXPECT_EQ(v[i].campo, e.campo) << i;
        EXPECT_EQ(v[i].requerido, e.requerido) << e.campo;
        EXPECT_EQ(v[i].minimo, e.minimo) << e.campo;
        EXPECT_EQ(v[i].maximo, e.maximo) << e.campo;
        EXPECT_EQ(v[i].defecto, e.defecto) << e.campo;
    }
}

// "Today" and "now": the low word of the value's indicator is 2 and the value's bytes
// are blank; the new table takes the moment texts, which mean the day or the moment
// of each new row.
TEST(ValidacionesParadox, TodayAndNowBecomeTheCurrentMomentTexts) {
    TablaVal t;
    // Blank values still take their full width: the maximum of HORA comes after the four zero
    // bytes of its minimum, so a reader that skipped them would misread 18:30.
    std::string cuerpo;
    // DIA (7): default today.
    cuerpo += Bytes(0x1D).at(0x00, {7, 0}).u32(0x14, 0x6B000002u).b + std::string(4, '\0');
    // HORA (8): minimum now, maximum 18:30 (66600000 ms = 0x03F83C40, sign flipped).
    cuerpo += Bytes(0x1D).at(0x00, {8, 0}).u32(0x0C, 0x6B000002u).u32(0x10, 0x6B000001u).b +
              std::string(4, '\0') + Bytes().add({0x83, 0xF8, 0x3C, 0x40}).b;
    // MOMENTO (9): default now.
    cuerpo += Bytes(0x1D).at(0x00, {9, 0}).u32(0x14, 0x6B000002u).b + std::string(8, '\0');
    Bytes cabecera(0x35);
    cabecera.at(0x00, {1, 0x09, 3});
    cabecera.u32(0x09, static_cast<std::uint32_t>(0x35 + cuerpo.size()));
    // The footer describes the whole table, so it lists all nine fields though only three have an
    // entry.
    Bytes pie(6);
    pie.u16(0, 9);
    for (int numero : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        pie.add({numero, 0});
    pie.add({0x01, 4, 0x03, 2, 0x04, 4, 0x06, 8, 0x09, 1, 0x02, 4, 0x14, 4, 0x15, 8, 0x05, 8});
    Bytes nombre(79);
    nombre.at(0, {'V', 'a', 'l', '.', 'D', 'B'});
    pie.b += nombre.b;
    for (const char* campo :
         {"CLAVE", "CORTO", "LARGO", "REAL", "SI", "DIA", "HORA", "MOMENTO", "MONTO"})
        pie.text(campo);
    sa::test::writeFile(t.dir / "Val.VAL", cabecera.b + cuerpo + pie.b);

    const QList<ValidacionCampo> v = LeeValidaciones(q(t.dir / "Val.VAL"), t.campos, "Val.DB");
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].campo, "DIA");
    EXPECT_EQ(v[0].defecto, "CURRENT_DATE");
    EXPECT_EQ(v[1].campo, "HORA");
    EXPECT_EQ(v[1].minimo, "CURRENT_TIME");
    // Seconds are left out of the text when they are zero; compare 18:30:15.250 in the test above.
    EXPECT_EQ(v[1].maximo, "18:30");
    EXPECT_EQ(v[2].campo, "MOMENTO");
    EXPECT_EQ(v[2].defecto, "CURRENT_TIMESTAMP");
}

TEST(ValidacionesParadox, ADamagedFileIsRefusedNamingTheTable) {
    const std::string bueno = valCompleto();
    std::size_t pie = 0;  // where the footer begins, as the header says
    // Bytes 9 to 12 are joined from the last to the first, since the lowest comes first in the
    // file. The cast is needed: the footer is at 451 = 0x1C3, and a signed 0xC3 would widen with
    // its high bits set and spoil the result.
    for (int i = 3; i >= 0; --i)
        pie = (pie << 8) | static_cast<unsigned char>(bueno[9 + static_cast<std::size_t>(i)]);
    // The offsets follow the layout of valCompleto. pie + 6 + 18 + 6 passes the footer's start,
    // the nine 2-byte numbers and three type and size pairs, and lands on the type of REAL. 0x35 +
    // 0x1D + 4 + 4 passes the header, the entry of CLAVE, its minimum and its picture, and lands
    // on the field number of CORTO. 0x35 + 1 is the picture size of CLAVE. A change to the entries
    // or the footer must be carried over to these numbers.
    const struct {
        const char* que;
        // Takes the string by value, so each case damages its own copy and bueno stays whole for
        // the next.
        std::function<std::string(std::string)> dana;
    } casos[] = {
        {"cut in its header", [](std::string b) { return b.substr(0, 0x20); }},
        {"a version that is not read", [](std::string b) { return b.replace(1, 1, "\x05"); }},
        {"the footer beyond the file",
         [](std::string b) { return b.replace(9, 4, std::string("\xFF\xFF\x00\x00", 4)); }},
        {"a footer of eight fields", [pie](std::string b) { return b.replace(pie, 1, "\x08"); }},
        {"a footer with REAL as a Long",
         [pie](std::string b) { return b.replace(pie + 6 + 18 + 6, 1, "\x04"); }},
        {"an entry for field number 4, which is none",
         [](std::string b) { return b.replace(0x35 + 0x1D + 4 + 4, 1, "\x04"); }},
        {"two entries for CLAVE",
         [](std::string b) { return b.replace(0x35 + 0x1D + 4 + 4, 1, "\x01"); }},
        {"the footer before the last values",
         [pie](std::string b) {
             // Four bytes less puts the footer's start in the middle of MONTO's 8-byte minimum, so
             // the values run past the place where the entries should end.
             Bytes n;
             n.b = b;
             return n.u32(9, static_cast<std::uint32_t>(pie - 4)).b;
         }},
        {"a picture longer than its size",
         [](std::string b) { return b.replace(0x35 + 1, 1, "\x02"); }},
    };
    for (const auto& c : casos) {
        TablaVal t;
        sa::test::writeFile(t.dir / "Val.VAL", c.dana(bueno));
        try {
            LeeValidaciones(q(t.dir / "Val.VAL"), t.campos, "Val.DB");
            // Reached only if nothing was thrown. It records the failure without stopping, so the
            // remaining cases still run.
            ADD_FAILURE() << c.que;
        } catch (const TablaIlegible& e) {
            // The text is the same for each kind of damage; the name in it is the one passed as
            // the last argument.
            EXPECT_EQ(std::string(e.what()),
                      "Las validaciones de la tabla Val.DB están dañadas; no puede traducirse.")
                << c.que;
        }
    }
}

namespace {

// The table "Cli.DB": CVE Alpha(5) the key, NOMBRE Alpha(20), ZONA Long.
struct TablaCli {
    sa::test::TempDir dir{"idx"};
    QList<CampoParadox> campos;
    // Index files refer to these fields by number, counted from 1: CVE 1, NOMBRE 2, ZONA 3.
    TablaCli() {
        sa::oldfixture::EscribeTablaParadox(q(dir.path()), {"Cli",
                                                            {{"CVE", TipoParadox::Alpha, 5},
                                                             {"NOMBRE", TipoParadox::Alpha, 20},
                                                             {"ZONA", TipoParadox::Long}},
                                                            1,
                                                            {}});
        campos = TablaParadox(q(dir / "Cli.DB")).campos();
    }
};

// The header of an index file of version 4 (0x09): `tipos` the (type, size) of its
// fields, `nombres` their names, `numeros` their numbers in the table; 2048 bytes.
std::string cabeceraIndice(int clase, int campoIndice, int direccion,
                           std::vector<std::pair<int, int>> tipos, std::vector<std::string> nombres,
                           std::vector<int> numeros, const std::string& etiqueta) {
    const int n = static_cast<int>(tipos.size());
    // The record length is the sum of the field sizes: 20 + 5 + 2 = 27 for indiceNombre.
    int registro = 0;
    for (const auto& t : tipos)
        registro += t.second;
    // The fixed part ends at 0x78, where the type and size pairs begin. What comes after has no
    // fixed offset, as it shifts with the number of fields and the length of the names.
    Bytes h(0x78);
    h.u16(0x00, registro).u16(0x02, 0x800).at(0x04, {clase, 1});
    h.at(0x15, {campoIndice}).u16(0x21, n).u16(0x23, n - 1).at(0x39, {0x09}).at(0x55, {direccion});
    for (const auto& [tipo, largo] : tipos)
        h.add({tipo, largo});
    // With three fields, the pairs end at 0x7E and this block of 16 bytes at 0x8E. The 79-byte
    // table name then brings the field names to 0xDD, and the 17 bytes of "Sec Key", "CVE" and
    // "Hint" bring the field numbers to 0xEE. The damage cases below use these offsets.
    h.b += std::string(4 + 4 * static_cast<std::size_t>(n), '\0');  // the pointers
    std::string tabla = "Cli.DB";
    tabla.resize(79, '\0');
    h.b += tabla;
    for (const std::string& nombre : nombres)
        h.text(nombre);
    for (int numero : numeros)
        h.add({numero, 0});
    h.text("ascii").text(etiqueta);
    // Pads to the 2048 bytes declared at 0x02. The file is a header alone, with no data blocks.
    h.b.resize(0x800, '\0');
    return h.b;
}

// Over NOMBRE (field 2): NOMBRE as "Sec Key", the key CVE, Hint.
std::string indiceNombre() {
    // "Sec Key" is no field of the table, so the indexed field has to be found through its number,
    // 2. Hint has number 0, which belongs to no field.
    return cabeceraIndice(5, 2, 0x01, {{0x01, 20}, {0x01, 5}, {0x03, 2}},
                          {"Sec Key", "CVE", "Hint"}, {2, 1, 0}, "NOMBRE");
}

// "PorZona" over ZONA and NOMBRE, descending.
std::string indicePorZona() {
    // The byte at 0x55 is 0x11 here and 0x01 in indiceNombre; that difference is what the test
    // expects to be read as descending. The byte at 0x15 is 0, as no single field is indexed.
    return cabeceraIndice(8, 0, 0x11, {{0x04, 4}, {0x01, 20}, {0x01, 5}, {0x03, 2}},
                          {"ZONA", "NOMBRE", "CVE", "Hint"}, {3, 2, 1, 0}, "PorZona");
}

}  // namespace

TEST(IndicesParadox, ReadsTheIndexedFieldsOfEachIndexFile) {
    TablaCli t;
    sa::test::writeFile(t.dir / "Cli.X02", indiceNombre());
    // The lower-case name shows that both the table name and the extension are matched without
    // regard to case.
    sa::test::writeFile(t.dir / "cli.xg0", indicePorZona());
    sa::test::writeFile(t.dir / "Cli.Y02", "the index of the index: not read");
    // Has a valid index extension but belongs to another table, so it must not be listed.
    sa::test::writeFile(t.dir / "Otra.X02", indiceNombre());
    const QStringList archivos = ArchivosIndices(q(t.dir / "Cli.DB"));
    // Stops on a mismatch because both elements are used below. The order is part of the check
    // too.
    ASSERT_EQ(archivos, (QStringList{q(t.dir / "Cli.X02"), q(t.dir / "cli.xg0")}));

    const IndiceOrigen nombre = LeeIndiceSecundario(archivos[0], t.campos, 1, "Cli.DB");
    EXPECT_EQ(nombre.nombre, "NOMBRE");
    // The key field CVE and Hint, which follow in the file, are left out of the result.
    EXPECT_EQ(nombre.campos, QStringList{"NOMBRE"});
    EXPECT_FALSE(nombre.opciones.descending);
    const IndiceOrigen zona = LeeIndiceSecundario(archivos[1], t.campos, 1, "Cli.DB");
    EXPECT_EQ(zona.nombre, "PorZona");
    EXPECT_EQ(zona.campos, (QStringList{"ZONA", "NOMBRE"}));
    EXPECT_TRUE(zona.opciones.descending);
}

TEST(IndicesParadox, ADamagedIndexFileIsRefusedNamingIt) {
    // The single-byte damages hit the class (4), the block count (0x0C), the single indexed field
    // (0x15), the first type and size (0x78) and the first field number (0xEE). Each replace works
    // on a fresh string whose result is copied into bytes, so the cases do not affect one another.
    const struct {
        const char* que;
        std::string bytes;
    } casos[] = {
        {"a data table", indiceNombre().replace(4, 1, "\x02")},
        {"cut short", indiceNombre().substr(0, 0x400)},
        {"blocks beyond the file", indiceNombre().replace(0x0C, 1, "\x01")},
        {"an indexed field the table lacks", indiceNombre().replace(0xEE, 1, "\x09")},
        {"the indexed field of another type", indiceNombre().replace(0x78, 2, "\x04\x04")},
        {"another number at 0x15", indiceNombre().replace(0x15, 1, "\x03")},
        {"names that never end",
         indiceNombre().replace(0xDD, 0x800 - 0xDD, std::string(0x800 - 0xDD, 'A'))},
        {"an index over one field with two", indicePorZona().replace(4, 1, "\x05")},
        {"several fields without a name",
         cabeceraIndice(8, 0, 0x01, {{0x04, 4}, {0x01, 5}, {0x03, 2}}, {"ZONA", "CVE", "Hint"},
                        {3, 1, 0}, "")},
    };
    for (const auto& c : casos) {
        TablaCli t;
        // Every case goes under the same name, even those built from indicePorZona, because the
        // expected message names Cli.X02.
        sa::test::writeFile(t.dir / "Cli.X02", c.bytes);
        try {
            LeeIndiceSecundario(q(t.dir / "Cli.X02"), t.campos, 1, "Cli.DB");
            ADD_FAILURE() << c.que;
        } catch (const TablaIlegible& e) {
            EXPECT_EQ(std::string(e.what()),
                      "El índice Cli.X02 de la tabla Cli.DB está dañado; no puede traducirse.")
                << c.que;
        }
    }
}

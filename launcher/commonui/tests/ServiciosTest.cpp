// The applications information file: merge, uninstall and the queries, on small files
// written and compared byte for byte.
#include "commonui/Servicios.h"

#include "CommonUiPrueba.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace prueba;
using namespace sa::commonui;

namespace {

// The header expected at the top of a saved file. Test data below leaves it out and the tests put
// it in front, both when writing the starting file and when comparing the result.
const std::string kCabecera =
    "::STORESUITE\r\n"
    "::INFORMACION SOBRE APLICACIONES TOLVANE\r\n"
    "::NOTA: ESTE ARCHIVO NO DEBE SER MODIFICADO DE FORMA MANUAL\r\n"
    "::CRC:000000\r\n";

// Lines joined with CR LF, each ended by one.
std::string lineas(std::initializer_list<const char*> l) {
    std::string s;
    for (const char* linea : l)
        (s += linea) += "\r\n";
    return s;
}

// The first character of a line is its level: 1 a system, 2 a version, 3 a group and 4 an entry of
// the form key=value. A line belongs to the nearest line of a lower level above it, so the order
// of lines carries the structure.
const std::string kMercalo = lineas({
    "1Mercalo",
    "2v2.0",
    "3Aplicacion",
    "4Compartido=1",
    "4ProductVersion=2.0.1",
    "4RutaExe=/opt/mercalo/StoreAdmin",
    "3Servicios",
    "4Precios=lib@Precio@Lista",
});
// The same description as it looks once merged: levels 1 to 3 are in capitals, and entries are
// untouched because paths and library names depend on their case.
const std::string kMercaloEnArchivo = lineas({
    "1MERCALO",
    "2V2.0",
    "3APLICACION",
    "4Compartido=1",
    "4ProductVersion=2.0.1",
    "4RutaExe=/opt/mercalo/StoreAdmin",
    "3SERVICIOS",
    "4Precios=lib@Precio@Lista",
});

// Gives each test its own information file and application files. The helpers build a new
// TServicios per call, so one step can affect the next only through the file on disk, as it would
// between separate programs.
struct InfoFile : ::testing::Test {
    sa::test::TempDir tmp{"info"};
    fs::path info = tmp / "aplicacionestolvane.inf";
    fs::path app = tmp / "app.inf";
    fs::path otra = tmp / "otra.inf";

    void mezcla(const fs::path& a) { TServicios(q(info)).MezclaArchivoInfo(q(a), QString()); }
    bool desinstala(const fs::path& a) { return TServicios(q(info)).DesinstalaArchivoInfo(q(a)); }
};

TEST_F(InfoFile, MergeAndUninstallGiveTheFileWorkedOutByHand) {
    enum class Op { Mezcla, Desinstala };
    // The name contains the whole of "Mercalo". The pair shows that merging and uninstalling
    // compare full names: with a substring search, merging Mercalo would raise the count of
    // Mercalo2 instead of adding a system.
    const std::string kMercalo2 = lineas({"1Mercalo2", "2v2.0", "3Aplicacion", "4Compartido=1"});
    const std::string kMercalo2EnArchivo =
        lineas({"1MERCALO2", "2V2.0", "3APLICACION", "4Compartido=1"});
    // Each case writes antes, runs pasos in order and compares the whole file with despues. For
    // example, two merges into an empty file bring Compartido to 2; the first uninstall lowers it
    // to 1 and the second removes the system, which leaves the header alone. The count is also the
    // only value a repeated merge changes: ProductVersion=9.9 does not replace 2.0.1, though a key
    // not yet there, such as Version, is added.
    const struct {
        const char* caso;
        std::string antes;  // the information file without its header
        std::string aplicacion;
        // The answer is checked for Desinstala only, since the merge helper returns nothing.
        std::vector<std::pair<Op, bool>> pasos;  // each step and what it answers
        std::string despues;
    } casos[] = {
        {"a first merge copies the whole description",
         "",
         kMercalo,
         {{Op::Mezcla, true}},
         kMercaloEnArchivo},
        {"a second merge only raises the share count, new values are dropped",
         kMercaloEnArchivo,
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1", "4ProductVersion=9.9"}),
         {{Op::Mezcla, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=2", "4ProductVersion=2.0.1",
                 "4RutaExe=/opt/mercalo/StoreAdmin", "3SERVICIOS", "4Precios=lib@Precio@Lista"})},
        {"a system whose name contains the merged one is another system",
         kMercalo2EnArchivo,
         kMercalo,
         {{Op::Mezcla, true}},
         kMercalo2EnArchivo + kMercaloEnArchivo},
        {"a system whose name the merged one contains is another system",
         kMercaloEnArchivo,
         kMercalo2,
         {{Op::Mezcla, true}},
         kMercaloEnArchivo + kMercalo2EnArchivo},
        {"uninstalling leaves the system whose name contains it",
         kMercalo2EnArchivo + kMercaloEnArchivo,
         kMercalo,
         {{Op::Desinstala, true}},
         kMercalo2EnArchivo},
        {"uninstalling leaves the system whose name it contains",
         kMercaloEnArchivo + kMercalo2EnArchivo,
         kMercalo2,
         {{Op::Desinstala, true}},
         kMercaloEnArchivo},
        {"uninstalling twice after two merges removes the system",
         "",
         kMercalo,
         {{Op::Mezcla, true}, {Op::Mezcla, true}, {Op::Desinstala, true}, {Op::Desinstala, true}},
         ""},
        {"one uninstall of two installations lowers the count",
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=2"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Desinstala, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=1"})},
        {"the system stays while another version is installed",
         lineas({"1MERCALO", "2V1.5", "3APLICACION", "4Compartido=1", "2V2.0", "3APLICACION",
                 "4Compartido=1"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Desinstala, true}},
         lineas({"1MERCALO", "2V1.5", "3APLICACION", "4Compartido=1"})},
        {"a version whose name contains the uninstalled one stays",
         lineas({"1MERCALO", "2V2.0.1", "3APLICACION", "4Compartido=1"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Desinstala, false}},
         lineas({"1MERCALO", "2V2.0.1", "3APLICACION", "4Compartido=1"})},
        {"a count of a thousand is read whole",
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=1000"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Mezcla, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=1001"})},
        {"an entry key is matched whole, not inside another key",
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4ProductVersion=2.0.1"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Version=2"}),
         {{Op::Mezcla, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4ProductVersion=2.0.1", "4Version=2"})},
        {"lines with :: and stray header lines vanish at the next save",
         lineas({"::OTRA CABECERA", "1MERCALO", "2V2.0", "3APLICACION", "4Nota=a::b",
                 "4Compartido=1"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Mezcla, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=2"})},
        {"uninstalling an unknown system answers false and changes nothing",
         kMercaloEnArchivo,
         lineas({"1Otro", "2v1", "3Aplicacion", "4Compartido=1"}),
         {{Op::Desinstala, false}},
         kMercaloEnArchivo},
        {"a count that is not a number counts as one installation",
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=muchos"}),
         lineas({"1Mercalo", "2v2.0", "3Aplicacion", "4Compartido=1"}),
         {{Op::Mezcla, true}},
         lineas({"1MERCALO", "2V2.0", "3APLICACION", "4Compartido=2"})},
        {"names keep their accents in capitals of the code page",
         "",
         "1Versi\xf3n\r\n2v1\r\n3Aplicacion\r\n4Compartido=1\r\n",
         {{Op::Mezcla, true}},
         "1VERSI\xd3N\r\n2V1\r\n3APLICACION\r\n4Compartido=1\r\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Both files are rewritten for each case, so the cases do not depend on their order.
        sa::test::writeFile(info, kCabecera + caso.antes);
        sa::test::writeFile(app, caso.aplicacion);
        for (const auto& [op, respuesta] : caso.pasos) {
            if (op == Op::Mezcla)
                mezcla(app);
            else
                EXPECT_EQ(desinstala(app), respuesta);
        }
        // Compares every byte, including line ends and the order of systems: a new system goes
        // after those already there.
        EXPECT_EQ(sa::test::readFile(info), kCabecera + caso.despues);
    }
}

TEST_F(InfoFile, AMissingApplicationFileChangesNothing) {
    sa::test::writeFile(info, kCabecera + kMercaloEnArchivo);
    // The application file does not exist: the merge passes quietly, and the uninstall answers
    // false.
    mezcla(tmp / "falta.inf");
    EXPECT_FALSE(desinstala(tmp / "falta.inf"));
    EXPECT_EQ(sa::test::readFile(info), kCabecera + kMercaloEnArchivo);
}

TEST_F(InfoFile, TwoProcessesMergingAtOnceBothCount) {
    sa::test::writeFile(app, kMercalo);
    // Large enough for the two processes to overlap many times.
    constexpr int kVeces = 25;
    // The information file does not exist yet, so the processes also compete to create it. One
    // merge writes the system with count 1 and the other 49 must each add one, giving 2 * 25 = 50.
    // Reading, changing and saving therefore have to be one exclusive step across processes: if
    // both read 10 and both saved 11, an installation would be lost.
    sa::test::runInChildren(2, [&](int) {
        for (int i = 0; i < kVeces; ++i)
            mezcla(app);
    });
    const std::string despues = sa::test::readFile(info);
    EXPECT_NE(despues.find("4Compartido=" + std::to_string(2 * kVeces) + "\r\n"), std::string::npos)
        << despues;
    // The first and the last match are the same place, so the system was added once and not by
    // both processes.
    EXPECT_EQ(despues.find("1MERCALO"), despues.rfind("1MERCALO"));
}

// ---------------------------------------------------------------------------
// Queries.

using Registro = std::array<unsigned char, 1524>;

// Writes a text into its field and cuts it at the field's size. No terminator is added: a shorter
// text is ended by the zeros already in the record, and a text of full width has none.
void pon(Registro& r, registro::Campo c, const char* texto) {
    std::memcpy(r.data() + c.offset, texto, std::min<std::size_t>(std::strlen(texto), c.size));
}

// Builds a query record. The first two texts name the system asked about and its version, palabra
// is the kind of question or the group, and the last two name the system that asks.
Registro consulta(const char* sistema, const char* version, const char* palabra,
                  const char* clave = "", const char* origen = "", const char* versionOrigen = "") {
    // Zeroing the record first is what ends the texts that pon writes.
    Registro r{};
    // A query starts with its own size in four bytes. An answer carries its code in the same
    // place.
    const std::int32_t t = 1524;
    std::memcpy(r.data(), &t, 4);
    pon(r, registro::kSistemaOrigen, origen);
    pon(r, registro::kVersionOrigen, versionOrigen);
    pon(r, registro::kSistema, sistema);
    pon(r, registro::kVersion, version);
    pon(r, registro::kConsulta, palabra);
    pon(r, registro::kClave, clave);
    return r;
}

std::int32_t codigo(const Registro& r) {
    std::int32_t c;
    // Copied rather than read through a cast pointer, because a byte array promises no alignment
    // for a 32-bit number.
    std::memcpy(&c, r.data(), 4);
    return c;
}

std::string campo(const Registro& r, registro::Campo c) {
    const char* p = reinterpret_cast<const char*>(r.data() + c.offset);
    // Stops at the first zero or at the end of the field, so a completely filled field does not
    // run into the next one.
    return std::string(p, strnlen(p, c.size));
}

// A file that is there but whose reading fails (even for root: its bytes are the
// process's unmapped first page) is never taken for an empty one and written back.
TEST_F(InfoFile, AnInformationFileThatCannotBeReadIsNeverWrittenBack) {
    sa::test::writeFile(app, kMercalo);
    // Opening this path works and only reading from its start fails, which tells an unreadable
    // file apart from a missing or an empty one.
    fs::create_symlink("/proc/self/mem", info);
    // If the failed read passed for an empty file, the merge would save just the new system and
    // lose the others. It has to throw before anything is saved.
    EXPECT_THROW(mezcla(app), sa::Error);
    EXPECT_THROW(desinstala(app), sa::Error);
    // The link is still there, so no save has put a new file in its place.
    EXPECT_TRUE(fs::is_symlink(info));
    Registro r{};
    EXPECT_FALSE(
        TServicios(q(info)).DevuelveServicio(consulta("MERCALO", "V2.0", "").data(), r.data()));
    // A query does not let the failure out as an exception: it answers false and leaves code 8 in
    // the record.
    EXPECT_EQ(codigo(r), 8);
}

// Data for the queries, with special entries on purpose. Precios has an empty middle part and
// SinPartes has no @ at all. Two keys contain "Version", ProductVersion first. An interface entry
// has the other system's name and version joined as its key, so VARO with V5 becomes VAROV5.
const std::string kConsultas = lineas({
    "1MERCALO",
    "2V2.0",
    "3APLICACION",
    "4Compartido=3",
    "4ProductVersion=2.0.1",
    "4FileVersion=2.0.1.55",
    "4RutaExe=/opt/mercalo/StoreAdmin",
    "4NombreVer=Comercio",
    "4TipoInstalacion=Servidor",
    "3ACEPTO INTERFACE CON",
    "4VAROV5=",
    "3SERVICIOS",
    "4Precios=lib@@Lista",
    "4Existencias=libExist@Consulta@Almacen",
    "4SinPartes=nada",
    "1VARO",
    "2V5",
    "3TENGO INTERFACE CON",
    "4MERCALOV2.0=",
});

// Starts each query test from the same file. A test that needs other contents writes them itself.
struct Queries : InfoFile {
    void SetUp() override { sa::test::writeFile(info, kCabecera + kConsultas); }
    // A null r is passed on as a null answer record, which some queries accept.
    bool pregunta(const Registro& c, Registro* r) {
        return TServicios(q(info)).DevuelveServicio(c.data(), r ? r->data() : nullptr);
    }
};

TEST_F(Queries, EachQueryAnswersItsCodeAndText) {
    // The expected messages are the stored ones, so the longer texts stop after 39 characters: the
    // field has 40 bytes, from 4 to 43, and the last is kept for the zero. "No se tiene interfaz
    // con el sistema sol" is exactly 39 long. Accented letters are single bytes of the code page.
    // VARO asking about itself gets 4 for its missing group, not 6.
    const struct {
        const char* caso;
        Registro consulta;
        bool respuesta;
        std::int32_t codigo;
        std::string mensaje;
    } casos[] = {
        {"a service", consulta("MERCALO", "V2.0", "SERVICIOS", "Existencias=", "VARO", "V5"), true,
         0, ""},
        {"no such system", consulta("NADA", "V2.0", "SERVICIOS", "Precios=", "VARO", "V5"), false,
         2, "No existe el sistema solicitado"},
        {"no such version", consulta("MERCALO", "V9", "APLICACION", "RutaExe="), false, 3,
         "No existe la versi\xf3n solicitada"},
        {"no interface with the asking system",
         consulta("MERCALO", "V2.0", "SERVICIOS", "Precios=", "OTRO", "V1"), false, 6,
         "No se tiene interfaz con el sistema sol"},
        {"no such service group", consulta("VARO", "V5", "SERVICIOS", "Precios=", "VARO", "V5"),
         false, 4, "No existe el grupo solicitado"},
        {"no such service", consulta("MERCALO", "V2.0", "SERVICIOS", "Nada=", "VARO", "V5"), false,
         5, "No existe el servicio solicitado"},
        {"a service entry without parts",
         consulta("MERCALO", "V2.0", "SERVICIOS", "SinPartes=", "VARO", "V5"), false, 5,
         "No existe el servicio solicitado"},
        {"no such property", consulta("MERCALO", "V2.0", "APLICACION", "Nada="), false, 7,
         "No se encontr\xf3 la propiedad solicitada"},
        {"an interface word with an answer record",
         consulta("MERCALO", "V2.0", "ACEPTO INTERFACE CON"), false, 8,
         "No se encontr\xf3 el archivo de informaci\xf3"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Registro r;
        // Filling with 0xAA makes a byte that the query failed to write show up in the checks
        // below.
        r.fill(0xAA);
        EXPECT_EQ(pregunta(caso.consulta, &r), caso.respuesta);
        EXPECT_EQ(codigo(r), caso.codigo);
        EXPECT_EQ(campo(r, registro::kMensaje), caso.mensaje);
        // The message field is zero after its text, the whole record is zeroed first.
        EXPECT_EQ(r[4 + 39], 0);
        // The last byte of the record, far from the message, shows that the zeroing covers the
        // full 1524 bytes.
        EXPECT_EQ(r[1523], 0);
    }
}

TEST_F(Queries, AServiceFillsItsNonEmptyPartsInOrder) {
    Registro r{};
    ASSERT_TRUE(pregunta(consulta("MERCALO", "V2.0", "SERVICIOS", "Precios=", "VARO", "V5"), &r));
    EXPECT_EQ(campo(r, registro::kServicio1), "lib");
    // "lib@@Lista" splits into lib, an empty part and Lista. The empty part takes no field, so
    // Lista moves up to the second and the third stays empty.
    EXPECT_EQ(campo(r, registro::kServicio2), "Lista");
    EXPECT_EQ(campo(r, registro::kServicio3), "");
}

TEST_F(Queries, APropertyQueryFillsTheFieldsAtTheirOffsets) {
    Registro r;
    r.fill(0xAA);
    // An empty query word asks for the general properties of the version.
    ASSERT_TRUE(pregunta(consulta("MERCALO", "V2.0", ""), &r));
    // Worked out by hand: code 0 and an empty message, the share count 3 as a
    // little-endian 16-bit number at 44, each text zero-terminated at its offset.
    Registro esperado{};
    // A count of 3 is stored as the bytes 3 and 0, so only the first differs from the zeroed
    // record.
    esperado[44] = 3;
    std::memcpy(esperado.data() + 46, "2.0.1", 5);
    std::memcpy(esperado.data() + 54, "2.0.1.5", 7);  // cut to seven characters
    std::memcpy(esperado.data() + 62, "/opt/mercalo/StoreAdmin", 23);
    std::memcpy(esperado.data() + 323, "Comercio", 8);
    std::memcpy(esperado.data() + 343, "Servidor", 8);
    // The full record is compared, so a stray byte between the fields fails the test too.
    EXPECT_EQ(r, esperado);
}

TEST_F(Queries, QueriesFindTheFirstNameOrKeyThatContainsTheSoughtOne) {
    Registro r{};
    // "ERCALO" is part of MERCALO and "2.0" is part of V2.0, so both match. Queries are looser
    // here than merging and uninstalling, which need the full name.
    ASSERT_TRUE(pregunta(consulta("ERCALO", "2.0", ""), &r));
    EXPECT_EQ(r[44], 3);
    // "MERCALO" is found in "MERCALO2" when that one comes first in the file.
    sa::test::writeFile(
        info,
        kCabecera + lineas({"1MERCALO2", "2V2.0", "3APLICACION", "4Compartido=7"}) + kConsultas);
    ASSERT_TRUE(pregunta(consulta("MERCALO", "V2.0", ""), &r));
    // The 7 belongs to MERCALO2: the first match in file order wins, even when an exact name
    // follows later.
    EXPECT_EQ(r[44], 7);
    sa::test::writeFile(info, kCabecera + kConsultas);
    // The key "Version" finds the first entry that contains it: ProductVersion.
    ASSERT_TRUE(pregunta(consulta("MERCALO", "V2.0", "APLICACION", "Version=ignorado"), &r));
    // The sought key ends at the equals sign, so "ignorado" plays no part. FileVersion contains
    // "Version" as well, but comes later, so the answer is 2.0.1 and not 2.0.1.55.
    EXPECT_EQ(campo(r, registro::kValor), "2.0.1");
}

TEST_F(Queries, TheInterfaceQueriesNeedNoAnswerRecord) {
    // The entry that answers this stands under the asking system: VARO has the group TENGO
    // INTERFACE CON with the key MERCALOV2.0, while MERCALO has no group of that name. The next
    // query is the mirror case, found as VAROV5 in MERCALO's ACEPTO group.
    EXPECT_TRUE(
        pregunta(consulta("MERCALO", "V2.0", "TENGO INTERFACE CON", "", "VARO", "V5"), nullptr));
    EXPECT_TRUE(
        pregunta(consulta("VARO", "V5", "ACEPTO INTERFACE CON", "", "MERCALO", "V2.0"), nullptr));
    // VARO has the group, but no key OTROV1 in it.
    EXPECT_FALSE(
        pregunta(consulta("OTRO", "V1", "TENGO INTERFACE CON", "", "VARO", "V5"), nullptr));
    // A service query without a record to fill answers false.
    EXPECT_FALSE(pregunta(consulta("MERCALO", "V2.0", "SERVICIOS", "", "VARO", "V5"), nullptr));
}

TEST_F(Queries, AQueryOfAnotherSizeLeavesTheAnswerUntouched) {
    Registro c = consulta("MERCALO", "V2.0", "");
    // The size is 0x05F4 with its low byte first, so changing that byte alone gives 0x055F, which
    // is 1375.
    c[0] = 0x5F;  // 1375
    Registro r;
    r.fill(0xAA);
    EXPECT_FALSE(pregunta(c, &r));
    // The size is checked before the answer is zeroed: a caller whose record has another size must
    // not have 1524 bytes written into it.
    EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](unsigned char b) { return b == 0xAA; }));
    EXPECT_FALSE(TServicios(q(info)).DevuelveServicio(nullptr, r.data()));
}

TEST_F(Queries, WithoutTheInformationFileTheAnswerIsCodeEight) {
    // SetUp has written a file in the temporary folder, but the TServicios below is given no path
    // and depends on the recorded common folder, which is removed here.
    quitaComun();
    Registro r{};
    EXPECT_FALSE(TServicios().DevuelveServicio(consulta("MERCALO", "V2.0", "").data(), r.data()));
    // The same code as for a file that exists but cannot be read.
    EXPECT_EQ(codigo(r), 8);
}

TEST_F(Queries, TextsAreReadWithinTheirFields) {
    // A system name that fills its 20 bytes without a zero runs into the version field;
    // it is read as the 20 bytes alone.
    Registro c = consulta("", "V2.0", "");
    // Twice MERCALO and then MERCAL make exactly 20 characters, so no zero is left in the field
    // and the next byte is the V of the version.
    std::memcpy(c.data() + registro::kSistema.offset, "MERCALOMERCALOMERCAL", 20);
    Registro r{};
    EXPECT_FALSE(pregunta(c, &r));
    // The name is unknown, so the answer is the ordinary code for a missing system.
    EXPECT_EQ(codigo(r), 2);
}

}  // namespace

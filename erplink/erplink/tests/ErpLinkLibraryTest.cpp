// The deliverable itself: libErpLink.so of build/bin, placed in a fixture ERP program
// folder beside the ERP stack's other shared objects, as an installation holds them,
// and loaded from there.
#include "ErpLinkTesting.h"
#include "ErpRecords.h"

#include <dlfcn.h>

#include <cstring>

#include "pe/VersionReader.h"

namespace erplinktest {
namespace {

// The ERP shared objects that both write tests copy into the fixture's program folder before
// loading. The first test also asks, for each name here, that it was loaded from that folder, so a
// library that libErpLink.so comes to depend on belongs in this list too.
const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Looks an export up by its plain name and casts it to F, which the compiler cannot check: F has
// to match the real signature. A missing name is a non-fatal failure and still returns null, so
// the callers assert on the pointers before the first call through them.
template <typename F>
F bind(void* handle, const char* name) {
    auto f = reinterpret_cast<F>(::dlsym(handle, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
}

// Owns one dlopen handle for the length of a scope. A failed load leaves the handle null, which
// the tests assert on, and the destructor then skips dlclose.
struct Loaded {
    void* handle;
    // RTLD_NOW resolves the undefined functions at load time, so an incomplete stack shows up here
    // as a null handle and not in the middle of a later call. RTLD_LOCAL keeps the library's
    // symbols out of the global scope, so lookups have to go through the handle.
    explicit Loaded(const fs::path& file) : handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Loaded() {
        if (handle)
            ::dlclose(handle);
    }
    // A copy would close the same handle a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// Records what the host callback of the loaded ErpFiles is asked.
std::vector<std::string> g_boxes;
// The texts go to a global because the callback is registered with a null context. Requests of
// other kinds are answered with IDOK as well, but leave no entry. A box without text is kept as an
// empty string, so the number of boxes stays right.
int recordBox(ZubHostRequest* request, void*) {
    if (request->kind == ZUB_HOST_BOX)
        g_boxes.emplace_back(request->text ? request->text : "");
    return IDOK;
}

TEST(ErpLinkLibrary, ConnectsReadsTheParametersAndDisconnectsFromTheErpProgramFolder) {
    // Declared before the Loaded objects, so it is destroyed after both handles are closed.
    sa::test::TempDir dir("library");
    const fs::path erp = dir / "erp";
    fs::create_directories(erp);
    for (const char* name : kStack)
        fs::copy_file(sa::test::buildBinDir() / name, erp / name);
    sa::erpfixture::build({erp, erp / "datos01", 1});

    Loaded link(erp / "libErpLink.so");
    ASSERT_NE(link.handle, nullptr) << ::dlerror();
    for (const char* name : kStack)
        EXPECT_EQ(sa::test::loadedFrom(link.handle, name), erp.string())
            << name << ": found beside it through RUNPATH $ORIGIN";
    EXPECT_EQ(sa::test::loadedFrom(link.handle, "libQt6Core.so.6"), "") << "no Qt";
    // The mangled name is sa::erplink::ObtenParamVaro(short). The plain ObtenParamVaro is expected
    // among the exports further down, so the two checks together tell the C interface from the C++
    // function behind it.
    EXPECT_EQ(::dlsym(link.handle, "_ZN2sa7erplink14ObtenParamVaroEs"), nullptr)
        << "internals stay hidden";

    // libErpFiles.so is already in the process as part of the stack checked above. Opening the
    // same file again yields a handle to that same copy, so the host callback set through it is
    // the one the loaded ErpLink's file layer uses.
    Loaded files(erp / "libErpFiles.so");
    auto setHost = bind<void (*)(ZubHostCallback, void*)>(files.handle, "ZubSetHostCallback");
    auto query = bind<EjecutaQueryVaroFn>(link.handle, "EjecutaQueryVaro");
    auto names = bind<DameNomEmpresasFn>(link.handle, "DameNomEmpresas");
    auto getParam = bind<GetParamEmpFn>(link.handle, "GetParamEmp");
    auto multimoneda = bind<ParametroFn>(link.handle, "Multimoneda");
    auto clienteSec = bind<ParametroFn>(link.handle, "ClienteSec");
    auto multiAlmacen = bind<ParametroFn>(link.handle, "MultiAlmacen");
    auto redoMontos = bind<ParametroFn>(link.handle, "RedoMontos");
    auto esSecuencial = bind<EsSecuencialFn>(link.handle, "EsSecuencial");
    auto vsDocto = bind<VsDoctoFn>(link.handle, "vs_docto");
    auto existeAlmacen = bind<ExisteAlmacenFn>(link.handle, "ExisteAlmacen");
    auto totaliza = bind<TotalizaFactFn>(link.handle, "TotalizaFact");
    auto facturas = bind<CuantasFactsAsocFn>(link.handle, "CuantasFactsAsoc");
    for (const char* name :
         {"ExisteAlmacenP", "ObtenCliente", "ClienteValido", "CXCxClie", "CXCSaldo",
          "ObtenParamVaro", "Acumula", "AutorizaCre", "ExisteAliasSQL", "GActualiza"})
        EXPECT_NE(::dlsym(link.handle, name), nullptr) << name;
    // bind() reports a missing export without ending the test. This fatal check does end it,
    // before a null function pointer could be called.
    ASSERT_TRUE(setHost && query && names && getParam && multimoneda && clienteSec &&
                multiAlmacen && redoMontos && esSecuencial && vsDocto && existeAlmacen &&
                totaliza && facturas);
    setHost(&recordBox, nullptr);

    // The companies, before any connection.
    const std::string folder = erp.string();
    // The record holds a pointer into `folder`, which is why the string is a named local that
    // outlives the call and not a temporary.
    PARAM_EMPRESAS count{folder.c_str(), 0, -1, {}};
    EXPECT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &count, nullptr), 1);
    EXPECT_EQ(count.count, 1);
    PARAM_EMPRESA company{};
    company.company = 1;
    EXPECT_EQ(query(ERPLINK_OP_COMPANY_DATA, &company, nullptr), 1);
    EXPECT_EQ(text(company.dataDir, 80), (erp / "datos01").string() + "/");
    PARAM_NOM_EMPRESAS list{};
    EXPECT_EQ(names(&list), 1);
    // The name is 23 bytes long in Windows-1252, where the accented letter takes a single byte
    // (0xED). The comparison takes that fixed length from the list entry.
    EXPECT_EQ(std::string(list.names[0], 23), "Distribuidora del Baj\xEDo");

    // Connected through the App Paths entry, as the store programs do.
    setAppPath(erp.string());
    // programDir and dataDir stay empty in this record, so the registry entry has to be set before
    // the connection is made.
    PARAM_CONEXION record{};
    put(record.user, "ADMIN");
    put(record.password, "secreto");
    record.company = 1;
    record.version[0] = 3;
    ASSERT_EQ(query(ERPLINK_OP_CONNECT, &record, nullptr), 1)
        << (record.message ? record.message : "");
    EXPECT_EQ(record.error, 0);
    const char* parameters = getParam();
    ASSERT_NE(parameters, nullptr);
    // The names are 18-byte fields padded with blanks, so the expected texts carry their padding.
    // They sit in adjacent pairs: 208 + 18 = 226 and 1281 + 18 = 1299.
    EXPECT_EQ(std::string(parameters + 208, 18), "IEPS              ");
    EXPECT_EQ(std::string(parameters + 226, 18), "Impuesto 2        ");
    EXPECT_EQ(std::string(parameters + 1281, 18), "Impuesto 3        ");
    EXPECT_EQ(std::string(parameters + 1299, 18), "IVA               ");
    EXPECT_EQ(std::string(parameters + 1480, 18), "IVA               ");
    EXPECT_EQ(text(parameters + 257, 79), (erp / "datos01").string() + "/");
    EXPECT_EQ(multimoneda(), 1);
    EXPECT_EQ(clienteSec(), 1);
    EXPECT_EQ(multiAlmacen(), 0);
    EXPECT_EQ(redoMontos(), 0);
    EXPECT_EQ(esSecuencial(0, 1), 1);
    EXPECT_EQ(vsDocto(0), 1);
    EXPECT_EQ(existeAlmacen(100), 122);
    double total = 0;
    // Both keys are padded on the left with blanks, to 5 and 7 characters, the widths that
    // salesRecords() uses for the customer and the document number. Success is 0 here, unlike the
    // calls around it that answer 1.
    EXPECT_EQ(totaliza("    1", "      1", &total), 0);
    EXPECT_NEAR(total, 32.2, 1e-9);
    EXPECT_EQ(facturas("1", 0, 0), 1);
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, &record, nullptr), 1);
    // Nothing has been shown up to here, so the first box looked at further down must come from
    // the failed connection.
    EXPECT_TRUE(g_boxes.empty());

    // A file that cannot be opened: the file layer's box goes to the host, the
    // connection answers 139 with ErpProc's text.
    fs::remove(erp / "datos01" / "ACUM.D01");
    // Cleared so that the 139 checked below can only have been set by this second connection. The
    // rest of the record is used again as it was.
    record.error = 0;
    EXPECT_EQ(query(ERPLINK_OP_CONNECT, &record, nullptr), 0);
    EXPECT_EQ(record.error, 139);
    ASSERT_NE(record.message, nullptr);
    EXPECT_STREQ(record.message,
                 "No se pudieron abrir los archivos de trabajo o no se pudo conectar a la BD.");
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_NE(g_boxes.front().find("ACUM.D01"), std::string::npos) << g_boxes.front();
    // Disconnecting is expected to answer 1 even though the connection before it failed.
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, &record, nullptr), 1);
    setHost(nullptr, nullptr);
}

// An order written through operation 6 of the loaded library, read back from the
// company's data file byte for byte and through operation 2 and ProcesoLectura.
TEST(ErpLinkLibrary, WritesAnOrderThroughOperationSixAndReadsItBack) {
    sa::test::TempDir dir("library");
    const fs::path erp = dir / "erp";
    fs::create_directories(erp);
    for (const char* name : kStack)
        fs::copy_file(sa::test::buildBinDir() / name, erp / name);
    sa::erpfixture::build({erp, erp / "datos01", 1});
    Loaded link(erp / "libErpLink.so");
    ASSERT_NE(link.handle, nullptr) << ::dlerror();
    auto query = bind<EjecutaQueryVaroFn>(link.handle, "EjecutaQueryVaro");
    auto lectura = bind<ProcesoLecturaFn>(link.handle, "ProcesoLectura");
    auto escritura = bind<ProcesoEscrituraFn>(link.handle, "ProcesoEscritura");
    ASSERT_TRUE(query && lectura && escritura);

    // Here the record itself names the program folder, while the user and the password stay empty.
    PARAM_CONEXION record{};
    put(record.programDir, erp.string());
    record.company = 1;
    record.version[0] = 3;
    ASSERT_EQ(query(ERPLINK_OP_CONNECT, &record, nullptr), 1)
        << (record.message ? record.message : "");

    // Order of customer 2 (seller 2 at 3 %), 12 April 2024, two lines, numbered by
    // the ERP, with an observation.
    std::string image =
        salesDocument('P', "2", date(12, 4, 2024), {{"B002", 2, 25.0}, {"D004", 1, 85.5}});
    // The writer receives a pointer to the modifiable image. The expected records are built from
    // this untouched copy, so they do not depend on what the call leaves in the buffer.
    const std::string given = image;
    PARAM_DOCTO d{};
    d.record = image.data();
    d.observation1 = "Urgente";
    ASSERT_EQ(query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d, nullptr), 1)
        << d.error << " " << (d.message ? d.message : "");
    EXPECT_EQ(std::string(d.key), "      3");

    const fs::path fact = erp / "datos01" / "FACT.D01";
    // The expected header is the caller's 260 bytes with just the fields replaced that the writer
    // fills in. The rest of the record has to come through unchanged.
    std::string header = given.substr(0, 260);
    header.replace(2, 7, "      3");           // the orders' last number + 1
    header.replace(16, 5, "    2");            // the customer's seller
    header.replace(34, 3, date(12, 5, 2024));  // + 30 days of credit
    // 2 x 25.0 + 1 x 85.5 = 135.5, and 3 % of it is about 4.065. The record is compared byte for
    // byte, so the last bit of the double counts: rearranging these factors could change it.
    put(header, 77, 135.5 * 3.0 * 0.01);       // 3 % of 135.5
    put<std::int32_t>(header, 114, 1);         // the first observation
    // Records count from 0, the control record. The header lands in record 9 and its two lines in
    // 10 and 11.
    EXPECT_EQ(recordOf(fact, 260, 9), header);
    for (unsigned n = 1; n <= 2; ++n) {
        // The caller's line: its 163 bytes right after the header and the lines before
        // it; the record holds them followed by zeros.
        std::string line = given.substr(260 + 163 * (n - 1), 163) + std::string(97, '\0');
        line.replace(2, 7, "      3");
        // The line receives the rate, 3 as a float, where the header holds the computed amount as
        // a double at the same offset.
        put(line, 77, 3.0f);
        line[111] = 'A';
        EXPECT_EQ(recordOf(fact, 260, 9 + n), line) << "line " << n;
    }
    // The control record moves along with the write: 11 is the record of the second line, the last
    // one written, and 3 is the number just given to the order.
    const std::string control = recordOf(fact, 260, 0);
    EXPECT_EQ(at<std::int32_t>(control, 0), 11);
    EXPECT_EQ(at<std::int32_t>(control, 16), 3);
    EXPECT_EQ(control.substr(45, 3), date(12, 4, 2024));

    // Operation 2 finds it with its lines.
    PARAM_CONSULTA c{};
    // The key is the type letter followed by the number padded to 7 characters.
    c.key = "P      3";
    ASSERT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c, nullptr), 1) << c.error;
    // Reading returns whole 260-byte records, unlike the packed block given to the writer, so the
    // second line starts at 520 and not at 423. Only the 163 bytes that a caller supplies are
    // compared in each line.
    const std::string read(static_cast<const char*>(c.record), 3 * 260);
    EXPECT_EQ(read.substr(0, 260), header);
    EXPECT_EQ(read.substr(260, 163), recordOf(fact, 260, 10).substr(0, 163));
    EXPECT_EQ(read.substr(520, 163), recordOf(fact, 260, 11).substr(0, 163));

    // The reader export: the last order, and its observation.
    PARAM_LECTURA l{};
    // The same record goes through the whole series: action 1 starts the reader, 11 moves to the
    // last document, 3 hands out its data, 6 fetches an observation and 2 ends the reader. Between
    // the steps only the fields that change are set.
    l.entity = 1;
    l.action = 1;
    ASSERT_EQ(lectura(&l), 1);
    l.action = 11;
    ASSERT_EQ(lectura(&l), 1);
    l.action = 3;
    ASSERT_EQ(lectura(&l), 1);
    EXPECT_EQ(l.lines, 2);
    // The first byte is the record kind ('1' for a header), so the type and the number start one
    // byte in.
    EXPECT_EQ(std::string(static_cast<const char*>(l.record) + 1, 8), "P      3");
    l.action = 6;
    // For action 3 this field was an answer, the count of lines. Here it is set by the caller
    // before asking for the observation.
    l.lines = 1;
    ASSERT_EQ(lectura(&l), 1);
    EXPECT_STREQ(l.observation, "Urgente");
    l.action = 2;
    EXPECT_EQ(lectura(&l), 1);
    PARAM_DOCTO none{};
    none.kind = 1;
    none.action = 2;
    EXPECT_EQ(escritura(&none), 1) << "no writer kept";
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, &record, nullptr), 1);
}

// The version is read from the file in the build folder without loading it. The block name joins
// two hexadecimal numbers, language 080A and code page 04E4, which is 1252.
TEST(ErpLinkLibrary, CarriesItsFileVersion) {
    const fs::path file = sa::test::buildBinDir() / "libErpLink.so";
    EXPECT_EQ(sa::pe::readVersionString(file, "080A04E4", "FileVersion"), "3.6.2.23");
}

}  // namespace
}  // namespace erplinktest

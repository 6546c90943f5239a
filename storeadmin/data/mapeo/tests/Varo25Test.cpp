// The ERP unit's mappers against records laid out by hand (the offsets of the ERP's
// records), each checked field by field in a store created from the shipped
// dictionary.
#include "mapeo/Varo25.h"

#include "dbcreate/BaseDatos.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstdint>
#include <cstring>
#include <map>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using namespace sa::mapeo;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A record of n bytes, zero-filled, with fields laid in at their offsets (texts given
// in Windows-1252, as the ERP keeps them).
struct Registro {
    // The length is fixed here and the fillers below replace bytes in place, so a field must lie
    // wholly inside the n bytes; offsets that are not filled in keep reading as zero.
    explicit Registro(std::size_t n) : bytes(n, '\0') {}
    Registro& texto(int at, int largo, const std::string& valor) {
        std::string campo = valor;
        // Pads a short value with spaces to the field's width and cuts a longer one. texto(17, 40,
        // ...) therefore overwrites bytes 17 to 56 whatever the text's length, and neighbouring
        // fields stay where they are.
        campo.resize(static_cast<std::size_t>(largo), ' ');
        bytes.replace(static_cast<std::size_t>(at), campo.size(), campo);
        return *this;
    }
    // The argument's type sets how many bytes are written: 16.0f fills four, 98.0 fills eight. A
    // literal of the wrong type would spill into the next field or leave part of this one at zero.
    template <typename T>
    Registro& numero(int at, T valor) {
        // Copied bytewise because the record packs its numbers without alignment, such as a float
        // at offset 79 or a double at 179.
        std::memcpy(bytes.data() + at, &valor, sizeof valor);
        return *this;
    }
    Registro& byte(int at, unsigned char valor) {
        bytes[static_cast<std::size_t>(at)] = static_cast<char>(valor);
        return *this;
    }
    // The pointer lasts as long as the Registro. A temporary, as in producto().data(), lives until
    // the end of the full expression, which covers the mapper call it is passed to but nothing
    // after it.
    const char* data() const { return bytes.data(); }
    std::string bytes;
};

using Esperado = std::map<QString, QVariant>;

// Gives each test its own folder with a newly created store and an open database. Members are
// destroyed in reverse order of declaration, so bd goes before the session it was built on, and
// dir goes last.
struct Mapeo : ::testing::Test {
    sa::test::TempDir dir{"mapeo"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bd;

    void SetUp() override {
        const fs::path registro = dir / "Tiendas";
        const fs::path tienda = registro / "Tienda1";
        fs::create_directories(tienda);
        // The registry must be built first: createDatabaseOf takes its folder as the source of the
        // Ventas15Tiendas definition and creates the store in the second folder. The database can
        // be opened after that.
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        sesion = std::make_unique<Session>(QStringLiteral("prueba"));
        bd = std::make_unique<Database>(*sesion, q(tienda));
    }

    // Opens a new Table on the shared database at each call, so the checks read rows through a
    // different handle from the one the mapper wrote with.
    std::unique_ptr<Table> tabla(const char* nombre) {
        auto t = std::make_unique<Table>(*bd, QString::fromLatin1(nombre));
        t->open();
        return t;
    }

    long long filas(const char* nombre) { return tabla(nombre)->recordCount(); }

    // Every expected field of the table's only row (or the row of `clave`).
    void revisa(const char* nombre, const Esperado& esperado, const QVariantList& clave = {}) {
        // A failed ASSERT here returns from this helper and not from the calling test, which goes
        // on with its next statement.
        auto t = tabla(nombre);
        if (clave.isEmpty())
            ASSERT_TRUE(t->first());
        else
            ASSERT_TRUE(t->findKey(clave));
        for (const auto& [campo, valor] : esperado) {
            SCOPED_TRACE(campo.toStdString());
            const Field f = t->field(campo);
            // The C++ type of the expected value picks the comparison: 10.0 is compared with a
            // tolerance, 0 as an integer, false as a boolean and a literal in quotes as text.
            // Writing 10 for 10.0 would change the accessor used.
            switch (valor.typeId()) {
                case QMetaType::Double:
                    EXPECT_NEAR(f.asFloat(), valor.toDouble(), 1e-6);
                    break;
                case QMetaType::Bool:
                    EXPECT_EQ(f.asBoolean(), valor.toBool());
                    break;
                case QMetaType::Int:
                    EXPECT_EQ(f.asInteger(), valor.toInt());
                    break;
                case QMetaType::QDate:
                    EXPECT_EQ(f.asDate(), valor.toDate());
                    break;
                default:
                    // A default-built QVariant has no type of its own and lands here. It stands
                    // for "no value", which either a null field or an empty text satisfies.
                    if (valor.isNull())
                        EXPECT_TRUE(f.isNull() || f.asString().isEmpty());
                    else
                        EXPECT_EQ(f.asString(), valor.toString());
            }
        }
    }
};

// A product record with a different value in each price. The function shares its name with the
// scope that holds kLargo; producto::kLargo still resolves because name lookup before :: ignores
// functions. The description's literal is split after \xF1 because the following "a" is a
// hexadecimal digit and would be read as part of the escape.
Registro producto() {
    Registro r(producto::kLargo);
    r.texto(0, 16, "A001")
        .texto(17, 40,
               "Martillo de u\xF1"
               "a")
        .texto(64, 5, "LIN01")
        .numero(79, 16.0f)
        .numero(83, 2.5f)
        .numero(179, 98.0)
        .byte(223, 'I')
        .texto(253, 2, " 1")
        .numero(263, 1.25)
        .numero(271, 0.5)
        .texto(359, 2, "E1");
    // Five prices, eight bytes apart: 10.0 at offset 117, 11.0 at 125, 12.0 at 133, 13.0 at 141
    // and 14.0 at 149. Distinct values reveal a mapper that reads the wrong slot.
    for (int lista = 0; lista < 5; ++lista)
        r.numero(117 + 8 * lista, 10.0 + lista);
    return r;
}

// With price list 0 the selling price equals the first price, 10.0. The second to fourth prices go
// to PRECIO2 to PRECIO4 and the fifth, 14.0, becomes PRECIO_MINIMO. The currency key laid in as "
// 1" is expected without its leading space.
TEST_F(Mapeo, ProductCarriesEveryFieldOfItsRecord) {
    auto t = tabla("PRODUCTOS");
    ASSERT_TRUE(AgregaProducto(*t, producto().data(), 0));
    revisa("PRODUCTOS", {{"CVE_PRODUCTO", "A001"},
                         {"DESCRIP_CORT", QStringLiteral("Martillo de uña")},
                         {"PRECIO", 10.0},
                         {"PRECIO_VENTAS", 10.0},
                         {"PRECIO_MINIMO", 14.0},
                         {"IMAGEN_C", "Imagenes/vineta_C.jpg"},
                         {"IMAGEN_D", "Imagenes/vineta.jpg"},
                         {"IMPUESTO1", 16.0},
                         {"IMPUESTO2", 2.5},
                         {"SUSPENDIDO", false},
                         {"EXISTENCIA", 98.0},
                         {"CVE_LINEA", "LIN01"},
                         {"VER_PCRUZADOS", true},
                         {"DISPO_ENLINEA", true},
                         {"LISTADO", 0},
                         {"OMITIR_IMAGEN", false},
                         {"NUM_MONED", "1"},
                         {"TIPOPROD", "I"},
                         {"CVEESQIMP", "E1"},
                         {"PRECIO2", 11.0},
                         {"PRECIO3", 12.0},
                         {"PRECIO4", 13.0},
                         {"PESO_KG", 1.25},
                         {"VOLUMEN", 0.5}});
}

// The list argument counts from zero, so 2 selects 10.0 + 2 = 12.0. PRECIO must stay at the first
// price whichever list is chosen.
TEST_F(Mapeo, ProductWithPriceListTwoSellsAtTheThirdPrice) {
    auto t = tabla("PRODUCTOS");
    ASSERT_TRUE(AgregaProducto(*t, producto().data(), 2));
    revisa("PRODUCTOS", {{"PRECIO", 10.0}, {"PRECIO_VENTAS", 12.0}});
}

TEST_F(Mapeo, ProductAlreadyInTheStoreIsLeftAlone) {
    auto t = tabla("PRODUCTOS");
    // The row is posted before the mapper runs, so that it is a stored row with the record's key.
    // The mapper must then answer false and keep the local description instead of the record's.
    t->append();
    t->setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("A001"));
    t->setValue(QStringLiteral("DESCRIP_CORT"), QStringLiteral("Propia"));
    t->post();
    EXPECT_FALSE(AgregaProducto(*t, producto().data(), 0));
    EXPECT_EQ(filas("PRODUCTOS"), 1);
    revisa("PRODUCTOS", {{"DESCRIP_CORT", "Propia"}});
}

TEST_F(Mapeo, NullRecordAppendsNothing) {
    for (const char* nombre : {"PRODUCTOS", "CLIENTES", "POLITICAS", "LINEAS", "MONEDAS", "CONCCXC",
                               "VENDEDORES", "ESQIMPUESTOS"}) {
        auto t = tabla(nombre);
        SCOPED_TRACE(nombre);
        const std::string n = nombre;
        // ESQIMPUESTOS has no comparison of its own and takes the final branch. A table added to
        // the list above needs its own condition here, or its test would run the tax scheme
        // mapper.
        const bool r = n == "PRODUCTOS"    ? AgregaProducto(*t, nullptr, 0)
                       : n == "CLIENTES"   ? AgregaCliente(*t, nullptr, false)
                       : n == "POLITICAS"  ? AgregaPolitica(*t, nullptr)
                       : n == "LINEAS"     ? AgregaLinea(*t, nullptr)
                       : n == "MONEDAS"    ? AgregaMoneda(*t, nullptr)
                       : n == "CONCCXC"    ? AgregaConceptoCxC(*t, nullptr)
                       : n == "VENDEDORES" ? AgregaVendedor(*t, nullptr)
                                           : AgregaEsquemaImpuestos(*t, nullptr);
        EXPECT_FALSE(r);
        EXPECT_EQ(t->recordCount(), 0);
    }
}

// The key varies by test while the remaining fields stay fixed. The literal is split after \xED
// for the same reason as in producto(): the next letter is a hexadecimal digit. The credit days
// name std::int16_t explicitly, since a plain 30 would be written as a four-byte int.
Registro cliente(const std::string& clave) {
    Registro r(cliente::kLargo);
    r.texto(0, 5, clave)
        .byte(5, 's')
        .texto(6, 60,
               "Ferreter\xED"
               "a Luna")
        .texto(66, 15, "FLU900101AB1")
        .texto(81, 40, "Av. Ju\xE1rez 10")
        .texto(121, 30, "Toluca")
        .texto(151, 5, "50000")
        .texto(156, 25, "722 000 0000")
        .texto(225, 5, "MAY")
        .numero<std::int16_t>(230, 30)
        .texto(235, 5, "V01")
        .numero(240, 5.0f)
        .numero(244, 1000.0)
        .numero(252, 250.0)
        .texto(272, 20, "Centro")
        .texto(292, 25, "722 111 1111")
        .texto(317, 60, "compras@luna.example")
        .byte(545, 'S')
        .numero(548, 4.0f);
    return r;
}

// The customer key keeps its leading spaces, "   12", unlike the product's currency key. The state
// byte is a lower-case 's' and must still set both suspension fields. Credit is granted because
// the balance of 250.0 is below the limit of 1000.0.
TEST_F(Mapeo, CustomerCarriesEveryFieldOfItsRecord) {
    auto t = tabla("CLIENTES");
    ASSERT_TRUE(AgregaCliente(*t, cliente("   12").data(), false));
    revisa("CLIENTES", {{"CVE_CLIENTE", "   12"},
                        {"NOMBRE", QStringLiteral("Ferretería Luna")},
                        {"SUSPENDIDOVARO", true},
                        {"SUSPENDIDO", true},
                        {"RFC", "FLU900101AB1"},
                        {"DIRECCION", QStringLiteral("Av. Juárez 10")},
                        {"POBLACION", "Toluca"},
                        {"CP", "50000"},
                        {"TELEFONO", "722 000 0000"},
                        {"FAX", "722 111 1111"},
                        {"CLASIFICACION", "MAY"},
                        {"DESCUENTO", 5.0},
                        {"SALDO", 250.0},
                        {"COLONIA", "Centro"},
                        {"DIASCREDITO", 30},
                        {"LIM_CREDITO", 1000.0},
                        {"CREDITO", true},
                        {"EMAIL", "compras@luna.example"},
                        {"CVE_VEND", "V01"},
                        {"RETXFLETE", "S"},
                        {"PORCRETEN", 4.0}});
}

// For the key MOSTR the mapper must ignore the name in the record, "Ferretería Luna", and store
// the key in its place.
TEST_F(Mapeo, CounterSaleCustomerKeepsItsKeyAsName) {
    auto t = tabla("CLIENTES");
    ASSERT_TRUE(AgregaCliente(*t, cliente("MOSTR").data(), false));
    revisa("CLIENTES", {{"NOMBRE", "MOSTR"}});
}

// The record still holds an address at offset 317. With the last argument true the mapper must not
// take it, and EMAIL has to end up null or empty.
TEST_F(Mapeo, CustomersOfAnOldErpArriveWithoutMail) {
    auto t = tabla("CLIENTES");
    ASSERT_TRUE(AgregaCliente(*t, cliente("    1").data(), true));
    revisa("CLIENTES", {{"EMAIL", QVariant()}});
}

TEST_F(Mapeo, CustomerAlreadyInTheStoreIsNotAppended) {
    auto t = tabla("CLIENTES");
    ASSERT_TRUE(AgregaCliente(*t, cliente("    1").data(), false));
    // The same record again: the first call's row now holds the key, so the answer is false and
    // the count stays at one.
    EXPECT_FALSE(AgregaCliente(*t, cliente("    1").data(), false));
    EXPECT_EQ(filas("CLIENTES"), 1);
}

TEST_F(Mapeo, CustomerOverItsLimitHasNoCredit) {
    auto t = tabla("CLIENTES");
    Registro r = cliente("    2");
    // Raises the balance to exactly the limit of 1000.0 stored at offset 244. This is the boundary
    // case: a balance equal to the limit already means no credit.
    r.numero(252, 1000.0);
    ASSERT_TRUE(AgregaCliente(*t, r.data(), false));
    revisa("CLIENTES", {{"CREDITO", false}});
}

// A policy record whose dates are single bytes in the order day, month, year, followed by hour and
// minute: the start at 78 to 82 and the end at 83 to 87. The start year is a parameter so that a
// test can blank it.
Registro politica(unsigned char anio) {
    Registro r(catalogo::politica::kLargo);
    r.texto(0, 20, "Mayoreo")
        .byte(20, 'A')
        .texto(21, 16, "A001")
        .texto(37, 16, "Z999")
        .texto(53, 6, "LIN01")
        .numero(59, 12.0)
        .texto(67, 5, "    1")
        .texto(72, 6, "MAY")
        .byte(78, 15)
        .byte(79, 3)
        .byte(80, anio)
        .byte(81, 8)
        .byte(82, 30)
        .byte(83, 31)
        .byte(84, 12)
        .byte(85, 125)
        .byte(86, 20)
        .byte(87, 45)
        .byte(88, 'P')
        .byte(89, 'M')
        .byte(90, '2')
        .numero(91, 7.5)
        .numero(99, 100.0)
        .numero(107, 3.0);
    return r;
}

// Year bytes count from 1900: 124 gives 2024 for the start date and 125 gives 2025 for the end
// date. The customer key "    1" keeps its padding, as it does in CLIENTES.
TEST_F(Mapeo, PolicyCarriesEveryFieldOfItsRecord) {
    auto t = tabla("POLITICAS");
    ASSERT_TRUE(AgregaPolitica(*t, politica(124).data()));
    revisa("POLITICAS",
           {{"DESCR", "Mayoreo"}, {"ST", "A"},           {"CLV_INI", "A001"},
            {"CLV_FIN", "Z999"},  {"LIN_PROD", "LIN01"}, {"VOL_MIN", 12.0},
            {"CLIE", "    1"},    {"CLAS_CLIE", "MAY"},  {"V_DFECH", QDate(2024, 3, 15)},
            {"DHRA", 8},          {"DMIN", 30},          {"V_HFECH", QDate(2025, 12, 31)},
            {"HHRA", 20},         {"HMIN", 45},          {"T_POL", "P"},
            {"PRC_MON", "M"},     {"LISTA_PREC", "2"},   {"VAL", 7.5},
            {"LIMUNIVTA", 100.0}, {"NUMUNIVEN", 3.0}});
}

// A zero year byte means no date, even though day 15 and month 3 are still filled in; it must not
// turn into a date in 1900.
TEST_F(Mapeo, PolicyWithYearByteZeroHasNoStartDate) {
    auto t = tabla("POLITICAS");
    ASSERT_TRUE(AgregaPolitica(*t, politica(0).data()));
    auto r = tabla("POLITICAS");
    ASSERT_TRUE(r->first());
    EXPECT_TRUE(r->field(QStringLiteral("V_DFECH")).isNull());
}

TEST_F(Mapeo, LineCarriesKeyAndDescriptionOnce) {
    auto t = tabla("LINEAS");
    Registro r(catalogo::linea::kLargo);
    r.texto(0, 5, "LIN01").texto(5, 20, "Herramientas");
    ASSERT_TRUE(AgregaLinea(*t, r.data()));
    // The handle t is reused on purpose: the mapper has to find the row it has just added through
    // the same open table.
    EXPECT_FALSE(AgregaLinea(*t, r.data()));
    EXPECT_EQ(filas("LINEAS"), 1);
    revisa("LINEAS", {{"CLV_LIN", "LIN01"}, {"DESC_LIN", "Herramientas"}});
}

// The bytes at 30 to 32 are day 2, month 1 and year 126, which makes 2 January 2026. The key " 2"
// is stored trimmed as "2". The rates 17.5 and 0.25 are exact in a float, so widening them to
// double adds no error.
TEST_F(Mapeo, CurrencyCarriesEveryFieldOfItsRecordOnce) {
    auto t = tabla("MONEDAS");
    Registro r(catalogo::moneda::kLargo);
    r.texto(0, 2, " 2")
        .texto(2, 20,
               "D\xF3"
               "lar")
        .texto(22, 4, "US$")
        .numero(26, 17.5f)
        .byte(30, 2)
        .byte(31, 1)
        .byte(32, 126)
        .byte(33, 'S')
        .byte(34, 'F')
        .numero(35, 0.25f)
        .byte(39, 'N');
    ASSERT_TRUE(AgregaMoneda(*t, r.data()));
    EXPECT_FALSE(AgregaMoneda(*t, r.data()));
    EXPECT_EQ(filas("MONEDAS"), 1);
    revisa("MONEDAS", {{"NUM_MONED", "2"},
                       {"DESCR", QStringLiteral("Dólar")},
                       {"SIMBOLO", "US$"},
                       {"TCAMBIO", 17.5},
                       {"FULTCAMB", QDate(2026, 1, 2)},
                       {"SIMBWIN", "S"},
                       {"FMTWIN", "F"},
                       {"DESLIZ", 0.25},
                       {"AUTODESLIZ", "N"}});
}

// The type byte is laid in as a lower-case 'a' and expected as "A", so the mapper must raise its
// case. The concept numbers are single bytes read as integers, not as digits.
TEST_F(Mapeo, ConceptCarriesEveryFieldOfItsRecordOnce) {
    auto t = tabla("CONCCXC");
    Registro r(catalogo::concepto::kLargo);
    r.byte(0, 7)
        .texto(1, 17, "Abono tarjeta")
        .byte(18, 'a')
        .texto(19, 28, "1105-001")
        .byte(47, 'S')
        .byte(48, 3)
        .byte(49, 'C');
    ASSERT_TRUE(AgregaConceptoCxC(*t, r.data()));
    EXPECT_FALSE(AgregaConceptoCxC(*t, r.data()));
    EXPECT_EQ(filas("CONCCXC"), 1);
    revisa("CONCCXC", {{"NUM_CPTO", 7},
                       {"DESCR", "Abono tarjeta"},
                       {"TIPO", "A"},
                       {"CUEN_CONT", "1105-001"},
                       {"CON_REFER", "S"},
                       {"GEN_CPTO", 3},
                       {"T_CRED", "C"}});
}

// Only the key and the state byte vary. The mail starts at 45, and the gap between the name's end
// at 36 and that offset stays zero.
Registro vendedor(const std::string& clave, char estado) {
    Registro r(vendedor::kLargo);
    r.texto(0, 5, clave).byte(5, static_cast<unsigned char>(estado));
    r.texto(6, 30, "Ana P\xE9rez").texto(45, 60, "ana@tienda.example");
    return r;
}

TEST_F(Mapeo, SellerCarriesEveryFieldOfItsRecord) {
    auto t = tabla("VENDEDORES");
    ASSERT_TRUE(AgregaVendedor(*t, vendedor("V01", 'A').data()));
    revisa("VENDEDORES", {{"CVE_VEND", "V01"},
                          {"NOMBRE", QStringLiteral("Ana Pérez")},
                          {"SUSPENDIDO", false},
                          {"CORREO", "ana@tienda.example"}});
    EXPECT_FALSE(AgregaVendedor(*t, vendedor("V01", 'A').data()));
    EXPECT_EQ(filas("VENDEDORES"), 1);
}

// True does not prove that a row was added: a seller in state 'B' is passed over and still counts
// as handled. Code that needs the number of new rows has to look at the table.
TEST_F(Mapeo, RemovedSellerIsSkippedButAnswersTrue) {
    auto t = tabla("VENDEDORES");
    EXPECT_TRUE(AgregaVendedor(*t, vendedor("V02", 'B').data()));
    EXPECT_EQ(filas("VENDEDORES"), 0);
}

// 0.123456 must be stored rounded to five decimals, 0.12346. The two differ by 0.000004, more than
// the 0.000001 tolerance in revisa, so an unrounded value fails. Application bytes 1 and 3 are
// kept as text, while 7 becomes "0".
TEST_F(Mapeo, TaxSchemeRoundsItsTaxesAndMapsItsApplicationBytes) {
    auto t = tabla("ESQIMPUESTOS");
    Registro r(149);
    r.texto(0, 2, " 1").texto(2, 40, "IVA general");
    const float impuestos[] = {16.0f, 0.123456f, 8.0f, 0.0f};
    const unsigned char aplica[] = {1, 3, 7, 0};
    // Each tax takes five bytes, a four-byte float and its application byte: for i = 1 the float
    // is at 47 and the byte at 51.
    for (int i = 0; i < 4; ++i)
        r.numero(42 + 5 * i, impuestos[i]).byte(46 + 5 * i, aplica[i]);
    ASSERT_TRUE(AgregaEsquemaImpuestos(*t, r.data()));
    revisa("ESQIMPUESTOS", {{"CVEESQIMPU", "1"},
                            {"DESCRIPESQ", "IVA general"},
                            {"IMPUESTO1", 16.0},
                            {"IMPUESTO2", 0.12346},
                            {"IMPUESTO3", 8.0},
                            {"IMPUESTO4", 0.0},
                            {"IMP1APLICA", "1"},
                            {"IMP2APLICA", "3"},
                            {"IMP3APLICA", "0"},
                            {"IMP4APLICA", "0"}});
}

}  // namespace

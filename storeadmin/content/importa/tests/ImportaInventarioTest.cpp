// The product import without its window: the filter test over ERP product records
// laid out by hand, and runs against a fixture ERP company (the build's ERP stack
// copied into its program folder) into the example store of an installation built in
// a temporary folder, placed through the central data module.
#include "importa/ImportaInventarioData.h"

#include "importa/AltaProducto.h"

#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "erpfixture/ErpFixture.h"
#include "error/Error.h"
#include "interfaz/Interfaz.h"
#include "mapeo/Varo25.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "win/Cp1252.h"
#include "win/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Query;
using sa::tabledb::Table;

namespace {

// Same conversion as in the window's tests: the path's bytes are taken as UTF-8.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// --- the filters -------------------------------------------------------------------------

struct Producto {
    // The defaults describe a product that passes the options of todas(): an ordinary 'I' product
    // on a chosen line. A case then changes just the field it is about.
    std::string clave = "A001";
    char tipo = 'I';
    char serie = 'N';
    std::string linea = "LIN01";
    double existencia = 10;
    double ventaAnual = 0;
    // Dates are three bytes: day, month and years since 1900. 15 March 2024 is {15, 3, 124}, and
    // all zeros mean that there is no date.
    std::array<unsigned char, 3> ultimaCompra{0, 0, 0};
    std::array<unsigned char, 3> ultimaVenta{0, 0, 0};
};

// Lays out a raw ERP product record: kLargo zero bytes with the tested fields written at fixed
// offsets. These have to agree with the ones PasaFiltro reads, or a case would test the wrong
// bytes. Fields not set here stay zero.
std::string registro(const Producto& p) {
    std::string r(sa::mapeo::producto::kLargo, '\0');
    std::string clave = p.clave;
    // Text fields have a fixed width and are filled with blanks: "A001" gets 12 of them, and an
    // empty line becomes five blanks, which is how a product without a line looks. A longer value
    // would be cut.
    clave.resize(16, ' ');
    r.replace(0, 16, clave);
    std::string linea = p.linea;
    linea.resize(5, ' ');
    r.replace(64, 5, linea);
    r[57] = p.serie;
    r[223] = p.tipo;
    // The numbers are copied byte by byte because these offsets are not multiples of eight, so the
    // buffer cannot be treated as holding an aligned double.
    std::memcpy(r.data() + 179, &p.existencia, 8);
    std::memcpy(r.data() + 203, &p.ventaAnual, 8);
    std::memcpy(r.data() + 157, p.ultimaCompra.data(), 3);
    std::memcpy(r.data() + 168, p.ultimaVenta.data(), 3);
    return r;
}

// Starting point of the filter cases: default filters with two chosen lines. "Sin línea" is left
// out on purpose, so products without a line are refused until a case adds it.
OpcionesInventario todas() {
    OpcionesInventario o;
    o.lineas = {QStringLiteral("LIN01"), QStringLiteral("LIN02")};
    return o;
}

// filtro changes a fresh todas(), producto is the record put to the test, and pasa is the verdict
// expected from PasaFiltro.
struct CasoFiltro {
    const char* nombre;
    std::function<void(OpcionesInventario&)> filtro;
    Producto producto;
    bool pasa;
};

TEST(FiltroInventario, ProductPassesAsEachFilterSays) {
    // Builds the stock filter from a comparison code and a quantity in text form. As the cases
    // show, 1 is equal, 2 greater, 3 greater or equal, 4 less and 5 less or equal; a code outside
    // these, such as 7, lets nothing through.
    const auto existencia = [](int incluye, const char* cantidad) {
        return [=](OpcionesInventario& o) {
            o.filtros.existenciaIncluye = incluye;
            o.filtros.existenciaCantidad = QString::fromLatin1(cantidad);
        };
    };
    const auto conStock = [](double s) {
        Producto p;
        p.existencia = s;
        return p;
    };
    // Range types: 0 has only a start date, 1 only an end date, 2 both and 3 none. With types 0 to
    // 2 a product that has no date fails; with type 3 the date is not looked at.
    const auto venta = [](int tipo, std::optional<QDate> desde, std::optional<QDate> hasta) {
        return [=](OpcionesInventario& o) {
            o.filtros.tipoRangoUltimaVenta = tipo;
            o.filtros.ultimaVentaFechaInicial = desde;
            o.filtros.ultimaVentaFechaFinal = hasta;
        };
    };
    // The year counts from 1900, so 124 is 2024 and 123 is 2023.
    const auto vendido = [](unsigned char d, unsigned char m, unsigned char a) {
        Producto p;
        p.ultimaVenta = {d, m, a};
        return p;
    };
    const auto linea = [](const char* l) {
        Producto p;
        p.linea = l;
        return p;
    };
    // A mask widens the choice of lines: "AB" is not among the chosen LIN01 and LIN02 but passes
    // because it fits "A?", where ? stands for one character. "BA" fits neither the list nor the
    // mask.
    const auto mascara = [](OpcionesInventario& o) { o.mascaras = {QStringLiteral("A?")}; };
    const auto clave = [](const char* c) {
        Producto p;
        p.clave = c;
        return p;
    };
    // Both ends belong to the range. The record holds "C" followed by 15 blanks and still has to
    // equal the end key "C", whereas "C1" is already beyond it.
    const auto rango = [](OpcionesInventario& o) {
        o.filtros.cveArticuloInicial = QStringLiteral("B");
        o.filtros.cveArticuloFinal = QStringLiteral("C");
    };
    // 'I', 'S' and 'K' each have a tick box of their own. A kind without one, such as 'G', passes
    // even with all three unticked.
    const auto tipo = [](char t) {
        Producto p;
        p.tipo = t;
        return p;
    };
    const QDate enero(2024, 1, 1), junio(2024, 6, 30);
    // Most cases move one condition away from the defaults, which makes the name of a failing case
    // point at the filter concerned. Limits are tried on the boundary itself, such as a stock of
    // exactly 10 and a sale on the last day of the range.
    const CasoFiltro casos[] = {
        {"all", [](OpcionesInventario&) {}, Producto{}, true},
        {"stock >= 10 at 10", existencia(3, "10"), conStock(10), true},
        {"stock >= 10 at 9.5", existencia(3, "10"), conStock(9.5), false},
        {"stock == 10 at 10", existencia(1, "10"), conStock(10), true},
        {"stock > 10 at 10", existencia(2, "10"), conStock(10), false},
        {"stock < 10 at 9.5", existencia(4, "10"), conStock(9.5), true},
        {"stock <= 10 at 11", existencia(5, "10"), conStock(11), false},
        {"unknown comparison", existencia(7, "10"), conStock(10), false},
        {"annual sales > 5 at 0",
         [](OpcionesInventario& o) {
             // Uses the same comparison codes as the stock filter: 2 is greater, and the default
             // annual sales of 0 are not above 5.
             o.filtros.ventaAnualIncluye = 2;
             o.filtros.ventaAnualCantidad = QStringLiteral("5");
         },
         Producto{}, false},
        {"no sale date, from-date range", venta(0, enero, std::nullopt), Producto{}, false},
        {"no sale date, to-date range", venta(1, std::nullopt, junio), Producto{}, false},
        {"no sale date, no range", venta(3, std::nullopt, std::nullopt), Producto{}, true},
        {"sale in range", venta(2, enero, junio), vendido(15, 3, 124), true},
        {"sale after range", venta(2, enero, junio), vendido(1, 7, 124), false},
        {"sale before from-date", venta(0, enero, std::nullopt), vendido(31, 12, 123), false},
        {"sale up to to-date", venta(1, std::nullopt, junio), vendido(30, 6, 124), true},
        {"purchase missing with range",
         [=](OpcionesInventario& o) {
             // The purchase date has its own range, separate from the sale date; here it has a
             // start date while the record's purchase date is all zeros.
             o.filtros.tipoRangoUltimaCompra = 0;
             o.filtros.ultimaCompraFechaInicial = enero;
         },
         Producto{}, false},
        {"mask A? matches AB", mascara, linea("AB"), true},
        {"mask A? matches AC", mascara, linea("AC"), true},
        {"mask A? matches A1", mascara, linea("A1"), true},
        {"mask A? misses BA", mascara, linea("BA"), false},
        {"line not chosen", [](OpcionesInventario&) {}, linea("LIN09"), false},
        {"no line without Sin linea", [](OpcionesInventario&) {}, linea(""), false},
        {"no line with Sin linea",
         [](OpcionesInventario& o) {
             o.lineas << QString::fromLatin1(importainventario::kSinLinea);
         },
         linea(""), true},
        {"key inside range", rango, clave("B100"), true},
        {"key before range", rango, clave("A999"), false},
        {"key after range", rango, clave("C1"), false},
        {"key equal to end", rango, clave("C"), true},
        {"products unticked", [](OpcionesInventario& o) { o.filtros.productos = false; }, tipo('I'),
         false},
        {"services unticked", [](OpcionesInventario& o) { o.filtros.servicios = false; }, tipo('S'),
         false},
        {"kits unticked", [](OpcionesInventario& o) { o.filtros.kits = false; }, tipo('K'), false},
        {"other kind passes",
         [](OpcionesInventario& o) {
             o.filtros.productos = o.filtros.servicios = o.filtros.kits = false;
         },
         tipo('G'), true},
        {"serial numbers asked, none",
         [](OpcionesInventario& o) { o.filtros.numerosDeSerie = true; }, Producto{}, false},
        {"filters off",
         [](OpcionesInventario& o) {
             // With filtering off the remaining conditions are not consulted: an 'I' product
             // passes although products are unticked and its line ZZZ was not chosen.
             o.filtros.filtrado = false;
             o.filtros.productos = false;
         },
         linea("ZZZ"), true},
    };
    for (const CasoFiltro& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Fresh options for each case, so the filter of one does not leak into the next.
        OpcionesInventario o = todas();
        c.filtro(o);
        // The record is a temporary, but it lives until the end of the full expression, so the
        // pointer stays valid for the whole call.
        EXPECT_EQ(PasaFiltro(registro(c.producto).data(), o), c.pasa);
    }
    // The table covers a refusal by the serial number filter; this is its counterpart, a product
    // marked 'S' that has to pass.
    Producto conSerie;
    conSerie.serie = 'S';
    OpcionesInventario o = todas();
    o.filtros.numerosDeSerie = true;
    EXPECT_TRUE(PasaFiltro(registro(conSerie).data(), o));
}

// --- runs against a fixture ERP ------------------------------------------------------------

const char* const kPilaErp[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                                "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Gives TdtmPrincipal a main window to talk to: messages and titles are dropped, and a sent
// message is answered with 0.
class VentanaPrincipal : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

// The number is also written out in the query of colocados() and in the log entries expected by
// completos(), so a change has to be made in all three places.
constexpr int kCategoria = 9000;
// Even numbers go to LIN02 and odd ones to LIN01, so half of them lie on each line; the settings
// test counts on that half.
constexpr int kAgregados = 20;

// Gives IMP000, IMP001 and so on. The zero padding keeps the keys in numerical order, and the
// "IMP" prefix is what the warehouse tests use to tell them from the fixture's own products.
std::string claveAgregada(int i) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "IMP%03d", i);
    return texto;
}

// Sets up a store and an ERP company of its own for each test. Declaration order matters: the
// cursor reads through interfaz, and dtm holds the addresses of the modules above it, so reverse
// destruction releases the users before what they use.
struct ImportaInventario : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datosErp = erp / "datos01";
    sa::ui::ScriptedMessages cajas;
    VentanaPrincipal ventana;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<TInterfaz> interfaz;
    std::unique_ptr<CursorInterfaz> cursor;
    std::set<std::string> claves;  // every ERP product

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* nombre : kPilaErp)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options opciones;
        opciones.programDir = erp;
        opciones.dataDir = datosErp;
        sa::erpfixture::build(opciones);
        std::vector<sa::erpfixture::Product> productos;
        // Each added product gets values derived from its number: IMP003 has line LIN01, price 23
        // and stock 3. Tests can thus work out the expected figures without a table.
        for (int i = 0; i < kAgregados; ++i)
            productos.push_back({claveAgregada(i), "Producto agregado " + std::to_string(i),
                                 i % 2 ? "LIN01" : "LIN02", 20.0 + i, double(i)});
        // Adds to the company that build has just created, so it has to follow it and use the same
        // options.
        sa::erpfixture::addProducts(opciones, productos);
        // claves becomes the union of the fixture's own products and the added ones, which is what
        // an unfiltered run has to bring in.
        for (const auto& p : sa::erpfixture::fixtureProducts())
            claves.insert(p.key);
        for (const auto& p : productos)
            claves.insert(p.key);

        dtm = std::make_unique<TdtmPrincipal>(q(bin));
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        interfaz =
            std::make_unique<TInterfaz>(1, erp.string(), datosErp.string(), bin / "STOREADMIN.Ini");
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(interfaz->Conectado());
        cursor = std::make_unique<CursorInterfaz>(*interfaz);
        // The store's products and log start empty: what the runs add is all there is.
        for (const char* sql : {"delete from CATRIAPROD", "delete from PRODUCTOS",
                                "delete from BPRODUCTOS", "delete from INVFON"})
            Query(*dtm->BDStoreAdminTiendas(), QString::fromLatin1(sql)).exec();
    }
    // The cursor was built on interfaz, so it goes first, and the ERP connection is closed before
    // the store. dtm may still be null if SetUp stopped early, hence the test.
    void TearDown() override {
        cursor.reset();
        interfaz.reset();
        if (dtm)
            dtm->AbreTienda(-1);
    }

    // Joins the import to the real store, ERP cursor and placement of dtm. With the default -1
    // warehouse stock is read from the ERP; with 0 or more a made-up warehouse of that number is
    // used. The callbacks keep pointers to the fixture, so the result must not outlive it.
    std::unique_ptr<ImportaInventarioData> datos(short almacenStock = -1) {
        return std::make_unique<ImportaInventarioData>(
            *dtm->BDStoreAdminTiendas(), *cursor, dtm->DirTienda(),
            [this](const QString& p, int c) { return dtm->ClasificaProducto(p, c); },
            [this, almacenStock](const std::string& clave, short almacen, double& existencia) {
                // In the made-up warehouse keys beginning with "IMP" have a stock of 7, and the
                // others, like all products in any other warehouse, have none. rfind with position
                // 0 tests for the prefix only.
                if (almacenStock >= 0)
                    return almacen == almacenStock && clave.rfind("IMP", 0) == 0
                               ? (existencia = 7, true)
                               : false;
                return interfaz->LeeExistenciaAlmacen(clave, almacen, &existencia);
            });
    }

    // Loads the options with the ERP's lines as the default choice, so a store without saved
    // settings has every line ticked.
    OpcionesInventario opciones(ImportaInventarioData& d) {
        OpcionesInventario o = d.CargaOpciones(d.LineasErp());
        return o;
    }

    // Steps until the run ends (or `pasos` steps, then a cancel).
    void corre(ImportaInventarioData& d, const OpcionesInventario& o, int pasos = -1,
               short almacen = 0) {
        // Prepara fixes the positions of the run; their difference is the number of steps in the
        // loop below.
        const PreparacionInventario p = d.Prepara(o, kCategoria, almacen);
        // Both variables are passed to Paso by reference: it moves the counter forward and raises
        // cancelar once a requested cancel takes effect.
        int contador = 0;
        bool cancelar = false;
        int n = 0;
        while (contador < p.ultimo - p.primero && !cancelar) {
            // n counts finished steps. With pasos = 5 the cancel is requested after five calls of
            // Paso, and the sixth reports it without importing. The default -1 never equals n,
            // which starts at 0, so the run goes to its end.
            if (n++ == pasos)
                d.Cancela();
            d.Paso(contador, cancelar);
        }
        // Called after a cancelled run as well, so both endings close the run in the same way.
        d.Termina();
    }

    // Returns each row as text with its columns trimmed and joined by colons, for example
    // "C003:9000:+". A multiset makes the order of the rows irrelevant but still counts
    // duplicates, which a set would hide.
    std::multiset<std::string> consulta(const char* sql, int columnas = 1) {
        Query c(*dtm->BDStoreAdminTiendas(), QString::fromLatin1(sql));
        c.open();
        std::multiset<std::string> filas;
        for (c.first(); !c.eof(); c.next()) {
            std::string fila;
            for (int i = 0; i < columnas; ++i)
                fila += (i ? ":" : "") + c.field(i).asString().trimmed().toStdString();
            filas.insert(fila);
        }
        return filas;
    }

    std::multiset<std::string> productos() {
        return consulta("select CVE_PRODUCTO from PRODUCTOS");
    }
    std::multiset<std::string> colocados() {
        return consulta("select CVE_PRODUCTO from CATRIAPROD where CVE_CATEGORIA = 9000");
    }
    // Category 0 marks the store-wide entry of a new product, and another number marks its
    // placement in that category.
    std::multiset<std::string> bitacoraProductos() {
        return consulta("select CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO from BPRODUCTOS", 3);
    }
    // A product may have several phonetic keys; distinct reduces them to one row each, so the
    // result can be compared with the list of products.
    std::multiset<std::string> fonetica() {
        return consulta("select distinct CVE_PRODUCTO from INVFON");
    }

    // Each key once, with its store-wide and category '+' entries and phonetic keys.
    void completos(const std::set<std::string>& esperadas) {
        // Widened to a multiset so that a row imported twice makes the comparison fail.
        const std::multiset<std::string> todas(esperadas.begin(), esperadas.end());
        EXPECT_EQ(productos(), todas);
        EXPECT_EQ(colocados(), todas);
        EXPECT_EQ(fonetica(), todas);
        // Two entries are expected for each product, and the comparison is exact: a missing,
        // repeated or unrelated entry in the log fails it.
        std::multiset<std::string> log;
        for (const std::string& c : esperadas) {
            log.insert(c + ":0:+");
            log.insert(c + ":9000:+");
        }
        EXPECT_EQ(bitacoraProductos(), log);
    }
};

TEST_F(ImportaInventario, ImportsEveryErpProductOnceIntoTheCategoryWithItsLogEntries) {
    auto d = datos();
    corre(*d, opciones(*d));
    completos(claves);
    EXPECT_EQ(d->Importados(), static_cast<int>(claves.size()));
    EXPECT_EQ(d->Texto(), QStringLiteral("Inventario importado a Mercalo Comercio Electrónico"));
    // Each fixture product carries its ERP record's fields.
    Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
    t.open();
    for (const auto& p : sa::erpfixture::fixtureProducts()) {
        SCOPED_TRACE(p.key);
        // findKey also moves the table to the product, and the field checks that follow read that
        // row.
        ASSERT_TRUE(t.findKey({QString::fromStdString(p.key)}));
        EXPECT_EQ(t.field(QStringLiteral("DESCRIP_CORT")).asString().toStdString(),
                  sa::win::cp1252::toUtf8(p.description));
        EXPECT_EQ(t.field(QStringLiteral("CVE_LINEA")).asString().toStdString(), p.line);
        EXPECT_NEAR(t.field(QStringLiteral("PRECIO")).asFloat(), p.price, 1e-4);
        EXPECT_NEAR(t.field(QStringLiteral("PRECIO_VENTAS")).asFloat(), p.price, 1e-4);
        EXPECT_NEAR(t.field(QStringLiteral("EXISTENCIA")).asFloat(), p.stock, 1e-6);
        EXPECT_EQ(t.field(QStringLiteral("IMAGEN_C")).asString(),
                  QStringLiteral("Imagenes/vineta_C.jpg"));
        EXPECT_EQ(t.field(QStringLiteral("LISTADO")).asInteger(), 0);
        EXPECT_TRUE(t.field(QStringLiteral("DISPO_ENLINEA")).asBoolean());
    }
}

TEST_F(ImportaInventario, CancelledRunAndRerunGiveTheCompleteCatalogueOnce) {
    auto d = datos();
    const OpcionesInventario o = opciones(*d);
    // Cancels after five steps. The run below uses the same object and options, so a cancel must
    // not stick to it: Prepara has to start afresh, and the five products already there must not
    // get a second row or log entry.
    corre(*d, o, 5);
    // The products of the five steps are whole; nothing else is there.
    const std::multiset<std::string> primeros = productos();
    EXPECT_EQ(primeros.size(), 5u);
    completos(std::set<std::string>(primeros.begin(), primeros.end()));
    corre(*d, o);
    completos(claves);
    // A third run finds everything and adds nothing.
    corre(*d, o);
    completos(claves);
}

TEST_F(ImportaInventario, ProductAlreadyInTheStoreIsPlacedButNotDuplicated) {
    {
        // The braces close this table before the import opens the store's products on its own
        // account.
        Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("A001"));
        t.setValue(QStringLiteral("DESCRIP_CORT"), QStringLiteral("Propia"));
        t.post();
    }
    auto d = datos();
    corre(*d, opciones(*d));
    EXPECT_EQ(productos().count("A001"), 1u);
    EXPECT_EQ(colocados().count("A001"), 1u);
    // The row was there before the run, so no store-wide '+' entry is due; the placement in the
    // category is new and is logged. The description "Propia" must not be overwritten by that of
    // the ERP.
    EXPECT_EQ(bitacoraProductos().count("A001:0:+"), 0u);
    EXPECT_EQ(bitacoraProductos().count("A001:9000:+"), 1u);
    EXPECT_EQ(consulta("select DESCRIP_CORT from PRODUCTOS where CVE_PRODUCTO = 'A001'"),
              std::multiset<std::string>{"Propia"});
}

TEST_F(ImportaInventario, PriceListOfTheSettingsGoesToTheSalesPrice) {
    // Set before the run so that it applies to it. IMP003 costs 20 + 3 = 23, and the third list is
    // k = 2, which gives 23 * 0.9 = 20.7 as the sales price, while PRECIO keeps 23.
    TiendaIni(dtm->DirTienda()).SetPrecio(PrecioStoreAdmin::Lista3);
    auto d = datos();
    corre(*d, opciones(*d));
    // The fixture's list k is the price times (1 - 0.05 k).
    Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("IMP003")}));
    EXPECT_NEAR(t.field(QStringLiteral("PRECIO")).asFloat(), 23.0, 1e-4);
    EXPECT_NEAR(t.field(QStringLiteral("PRECIO_VENTAS")).asFloat(), 23.0 * 0.9, 1e-4);
}

TEST_F(ImportaInventario, WarehouseStockReplacesTheRecordsAndProductsWithoutItAreSkipped) {
    // Warehouse 2 is the made-up one, and the run asks for the same number. The fixture's own
    // products have no stock there and are left out; the IMP products come in with 7 instead of
    // the stock of their records.
    auto d = datos(2);
    const OpcionesInventario o = opciones(*d);
    corre(*d, o, -1, 2);
    std::set<std::string> conStock;
    for (const std::string& c : claves)
        if (c.rfind("IMP", 0) == 0)
            conStock.insert(c);
    completos(conStock);
    EXPECT_EQ(consulta("select distinct EXISTENCIA from PRODUCTOS"),
              std::multiset<std::string>{"7"});
}

TEST_F(ImportaInventario, FiltersOfTheSettingsChooseTheProducts) {
    auto d = datos();
    OpcionesInventario o = opciones(*d);
    o.lineas = {QStringLiteral("LIN01")};
    // Saves the choice and reads it back with an empty list of default lines, so LIN01 can only
    // have come from the settings.
    d->GuardaOpciones(o);
    corre(*d, d->CargaOpciones({}));
    for (const std::string& c : productos()) {
        Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
        t.open();
        ASSERT_TRUE(t.findKey({QString::fromStdString(c)}));
        EXPECT_EQ(t.field(QStringLiteral("CVE_LINEA")).asString(), QStringLiteral("LIN01")) << c;
    }
    // The loop above would also pass with no products at all. The ten odd-numbered IMP products
    // lie on LIN01, so at least that many have to be there.
    EXPECT_GE(productos().size(), static_cast<std::size_t>(kAgregados / 2));
}

TEST_F(ImportaInventario, MissingSectionsAreWrittenWithTheirDefaultsAndEveryErpLine) {
    auto d = datos();
    // The lines come with the full width of their field, five characters, which is the form in
    // which they are compared and saved.
    const QStringList lineas = d->LineasErp();
    ASSERT_FALSE(lineas.isEmpty());
    for (const QString& l : lineas)
        EXPECT_EQ(l.size(), 5) << l.toStdString();
    // The store has no import section yet, so loading does two things: it returns the defaults
    // with the given lines ticked, and it writes them to the settings, as the checks on the file
    // below confirm.
    const OpcionesInventario o = d->CargaOpciones(lineas);
    EXPECT_EQ(o.filtros, FiltrosProductos{});
    EXPECT_TRUE(o.asignarObservaciones);
    EXPECT_EQ(o.lineas, lineas);
    TiendaIni ini(dtm->DirTienda());
    EXPECT_TRUE(ini.ini().sectionExists(QStringLiteral("IMPORTARPRODUCTOS")));
    EXPECT_EQ(ini.LineasImportacion().size(), lineas.size());
}

TEST_F(ImportaInventario, SavedLinesComeBackWithTheBlankLineOfSinLinea) {
    auto d = datos();
    OpcionesInventario o = d->CargaOpciones(d->LineasErp());
    // The entry for products without a line is made of blanks, and the start key below begins with
    // two of them. Both would be lost if the settings trimmed their values on the way out or back.
    o.lineas = {QString::fromLatin1(importainventario::kSinLinea), QStringLiteral("LIN02")};
    o.filtros.cveArticuloInicial = QStringLiteral("  A");
    o.filtros.existenciaIncluye = 3;
    o.filtros.existenciaCantidad = QStringLiteral("10");
    d->GuardaOpciones(o);
    const OpcionesInventario leidas = d->CargaOpciones({});
    EXPECT_EQ(leidas.lineas, o.lineas);
    EXPECT_EQ(leidas.filtros.cveArticuloInicial, QStringLiteral("  A"));
    EXPECT_EQ(leidas.filtros.existenciaIncluye, 3);
    EXPECT_EQ(leidas.filtros.existenciaCantidad, QStringLiteral("10"));
}

TEST_F(ImportaInventario, MarkingThePriceUpdateSetsItInTheStoresSettings) {
    EXPECT_FALSE(TiendaIni(dtm->DirTienda()).ActualizaPrecio());
    // A new TiendaIni is built on each side of the call, so the check reads the stored setting and
    // not a value kept by an earlier object.
    MarcaActualizaPrecio(dtm->DirTienda());
    EXPECT_TRUE(TiendaIni(dtm->DirTienda()).ActualizaPrecio());
}

TEST_F(ImportaInventario, AReadThatFailsMidwayKeepsTheProductsBeforeItWhole) {
    sa::storeadmin::testing::CursorMemoria memoria;
    std::vector<std::string> registros;
    // Six products, M000 to M005, exist in memory only. They take the default line LIN01, so they
    // pass the options of todas().
    for (int i = 0; i < 6; ++i) {
        Producto p;
        p.clave = "M00" + std::to_string(i);
        registros.push_back(registro(p));
        // Writes the 14 characters of the description straight into the record, since registro()
        // leaves that field at zero.
        std::memcpy(registros.back().data() + 17, "Tornillo largo", 14);
    }
    memoria.PonRegistros(4, registros, 16);
    // Reads from the in-memory cursor but writes to the real store and uses the real placement, so
    // completos() can check rows, memberships and log as after an ordinary run.
    ImportaInventarioData d(
        *dtm->BDStoreAdminTiendas(), memoria, dtm->DirTienda(),
        [this](const QString& p, int c) { return dtm->ClasificaProducto(p, c); },
        [](const std::string&, short, double&) { return false; });
    OpcionesInventario o = todas();
    const PreparacionInventario p = d.Prepara(o, kCategoria, 0);
    // The fourth record cannot be read: the run fails there, as the process dialog
    // reports it, and ends.
    memoria.FallaEnLectura(4);
    // The loop is written out here because an exception would leave corre() before its call of
    // Termina().
    int contador = 0;
    bool cancelar = false;
    EXPECT_ANY_THROW({
        while (contador < p.ultimo - p.primero && !cancelar)
            d.Paso(contador, cancelar);
    });
    // Has to work after a failed step too. Three products were read before the failure; they must
    // be complete, and the fourth must have left no row, membership or log entry.
    d.Termina();
    completos({"M000", "M001", "M002"});
}

// --- one product of the ERP ("Alta...") ---------------------------------------------------

ResultadoAltaProducto alta(ImportaInventario& t, const char* clave, int categoria,
                           short almacen = 0) {
    // Uses the fixture's store and ERP cursor. The bin folder is passed as well because it holds
    // STOREADMIN.Ini, where the setting for observations is read.
    return AgregaProductoVaro(*t.dtm->BDStoreAdminTiendas(), *t.cursor, q(t.bin),
                              t.dtm->DirTienda(), categoria, QString::fromLatin1(clave), almacen,
                              [](const std::string& producto, short num, double& existencia) {
                                  // Only warehouse 3 knows a stock, and only for A001. The key is
                                  // compared by its beginning, so padding after it does not
                                  // matter.
                                  if (num != 3 || producto.rfind("A001", 0) != 0)
                                      return false;
                                  existencia = 7;
                                  return true;
                              });
}

// A product new to the store comes whole (row, phonetic keys, '+' entries, placement
// after the category's last product); a second "Alta..." of it in the same category
// changes nothing, and in another category only places it.
TEST_F(ImportaInventario, OneProductOfTheErpJoinsTheCategoryWithItsEntries) {
    // Gives the category a product to come after. It is placed without having a row in PRODUCTOS,
    // which is why the product list below shows C003 alone.
    ASSERT_TRUE(dtm->ClasificaProducto(QStringLiteral("PREVIO"), kCategoria));
    ResultadoAltaProducto r = alta(*this, "C003", kCategoria);
    EXPECT_EQ(r.clave, QStringLiteral("C003"));
    EXPECT_TRUE(r.nuevo);
    EXPECT_TRUE(r.colocado);
    EXPECT_EQ(productos(), (std::multiset<std::string>{"C003"}));
    // Positions advance by 100: PREVIO took 100 as the first one, so C003 gets 200.
    EXPECT_EQ(consulta("select CVE_PRODUCTO, ORDEN from CATRIAPROD where CVE_CATEGORIA = 9000", 2),
              (std::multiset<std::string>{"PREVIO:100", "C003:200"}));
    EXPECT_EQ(fonetica(), (std::multiset<std::string>{"C003"}));
    EXPECT_EQ(bitacoraProductos(),
              (std::multiset<std::string>{"PREVIO:9000:+", "C003:0:+", "C003:9000:+"}));
    EXPECT_EQ(consulta("select DESCRIP_CORT from PRODUCTOS"),
              (std::multiset<std::string>{"Martillo de uña 16 oz"}));
    // The cursor is shared by the whole fixture, so the function has to leave it closed for the
    // next user.
    EXPECT_EQ(cursor->Abierto(), false);

    // The product and its placement both exist now, so neither flag is set and the log stays at
    // its three entries.
    r = alta(*this, "C003", kCategoria);
    EXPECT_FALSE(r.nuevo);
    EXPECT_FALSE(r.colocado);
    EXPECT_EQ(bitacoraProductos().size(), 3u);

    // The store already has the product, so just a membership and its log entry are added.
    // Category 9001 was empty, and the position starts at 100 again.
    r = alta(*this, "C003", 9001);
    EXPECT_FALSE(r.nuevo);
    EXPECT_TRUE(r.colocado);
    EXPECT_EQ(productos(), (std::multiset<std::string>{"C003"}));
    EXPECT_EQ(consulta("select ORDEN from CATRIAPROD where CVE_CATEGORIA = 9001"),
              (std::multiset<std::string>{"100"}));
    EXPECT_EQ(bitacoraProductos().count("C003:9001:+"), 1u);
}

// The price list of Tienda.ini, the warehouse's stock and, when STOREADMIN.Ini asks for
// it, the ERP's observation come with the product.
TEST_F(ImportaInventario, OneProductTakesThePriceListWarehouseStockAndObservation) {
    TiendaIni(dtm->DirTienda()).SetPrecio(PrecioStoreAdmin::Lista2);
    // This switch lies in the program's settings in bin, while the price list above belongs to the
    // store's own settings; the function has to consult both.
    sa::win::IniFile(bin / "STOREADMIN.Ini")
        .writeBool("IMPORTARPRODUCTOS", "AsignarObservaciones", true);
    ASSERT_TRUE(alta(*this, "A001", kCategoria, 3).nuevo);
    ASSERT_TRUE(alta(*this, "B002", kCategoria, 3).nuevo);
    // A001 takes the 7 of warehouse 3. B002 has no stock there and keeps the 49 of its ERP record:
    // a single product is not skipped for lack of warehouse stock, unlike in a full run. It also
    // has no observation, so its last column is empty.
    EXPECT_EQ(consulta("select CVE_PRODUCTO, EXISTENCIA, DESCRIP_LAR1 from PRODUCTOS", 3),
              (std::multiset<std::string>{"A001:7:Producto de temporada", "B002:49:"}));
    Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
    t.open();
    // A001 costs 10, and the second list is k = 1, so the sales price expected below is 9.5.
    ASSERT_TRUE(t.findKey({QStringLiteral("A001")}));
    // The fixture's list k is the price times (1 - 0.05 k).
    EXPECT_NEAR(t.field(QStringLiteral("PRECIO_VENTAS")).asFloat(), 10.0 * 0.95, 1e-4);
}

// A key the ERP does not have writes nothing.
TEST_F(ImportaInventario, AProductTheErpDoesNotHaveWritesNothing) {
    // A try block is used instead of a throw check so that the message shown to the user can be
    // compared too. Reaching the line after the call means that nothing was thrown, and an
    // exception of another type fails the test by itself.
    try {
        alta(*this, "NOEXISTE", kCategoria);
        ADD_FAILURE() << "added";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), "No se encontró el producto.");
    }
    // The key is looked up before anything is written, so neither a row nor a membership nor a log
    // entry may remain.
    EXPECT_TRUE(productos().empty());
    EXPECT_TRUE(colocados().empty());
    EXPECT_TRUE(bitacoraProductos().empty());
}

}  // namespace

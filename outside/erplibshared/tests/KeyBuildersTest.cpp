// The key builders against the dictionary: every key is what the index's key expression
// makes of the record's fields, with the field layout the ERP program describes.
#include "erplibshared/Llaves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "OpenCompany.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erplibshared/VaroLib.h"

namespace {

namespace fx = sa::erpfixture;

// The key an index expression makes of a record of the data file, as the index layer
// lays out fields: dates as year, month, day; 16- and 32-bit integers and the record
// number most significant byte first; every other field as the record holds it.
std::string keyOf(const std::string& expression, short dataFile, const std::string& record,
                  unsigned recordNumber) {
    char path[ZUB_MAX_PATH];
    // The path comes from BaseLib::subdir, so a company must be open. The ZubDat serves only for
    // its field descriptions; no record is read through it.
    BaseLib::DameNombreCompleto(path, BaseLib::subdir, static_cast<unsigned short>(dataFile));
    ZubDat file(path, BaseLib::arch_sys[dataFile].longitud);
    // Only the part before the tab is a list of plain field names joined by '+'. An expression
    // without a tab is taken whole, since find then gives npos.
    std::string fields = expression.substr(0, expression.find('\t'));
    std::stringstream names(fields);
    std::string name, key;
    while (std::getline(names, name, '+')) {
        if (name == "NUM_REG") {
            // Record 258 becomes the bytes 0, 0, 1, 2, so comparing bytes puts the numbers in
            // numeric order.
            for (int shift = 24; shift >= 0; shift -= 8)
                key += static_cast<char>((recordNumber >> shift) & 0xFF);
            // The record number is not stored in the record, so there is no field to look up.
            continue;
        }
        // A field's place is the sum of the lengths of the fields before it, so the count starts
        // again at 0 for each name of the expression.
        int offset = 0;
        bool found = false;
        for (short i = 0; i < file.GetNumCampos() && !found; ++i) {
            const ZubCampo& field = file.GetCampos()[i];
            if (name == field.nombre) {
                std::string bytes = record.substr(static_cast<std::size_t>(offset),
                                                  static_cast<std::size_t>(field.longitud));
                // The record holds a date as day, month, year: 5, 3, 124 goes into the key as 124,
                // 3, 5.
                if (field.tipo == 3)
                    bytes = {bytes[2], bytes[1], bytes[0]};
                else if (field.tipo == 5 || field.tipo == 7 || field.tipo == 35 || field.tipo == 36)
                    bytes = std::string(bytes.rbegin(), bytes.rend());
                key += bytes;
                found = true;
            }
            offset += field.longitud;
        }
        // An unknown name fails the test without stopping it; the key then comes out short, which
        // the caller's length check also catches.
        EXPECT_TRUE(found) << name << " is no field of file " << dataFile;
    }
    return key;
}

using Builder = std::function<std::string(const std::string& record, unsigned number)>;

// `what` names the case in a failure message, `index` is the dictionary number of the index, and
// `build` returns the key with its exact length.
struct Case {
    const char* what;
    short index;
    Builder build;
};

// Builds a string from byte values, zero bytes included, which a string made from a plain literal
// would lose.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

using KeyBuilders = OpenCompany;

// The expected key and its length both come from the dictionary entry, so a change to an index
// expression shows up here as a builder that no longer agrees.
TEST_F(KeyBuilders, AgreeWithTheIndexExpressionsOfTheDictionary) {
    const Case cases[] = {
        {"llave_5", fx::kIdxClientes,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_5(out, 0, r.data()), 5);
         }},
        {"llave_fact", fx::kIdxVentas,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_fact(out, 0, r.data()), 8);
         }},
        {"llave_comp", fx::kIdxCompras,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_comp(out, 0, r.data()), 8);
         }},
        {"llave_16", fx::kIdxProductos,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_16(out, 0, r.data()), 16);
         }},
        {"llave_fact_fecha", fx::kIdxVentasFecha,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_fact_fecha(out, r.data()), 11);
         }},
        {"llave_comp_fecha", fx::kIdxComprasFecha,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_comp_fecha(out, r.data()), 11);
         }},
        {"llave_cuen by document", fx::kIdxCuentasCobrar,
         [](const std::string& r, unsigned) {
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_cuen(out, r.data(), 1), 16);
         }},
        {"llave_minv", fx::kIdxMovimientos,
         [](const std::string& r, unsigned number) {
             // The movement key is the one builder here that uses the record number: 16 + 1 + 3 +
             // 4 + 1 = 25 bytes. Its date and number bytes may be zero in real data, so the length
             // is given and not measured.
             char out[VARO_LLAVE_SIZE];
             return std::string(llave_minv(out, number, r.data()), 25);
         }},
        // Keys that the ERP link prints itself.
        {"sales by customer %5.5s%c%7.7s", fx::kIdxVentasCliente,
         [](const std::string& r, unsigned) {
             // Width and precision are equal in each %s, so a part takes exactly its width: 5 + 1
             // + 7 = 13 characters.
             char out[32];
             std::snprintf(out, sizeof out, "%5.5s%c%7.7s", r.substr(9, 5).c_str(), r[1],
                           r.substr(2, 7).c_str());
             return std::string(out, 13);
         }},
        {"purchases by supplier", 17,
         [](const std::string& r, unsigned) {
             // Same shape as the sales key, but the fields lie elsewhere in the purchase record:
             // the first at 17, the number at 3.
             char out[32];
             std::snprintf(out, sizeof out, "%5.5s%c%7.7s", r.substr(17, 5).c_str(), r[1],
                           r.substr(3, 7).c_str());
             return std::string(out, 13);
         }},
        {"stock by product %16.16s%c", 9,
         [](const std::string& r, unsigned) { return r.substr(0, 16) + r[16]; }},
        {"stock by warehouse %c%16.16s", 10,
         [](const std::string& r, unsigned) { return r[16] + r.substr(0, 16); }},
        {"kit components %16.16s%16.16s", 18,
         [](const std::string& r, unsigned) { return r.substr(0, 32); }},
        {"sellers", fx::kIdxVendedores,
         [](const std::string& r, unsigned) { return r.substr(0, 5); }},
    };
    // llave_cuen chooses its key by this setting; 'S' gives the 16-byte document key that the case
    // above expects, so it must be set before the loop.
    VaroLib::parm[VARO_PARM_CXC_DOCTO] = 'S';
    // The fixed seed makes the same records on each run, so a failure can be repeated.
    std::mt19937 random(20240305);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DescArch& index = BaseLib::arch_sys[c.index];
        // An index entry names its data file by number, and the number may carry a minus sign;
        // only its size matters here.
        const short dataFile =
            static_cast<short>(index.indiceDe < 0 ? -index.indiceDe : index.indiceDe);
        for (int sample = 0; sample < 20; ++sample) {
            // Printable bytes, so that the printed keys stop nowhere early.
            std::string record(static_cast<std::size_t>(BaseLib::arch_sys[dataFile].longitud), ' ');
            // The bytes run from 0x21 to 0x7E. Blanks are left out as well, so fields taken from a
            // wrong offset are unlikely to match by chance.
            for (char& byte : record)
                byte = static_cast<char>(0x21 + random() % 0x5E);
            // A full 32-bit number puts something in all four bytes of the record number, not just
            // the low ones.
            unsigned number = random();
            std::string want = keyOf(index.llave, dataFile, record, number);
            // A wrong length means the expression was not understood, so the test stops before
            // comparing contents.
            ASSERT_EQ(static_cast<short>(want.size()), index.longitud) << index.llave;
            EXPECT_EQ(c.build(record, number), want);
        }
    }
    // The settings array is static and outlives this test, so the value is put back for the next
    // one.
    VaroLib::parm[VARO_PARM_CXC_DOCTO] = 0;
}

TEST_F(KeyBuilders, ReceivablesKeptByDateAreKeyedByTheAlternativeExpression) {
    // The expression and key length ErpLink gives entry 3 when the company does not keep
    // its receivables by document.
    const std::string expression =
        "CCLIE+FECHA_APLI+CCONREFER+TIPO_MOV\tCCLIE+DTOC(FECHA_APLI)+CCONREFER+STR(TIPO_MOV)";
    // With 'N' the key is customer, date, reference concept and movement type: 5 + 3 + 1 + 1 = 10
    // bytes.
    VaroLib::parm[VARO_PARM_CXC_DOCTO] = 'N';
    std::string record(89, ' ');
    record.replace(0, 5, "   42");
    record[6] = 10;
    // 15 June 2024; the year is kept as years since 1900.
    record.replace(40, 3, bytes({15, 6, 124}));
    record[79] = 'S';
    char out[VARO_LLAVE_SIZE];
    std::string key(llave_cuen(out, record.data(), 1), 10);
    EXPECT_EQ(key, keyOf(expression, fx::kCuentasCobrar, record, 0));
    // Spelling the bytes out as well keeps a mistake in keyOf from hiding the same mistake in the
    // builder.
    EXPECT_EQ(key, std::string("   42") + bytes({124, 6, 15}) + "S" + bytes({10}));
    VaroLib::parm[VARO_PARM_CXC_DOCTO] = 0;
}

TEST_F(KeyBuilders, LayTheirKeysOutAsTheIndexesSortThem) {
    // A sales header: type 'F', number "  1234", dated 5 March 2024; a movement of
    // product A001 in warehouse 1, record 258.
    std::string header(260, ' ');
    header[1] = 'F';
    header.replace(2, 7, "   1234");
    header.replace(28, 3, bytes({5, 3, 124}));
    char out[VARO_LLAVE_SIZE];
    // No length is given here, so this also shows that llave_fact ends its 8 characters with a
    // zero byte.
    EXPECT_EQ(std::string(llave_fact(out, 0, header.data())), "F   1234");
    // With the year ahead of month and day, byte order within one document type is date order: 1 +
    // 3 + 7 = 11 bytes.
    EXPECT_EQ(std::string(llave_fact_fecha(out, header.data()), 11),
              std::string("F") + bytes({124, 3, 5}) + "   1234");
    std::string movement(121, ' ');
    movement.replace(0, 16, "A001            ");
    movement[16] = '1';
    movement.replace(32, 3, bytes({5, 3, 124}));
    movement[71] = '1';
    // The zero bytes of record 258 would cut a string measured by its end, hence the explicit 25.
    EXPECT_EQ(std::string(llave_minv(out, 258, movement.data()), 25),
              std::string("A001            1") + bytes({124, 3, 5}) + bytes({0, 0, 1, 2}) + "1");
    EXPECT_EQ(out[25], 0) << "ended by a zero byte";
}

}  // namespace

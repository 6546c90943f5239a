/*
 * Builds a small fixed company in the ERP's own file formats, and later adds records, products,
 * warehouse stock or an invoice to it. Record lays out the bytes of one record, and Company puts
 * it in the files, with its keys, through the ERP's update routines. writeCompanyData creates the
 * files before it opens and fills them; the append, add and invoice functions need files that
 * exist already. These writers hold a Parameters object around their Company, because the key
 * builders read parameters that are shared globally.
 */
#include "erpfixture/FixtureCompany.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubIdxBDE.h"
#include "erpfixture/ErpFixture.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/Observaciones.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erplibshared/ZubMasc.h"

namespace sa::erpfixture {

const char* const kCompanyName = "Distribuidora del Baj\xEDo, S.A. de C.V.";

// The numbered customers must stay in the order of their keys, as writeCustomers has the ERP
// number them and fails when the answer differs. Some texts are split after a \x escape because
// the next letter, such as the a in Papelería, is itself a hex digit and would be read as part of
// the escape.
const std::vector<Customer>& fixtureCustomers() {
    static const std::vector<Customer> customers = {
        {"    1", "Abarrotes La Esperanza"},
        {"    2",
         "Papeler\xED"
         "a N\xFA\xF1"
         "ez"},
        {"    3",
         "Ferreter\xED"
         "a del Centro"},
        {"    4", "Distribuidora Ortega"},
        {"    5",
         "Mercer\xED"
         "a Las Am\xE9ricas"},
        {"MOSTR", "Venta de mostrador"},
    };
    return customers;
}

// The line codes are those writeLinesAndSchemes adds, and writeDocuments repeats the keys and
// prices of A001, B002 and C003, so a change here has to be made there too.
const std::vector<Product>& fixtureProducts() {
    static const std::vector<Product> products = {
        {"A001", "Arroz grano largo 1 kg", "LIN01", 10.0, 98},
        {"B002", "Cuaderno profesional 100 hojas", "LIN02", 25.0, 49},
        {"C003",
         "Martillo de u\xF1"
         "a 16 oz",
         "LIN03", 120.0, 12},
        {"D004",
         "Caf\xE9"
         " soluble 200 g",
         "LIN01", 85.5, 30},
    };
    return products;
}

namespace {

// Never returns, so the code after a failed check can rely on what was checked.
void fail(const std::string& what) {
    throw std::runtime_error("ERP fixture: " + what);
}

// A record being built: Windows-1252 texts blank-padded to their width, numbers
// little-endian, dates as day, month, year - 1900.
class Record {
public:
    // Starts as zero bytes, so a gap that no setter covers stays zero, not blank.
    explicit Record(std::size_t length) : m_bytes(length, '\0') {}
    // Cuts a text longer than width and pads a shorter one. The field must lie within the record:
    // replace would lengthen the string if at + width went past its end, and the record would lose
    // its fixed length.
    Record& text(int at, int width, std::string_view bytes) {
        std::string field(static_cast<std::size_t>(width), ' ');
        field.replace(0, std::min(bytes.size(), field.size()), bytes.substr(0, field.size()));
        m_bytes.replace(static_cast<std::size_t>(at), field.size(), field);
        return *this;
    }
    // Puts the blanks in front: "1" in a width of 2 becomes " 1". A longer text keeps its first
    // width bytes, which also keeps the padding count from going below zero.
    Record& right(int at, int width, std::string_view bytes) {
        std::string value(bytes.substr(0, static_cast<std::size_t>(width)));
        return text(at, width, std::string(width - value.size(), ' ') + value);
    }
    Record& byte(int at, char value) {
        m_bytes[static_cast<std::size_t>(at)] = value;
        return *this;
    }
    // The argument's type decides how many bytes are written: 0.0f fills 4, 0.0 fills 8, and an
    // int16_t must be asked for by name. Changing a literal's type therefore overwrites the next
    // field or leaves part of this one unset.
    template <typename T>
    Record& number(int at, T value) {
        std::memcpy(m_bytes.data() + at, &value, sizeof value);
        return *this;
    }
    // Takes the full year and stores one byte for it, so 2024 becomes 124.
    Record& date(int at, int day, int month, int year) {
        byte(at, static_cast<char>(day));
        byte(at + 1, static_cast<char>(month));
        return byte(at + 2, static_cast<char>(year - 1900));
    }
    char* data() { return m_bytes.data(); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Right-aligns the number in 7 places, so 1 gives six blanks and "1". The search in
// invoiceCompanyOrder compares this exact form. A number of eight digits would lose its last one
// in the 7-byte fields.
std::string docNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%7d", n);
    return text;
}

// The company's files, opened through the ERP's file list; the objects are this
// writer's and go with it.
class Company {
public:
    // Opens the files for shared reading and writing, so they have to exist before a Company is
    // made.
    Company() : m_list(numbers().data()) {
        if (!m_list.ReadyArchs(nullptr, 0, ZUB_MODE_SHARED_RW, 0))
            fail("cannot open the company's files");
    }
    // Closes the files while their objects still exist, then deletes each object and empties its
    // slot, so that the list holds no pointer to a deleted object when it is destroyed in turn.
    ~Company() {
        m_list.CierraTodo(nullptr);
        for (short n = 0; n < m_list.Count(); ++n) {
            delete m_list.SacaLst(static_cast<unsigned short>(n));
            m_list.MeteLst(nullptr, static_cast<unsigned short>(n));
        }
    }

    // Gives null when the slot is empty or holds something other than a data file;
    // appendCompanyRecords tests for this because its file number comes from the caller.
    ZubDat* data(short n) { return dynamic_cast<ZubDat*>(m_list.SacaLst(n)); }
    ZubIdx* index(short n) { return dynamic_cast<ZubIdx*>(m_list.SacaLst(n)); }

    // Inserts the record, with its key in the index when one is given.
    unsigned insert(short file, short indexNumber, Record& record, std::string& key,
                    short numbering = 0) {
        // A negative index number means no index, and then no key is passed either. With an index,
        // key is handed over as a writable buffer and may come back changed, which is how
        // writeCustomers sees the number the ERP gave.
        ZubIdx* idx = indexNumber >= 0 ? index(indexNumber) : nullptr;
        unsigned n = g_actualiza(data(file), idx, 0, record.data(), idx ? key.data() : nullptr,
                                 static_cast<short>(key.size()), ZUB_ACT_ALTA, numbering, nullptr);
        if (n == 0)
            fail("cannot add a record to file " + std::to_string(file));
        return n;
    }
    // Adds further keys of a record of file, under the file's reservation.
    void keys(short file, const std::vector<std::pair<short, std::string>>& entries,
              unsigned record) {
        ZubDat* d = data(file);
        if (!d->Reserva(0, 1, 0))
            fail("cannot reserve file " + std::to_string(file));
        bool added = true;
        // Alta stands before && so that every key is still tried after one has failed; the other
        // way round, the first failure would skip the rest.
        for (const auto& [number, key] : entries)
            added = index(number)->Alta(key.c_str(), record) && added;
        // Released before the check, since fail throws and would leave the file reserved.
        d->Reserva(0, 0, 0);
        if (!added)
            fail("cannot add a key to index of file " + std::to_string(file));
    }
    void masks(short file, short indexNumber, short width, short keyWidth, unsigned record,
               const std::string& text) {
        ZubDat* d = data(file);
        if (!d->Reserva(0, 1, 0))
            fail("cannot reserve file " + std::to_string(file));
        // On the engine a mask index is a table of its own, not a ZubIdx.
        ZubMasc mask(m_list.SacaLst(static_cast<unsigned short>(indexNumber)), width, keyWidth);
        // The result is kept so that the reservation can be released before a failure is thrown,
        // as in keys.
        bool done = mask.Actualiza(record, text.c_str(), text.c_str(), 1);
        d->Reserva(0, 0, 0);
        if (!done)
            fail("cannot add the masks of a record of file " + std::to_string(file));
    }
    std::int32_t observation(short file, const std::string& text) {
        std::int32_t n = ObsAlta(data(file), text.c_str());
        if (n == 0)
            fail("cannot add an observation to file " + std::to_string(file));
        return n;
    }
    // Changes the control record of a file under its reservation.
    template <typename Change>
    void control(short file, Change change) {
        // Record 0 is the control record. It is read, changed and written back under one
        // reservation, so that no other user's update falls in between. The change must patch
        // bytes in place and keep the string's length, because Esc is given only a pointer.
        ZubDat* d = data(file);
        std::string record(static_cast<std::size_t>(d->LongReg()), '\0');
        // Lee and Esc answer 0 on success while Reserva answers true, hence the mixed tests. When
        // the reservation fails, nothing is read or written.
        bool done = d->Reserva(0, 1, 0) && d->Lee(0, record.data(), 1, 0) == 0;
        if (done) {
            change(record);
            done = d->Esc(0, record.data(), 1, 0) == 0;
        }
        d->Reserva(0, 0, 0);
        if (!done)
            fail("cannot write the control record of file " + std::to_string(file));
    }

private:
    // The numbers from 0 up to kEmpresas - 1, closed by 255. The vector is static because m_list
    // is given only a pointer to its data, which so stays valid for as long as a Company lives.
    static const std::vector<short>& numbers() {
        static const std::vector<short> list = [] {
            std::vector<short> n;
            for (short i = 0; i < kEmpresas; ++i)
                n.push_back(i);
            n.push_back(255);
            return n;
        }();
        return list;
    }
    LstZubFil m_list;
};

// Sets the company parameters the key builders read for the scope of the writing.
class Parameters {
public:
    // Saves the whole parameter block before setting two bytes, and the destructor puts it all
    // back, also when a writer throws. The callers declare it before their Company, so the files
    // are closed before the old values return.
    Parameters() {
        std::memcpy(m_saved, VaroLib::parm, sizeof m_saved);
        VaroLib::parm[VARO_PARM_CXC_DOCTO] = 'S';
        VaroLib::parm[VARO_PARM_CXP_DOCTO] = 'S';
    }
    ~Parameters() { std::memcpy(VaroLib::parm, m_saved, sizeof m_saved); }

private:
    char m_saved[VARO_PARM_SIZE];
};

void writeSellers(Company& c) {
    struct Seller {
        const char* name;
        float commission;
        const char* mail;
    };
    const Seller sellers[] = {
        {"Laura M\xE9ndez Ruiz", 2.5f, "laura.mendez@ejemplo.mx"},
        {"Jorge Salas Trevi\xF1o", 3.0f, "jorge.salas@ejemplo.mx"},
    };
    int number = 0;
    // The key is four blanks and one digit, which fits the 5-byte field for up to nine sellers.
    for (const Seller& s : sellers) {
        // Numbered by the ERP: the key is the next one, which the update confirms.
        std::string key = "    " + std::to_string(++number);
        Record r(105);
        r.text(0, 5, key).byte(5, 'A').text(6, 30, s.name).number(36, s.commission);
        r.text(40, 5, "").text(45, 60, s.mail);
        c.insert(kVendedores, kIdxVendedores, r, key, 1);
    }
}

void writeCurrencies(Company& c) {
    // No index is given for this file, so the records go in without a key, in the order of their
    // codes, 1 and then 2.
    Record pesos(40), dollars(40);
    pesos.right(0, 2, "1").text(2, 20, "Pesos").text(22, 4, "$").number(26, 1.0f);
    pesos.date(30, 2, 1, 2024).byte(33, 'S').byte(34, '1').number(35, 0.0f).byte(39, 'N');
    dollars.right(0, 2, "2").text(2, 20, "D\xF3lares").text(22, 4, "US$").number(26, 17.5f);
    dollars.date(30, 4, 3, 2024).byte(33, 'N').byte(34, '1').number(35, 0.0f).byte(39, 'N');
    std::string none;
    c.insert(kMonedas, -1, pesos, none);
    c.insert(kMonedas, -1, dollars, none);
}

void writeConcepts(Company& c) {
    struct Concept {
        char number;
        const char* description;
        char kind;
        char reference;
    };
    // Movements refer to these numbers: insertReceivable is called with 1 for an invoice's charge
    // and 10 for a payment. The reference byte follows the same split, 'N' for the invoice and 'S'
    // for the concepts applied to one.
    const Concept concepts[] = {{1, "Factura", 'C', 'N'},
                                {2, "Nota de cargo", 'C', 'S'},
                                {10, "Pago", 'A', 'S'},
                                {11,
                                 "Nota de cr\xE9"
                                 "dito",
                                 'A', 'S'}};
    for (const Concept& k : concepts) {
        Record r(50);
        r.byte(0, k.number).text(1, 17, k.description).byte(18, k.kind).text(19, 28, "");
        r.byte(47, k.reference).byte(48, 0).byte(49, ' ');
        std::string none;
        c.insert(kConceptosCobrar, -1, r, none);
    }
}

void writeLinesAndSchemes(Company& c) {
    const char* lines[][2] = {{"LIN01", "Abarrotes"},
                              {"LIN02",
                               "Papeler\xED"
                               "a"},
                              {"LIN03",
                               "Ferreter\xED"
                               "a"}};
    std::string none;
    for (const auto& line : lines) {
        Record r(53);
        r.text(0, 5, line[0]).text(5, 20, line[1]).text(25, 28, "");
        c.insert(kLineas, -1, r, none);
    }
    Record scheme(62);
    scheme.text(0, 2, "1").text(2, 40, "IVA 16%").number(42, 0.0f).byte(46, 0);
    scheme.number(47, 0.0f).byte(51, 0).number(52, 0.0f).byte(56, 0);
    // The first three rates are zero and only the fourth is set, matching the fourth tax name,
    // IVA, that companyRecord writes. writeDocument works out its tax with its own 0.16, so the
    // two must be changed together.
    scheme.number(57, static_cast<float>(kSchemeTax4Rate));
    scheme.byte(61, 1);
    c.insert(kEsquemas, -1, scheme, none);
}

Record productRecord(const Product& p) {
    Record r(361);
    r.text(0, 16, p.key).byte(16, 'A').text(17, 40, p.description).byte(57, ' ');
    r.text(58, 2, "PZ").text(60, 4, "").text(64, 5, p.line).text(69, 10, "");
    r.number(79, 0.0f).number(83, 16.0f).text(87, 28, "").byte(115, 'P').byte(116, ' ');
    // Five price lists of 8 bytes each, from 117 to 156, each 5% of the base price lower than the
    // one before: a price of 10 gives 10, 9.5, 9, 8.5 and 8.
    for (int list = 0; list < 5; ++list)
        r.number(117 + 8 * list, p.price * (1.0 - 0.05 * list));
    r.text(157, 3, "").number(160, 0.0).date(168, 5, 3, 2024).number(171, 0.0);
    // The stock is followed by two amounts derived from the price, 60% and 62% of it: for a price
    // of 10, 6 and 6.2. Bytes 219 to 222 are left zero here, and writeProducts puts an observation
    // number there.
    r.number(179, p.stock).number(187, p.price * 0.6).number(195, p.price * 0.62);
    r.number(203, 0.0).number(211, 0.0).byte(223, 'P').text(224, 2, "");
    r.number(226, 1.0).text(234, 19, "").right(253, 2, "1").text(255, 8, "");
    r.number(263, 1.0).number(271, 0.001).text(279, 50, "").text(329, 30, "");
    r.text(359, 2, "1");
    return r;
}

// The product with its key and its description masks.
void insertProduct(Company& c, Record& r) {
    std::string key(16, ' ');
    // The key is built from the finished record, so the product's key field must be set before
    // this call.
    llave_16(key.data(), 0, r.data());
    key.resize(16);
    unsigned n = c.insert(kProductos, kIdxProductos, r, key);
    // The masks point to the record by its number, so they can only follow the insert. The text is
    // the 40-byte description field at 17, padding included.
    c.masks(kProductos, kIdxProductosDescr, 40, 16, n, r.bytes().substr(17, 40));
}

void writeProducts(Company& c) {
    bool first = true;
    for (const Product& p : fixtureProducts()) {
        // The first product alone gets an observation. It has to be added before the product,
        // because its number is stored in the product's record.
        Record r = productRecord(p);
        if (first)
            r.number(219, c.observation(kObsProductos, "Producto de temporada"));
        first = false;
        insertProduct(c, r);
    }
}

// The customer's balance and sales after the invoice and the payment below.
constexpr double kInvoiceTotal = 52.2, kPayment = 20.0, kInvoiceSubtotal = 45.0;

void writeCustomers(Company& c) {
    // Read with the same counter as the customers, so it needs one town for each of them, in the
    // same order.
    const char* towns[] = {"Le\xF3n", "Celaya", "Irapuato", "Salamanca", "Guanajuato", "Le\xF3n"};
    int i = 0;
    for (const Customer& k : fixtureCustomers()) {
        // The counter sale customer keeps its own key, and gets no credit amount and no mail
        // address.
        const bool numbered = k.key != "MOSTR";
        Record r(580);
        // Customers numbered by the ERP carry the next key, which the update confirms.
        r.text(0, 5, k.key).byte(5, 'A').text(6, 60, k.name);
        char rfc[16];
        // The counter keeps these different: the third customer, with i = 2, gets XAXX010102002,
        // which fills 13 of the 15 places.
        std::snprintf(rfc, sizeof rfc, "XAXX01010%d%03d", i % 10, i);
        r.text(66, 15, rfc).text(81, 40, "Av. Ju\xE1rez 1" + std::to_string(20 + i));
        r.text(121, 30, towns[i])
            .text(151, 5, "37000")
            .text(156, 25, "477 555 01 0" + std::to_string(i));
        r.text(181, 20, "").text(201, 20, "").text(221, 4, "").text(225, 5, "");
        r.number<std::int16_t>(230, 30).date(232, 1, 1, 2024).right(235, 5, i % 2 ? "2" : "1");
        r.number(240, 0.0f).number(244, numbered ? 5000.0 : 0.0);
        // Only the first customer has movements. These figures are typed in by hand and must agree
        // with its invoice: 2 x 10 + 1 x 25 = 45, with 16% tax 52.2, less the payment of 20 leaves
        // 32.2.
        r.number(252, i == 0 ? kInvoiceTotal - kPayment : 0.0);
        r.number(260, i == 0 ? kInvoiceSubtotal : 0.0);
        if (i == 0)
            r.date(232, 5, 3, 2024);
        r.text(268, 4, "").text(272, 20, "Centro").text(292, 25, "");
        r.text(317, 60, numbered ? "compras" + std::to_string(i + 1) + "@ejemplo.mx" : "");
        r.text(377, 24, "").text(401, 75, "").text(476, 16, "").text(492, 10, "");
        r.text(502, 15, "").text(517, 25, "").text(542, 3, "").byte(545, 'N');
        std::string key = k.key;
        unsigned n = c.insert(kClientes, kIdxClientes, r, key, numbered ? 1 : 0);
        // Documents and receivables name customers by fixed keys such as "    1", so a different
        // number would link them to the wrong customer.
        if (key != k.key)
            fail("customer " + k.key + " was numbered " + key);
        c.masks(kClientes, kIdxClientesNombre, 60, 5, n, r.bytes().substr(6, 60));
        ++i;
    }
}

// A sales document: the header, then its lines at the following record numbers.
struct Line {
    const char* product;
    double quantity;
    double price;
};

// Adds a sales document: its header with its three keys, then its lines at the
// following record numbers. Answers the header's record number.
unsigned insertDocument(Company& c, Record& h, std::vector<Record>& lines) {
    // The key comes from the header's own bytes, so its type and number must be in place before
    // the call.
    std::string key(8, ' ');
    llave_fact(key.data(), 0, h.data());
    key.resize(8);
    const unsigned header = c.insert(kVentas, kIdxVentas, h, key);
    char byCustomer[16], byDate[VARO_LLAVE_SIZE];
    // Customer, type and number make 13 characters: invoice 1 of customer 1 gives "    1F      1".
    std::snprintf(byCustomer, sizeof byCustomer, "%5.5s%c%7.7s",
                  std::string(h.data() + 9, 5).c_str(), h.data()[1],
                  std::string(h.data() + 2, 7).c_str());
    llave_fact_fecha(byDate, h.data());
    c.keys(kVentas, {{kIdxVentasCliente, byCustomer}, {kIdxVentasFecha, std::string(byDate, 11)}},
           header);
    std::string none;
    // Nothing else may be added to the sales file between the header and its lines:
    // invoiceCompanyOrder finds line i at the header's record number plus i.
    for (Record& p : lines)
        c.insert(kVentas, -1, p, none);
    return header;
}

void writeDocument(Company& c, char type, int number, const std::string& customer, int day,
                   const std::vector<Line>& lines, const std::string& next) {
    // For the first order the lines give 20 + 25 = 45, so the tax is 7.2 and the total 52.2. The
    // total is not stored; invoiceCompanyOrder works it out again from the header's amounts.
    double subtotal = 0;
    for (const Line& l : lines)
        subtotal += l.quantity * l.price;
    const double tax = subtotal * 0.16;
    Record h(260);
    h.byte(0, '1').byte(1, type).text(2, 7, docNumber(number)).text(9, 5, customer);
    h.byte(14, ' ').byte(15, 'A').text(16, 5, "    1").text(21, 7, "");
    h.date(28, day, 3, 2024).date(31, day, 3, 2024).date(34, day, 4, 2024);
    h.number(37, subtotal).number(45, 0.0).number(53, tax).number(61, 0.0).number(69, 0.0);
    // 2.5% of the subtotal, the commission writeSellers gives the first seller: 1.125 on 45.
    h.number(77, subtotal * 0.025).text(85, 25, "Efectivo");
    // invoiceCompanyOrder reads this count to know how many records after the header belong to the
    // document.
    h.number<std::int16_t>(122, static_cast<std::int16_t>(lines.size()));
    h.text(124, 44, "").text(168, 9, next).right(177, 2, "1").number(179, 1.0);
    h.number<std::int16_t>(187, 0).text(189, 6, "").text(195, 5, "").number(200, 0.0);
    h.date(224, day, 3, 2024).date(227, day, 3, 2024).text(230, 4, "0000");
    h.number<std::int16_t>(234, -2);
    std::vector<Record> records;
    for (const Line& l : lines) {
        Record p(260);
        p.byte(0, '2').byte(1, type).text(2, 7, docNumber(number)).text(9, 16, l.product);
        p.number(25, l.quantity).number(33, l.quantity).number(41, l.price).number(49, 0.0);
        p.number(57, 0.0f).number(61, 16.0f).number(65, 0.0f).number(69, 0.0f).number(73, 0.0f);
        p.number<std::int32_t>(77, 0);
        // Three groups of 10 bytes at 81, 91 and 101, each a 2-byte number, one byte and a 7-byte
        // text, ending just before byte 111.
        for (int group = 0; group < 3; ++group)
            p.number<std::int16_t>(81 + 10 * group, 0)
                .byte(83 + 10 * group, ' ')
                .text(84 + 10 * group, 7, "");
        p.byte(111, type == 'P' ? ' ' : 'A').byte(112, 1).text(113, 3, "").number(116, 1.0f);
        p.text(136, 2, "").byte(138, 'I').number(143, 0.0).number(151, 0.0f).number(155, 0.0f);
        p.byte(162, 1);
        records.push_back(p);
    }
    insertDocument(c, h, records);
}

void writeDocuments(Company& c) {
    // The order names the invoice that came from it.
    std::string invoice(1, 'F');
    // The letter and the 7-place number form the 8 bytes "F      1", which the 9-byte field at 168
    // pads with a blank.
    invoice += docNumber(1);
    writeDocument(c, 'P', 1, "    1", 4, {{"A001", 2, 10.0}, {"B002", 1, 25.0}}, invoice);
    writeDocument(c, 'F', 1, "    1", 5, {{"A001", 2, 10.0}, {"B002", 1, 25.0}}, "");
    writeDocument(c, 'P', 2, "    2", 11, {{"C003", 1, 120.0}}, "");
    // The last number and the latest date of each document type: invoices (position
    // 0) and orders (position 2).
    c.control(kVentas, [](std::string& record) {
        // These must equal the highest numbers written above, as invoiceCompanyOrder numbers the
        // next invoice from the value at 8. A counter lies at 8 + 4 x position and a date at 39 +
        // 3 x position, so orders, at position 2, use 16 and 45.
        std::int32_t invoices = 1, orders = 2;
        std::memcpy(record.data() + 8, &invoices, 4);
        std::memcpy(record.data() + 16, &orders, 4);
        const char invoiceDate[] = {5, 3, 124}, orderDate[] = {11, 3, 124};
        std::memcpy(record.data() + 39, invoiceDate, 3);
        std::memcpy(record.data() + 45, orderDate, 3);
        record[54] = ' ';
    });
}

// A receivable movement of a customer on an invoice: its charge (concept 1, no
// reference) or a payment (concept 10, applied to the invoice).
struct Movement {
    char cpto;
    double amount;
    int day, month, year;
    char reference;
    int dueDay = 0, dueMonth = 0;  // 0: due the day it was made
};

// Builds one movement and its key. The caller must hold a Parameters object, as the key builder
// depends on the parameters it sets. The amount is stored twice, at 32 and at 71.
void insertReceivable(Company& c, const std::string& customer, int invoice, const Movement& m) {
    Record r(89);
    r.text(0, 5, customer).byte(5, 'A').byte(6, m.cpto).text(7, 7, docNumber(invoice));
    r.text(14, 9, "  " + docNumber(invoice)).text(23, 9, "  " + docNumber(invoice));
    r.number(32, m.amount).date(40, m.day, m.month, m.year);
    // Day and month fall back separately to those of the movement when they are 0. The year is
    // that of the movement in either case, so a due date must lie in the same year.
    r.date(43, m.dueDay ? m.dueDay : m.day, m.dueMonth ? m.dueMonth : m.month, m.year);
    r.text(46, 5, "USR00").byte(51, 'A').number<std::int32_t>(52, 0);
    r.number<std::int32_t>(56, 0).text(60, 5, "    1").right(65, 2, "1").number(67, 1.0f);
    r.number(71, m.amount).byte(79, m.reference);
    char key[VARO_LLAVE_SIZE];
    llave_cuen(key, r.data(), 1);
    std::string indexKey(key, 16);
    c.insert(kCuentasCobrar, kIdxCuentasCobrar, r, indexKey);
}

// The charge of 52.2 less the payment of 20 leaves the 32.2 that writeCustomers stores as the
// first customer's balance.
void writeReceivables(Company& c) {
    insertReceivable(c, "    1", 1, {1, kInvoiceTotal, 5, 3, 2024, 'N', 4, 4});
    insertReceivable(c, "    1", 1, {10, kPayment, 15, 3, 2024, 'S', 4, 4});
}

// Copies the bytes instead of casting the pointer, because fields start at odd offsets such as 37,
// where a double may not be aligned.
double fieldDouble(const std::string& record, int at) {
    double v = 0;
    std::memcpy(&v, record.data() + at, sizeof v);
    return v;
}

}  // namespace

// Adds ready-made records without any key, so the file's indexes do not learn of them. Lengths are
// checked one record at a time: those before a wrong one are already added when it throws.
void appendCompanyRecords(short file, const std::vector<std::string>& records) {
    Parameters parameters;
    Company company;
    ZubDat* data = company.data(file);
    if (data == nullptr)
        fail("no data file " + std::to_string(file));
    std::string none;
    for (const std::string& bytes : records) {
        if (bytes.size() != static_cast<std::size_t>(data->LongReg()))
            fail("a record of the wrong length for file " + std::to_string(file));
        Record r(bytes.size());
        std::memcpy(r.data(), bytes.data(), bytes.size());
        company.insert(file, -1, r, none);
    }
}

// Adds the products with key and masks as writeProducts does, but none of them gets an
// observation.
void appendCompanyProducts(const std::vector<Product>& products) {
    Parameters parameters;
    Company company;
    for (const Product& p : products) {
        Record r = productRecord(p);
        insertProduct(company, r);
    }
}

// Answers the bytes of company record r, 666 long. A number without a case of its own gives a
// record of zeros.
std::string companyRecord(int r, const std::string& dataDir, const std::string& name) {
    Record record(666);
    switch (r) {
        case 0: {  // the name record
            record.text(3, 60, name).byte(64, ' ');
            arroba(record.data(), 1);
            break;
        }
        case 1: {  // parameters: flags from 36 (parameter bytes 21 to 70), data folder
            // Blanks all fifty flags first, so this must come before the flags below. Parameter p
            // lies at 36 + p - 21: number 26 at byte 41, and numbers 66 to 70 at 81 to 85, just
            // before the text at 86.
            record.text(36, 50, "");
            record.byte(36 + 21 - 21, 'N');  // amounts not rounded to units
            record.byte(36 + 26 - 21, 'S');  // receivables kept by document
            record.byte(36 + 27 - 21, 'S');  // payables kept by document
            record.byte(36 + 29 - 21, 'S');  // sellers numbered by the ERP
            record.byte(36 + 30 - 21, 'A');  // stock moved by documents
            record.byte(36 + 34 - 21, 'N');  // one warehouse
            record.byte(36 + 35 - 21, 'S');  // customers numbered by the ERP
            record.byte(36 + 39 - 21, 0);    // sales not accumulated
            record.byte(36 + 61 - 21, 'S');  // folio index with duplicate keys
            for (int t = 0; t < 5; ++t)
                record.byte(36 + 66 + t - 21, 'S');  // sales types numbered in sequence
            record.text(86, 4, "SSSS");
            // Copied without padding, so the bytes after the folder stay zero, unlike those of the
            // blank-padded text fields.
            std::memcpy(record.data() + 90, dataDir.data(), dataDir.size());
            break;
        }
        // The texts are 12 blanks wide but start 13 bytes apart, so a zero byte follows each of
        // them.
        case 2:  // texts of the company, the several-currencies flag
            for (int t = 0; t < 5; ++t)
                record.text(13 * t, 12, "");
            record.text(117, 3, "").byte(202, 'S');
            break;
        case 3:  // address, town, taxpayer number, tax names
            record.text(0, 60, "Blvd. L\xF3pez Mateos 1500").text(60, 60, "Le\xF3n, Gto.");
            record.text(120, 30, "DBA010101AB1").text(180, 18, "IEPS").text(198, 18, "Impuesto 2");
            record.text(216, 18, "Impuesto 3").text(234, 18, "IVA");
            break;
        default:  // record 6k + 2 is not used; 6k + 3 holds no current folio
            break;
    }
    return record.bytes();
}

// Creates the engine's tables of the files kept on it: each data table with its
// control table, then its indexes (a mask index is a table of its own).
void createEngineTables() {
    for (short n = 0; n < BaseLib::TotArchs; ++n) {
        const DescArch& e = BaseLib::arch_sys[n];
        // Indexes are skipped here because the inner loop creates them together with their data
        // table.
        if (e.tipo < ZUB_DRV_PARADOX || e.indiceDe != 0)
            continue;
        char path[ZUB_MAX_PATH];
        BaseLib::DameNombreCompleto(path, *e.dir, static_cast<unsigned short>(n));
        ZubDatBDE table(path, "", e.tipo, e.longitud, e.recursos[0], e.recursos[1]);
        if (path[0] == 0 || table.Crea(ZUB_MODE_SHARED_RW) != 0)
            fail("cannot create the table of file " + std::to_string(n));
        for (short i = 0; i < BaseLib::TotArchs; ++i) {
            const DescArch& x = BaseLib::arch_sys[i];
            // The owner can be given as a negative number, hence the abs. The test for 0 is needed
            // as well: 0 marks a data file, and without it every data file would pass for an index
            // of file 0.
            if (x.indiceDe == 0 || std::abs(x.indiceDe) != n)
                continue;
            char name[ZUB_MAX_PATH];
            BaseLib::DameNombreCompleto(name, *x.dir, static_cast<unsigned short>(i));
            short status = 1;
            // A key expression that contains MASCARA marks a mask index; an index with no
            // expression is created as an ordinary one.
            if (x.llave && std::string(x.llave).find("MASCARA") != std::string::npos) {
                ZubIdxMascBDE masks(name, x.tipo, x.longitud, 0);
                status = masks.Crea(ZUB_MODE_CREATE);
                masks.Cierra(0);
            } else {
                ZubIdxBDE index(&table, name, x.llave, x.longitud);
                status = index.Crea(ZUB_MODE_SHARED_RW);
                index.Cierra(0);
            }
            if (status != 0)
                fail("cannot create the index of file " + std::to_string(i));
        }
        // Closed only after its indexes, since each ordinary index is created through a pointer to
        // this table.
        table.Cierra(0);
    }
}

void writeCompanyData() {
    // Every file must exist before the Company below is made, because its constructor opens them
    // all. The loop that follows takes only the files of the other driver, creating each one and
    // closing it again.
    createEngineTables();
    for (short n = 0; n < BaseLib::TotArchs; ++n) {
        const DescArch& e = BaseLib::arch_sys[n];
        if (e.tipo != ZUB_DRV_TOLVANE)
            continue;
        char path[ZUB_MAX_PATH];
        BaseLib::DameNombreCompleto(path, *e.dir, static_cast<unsigned short>(n));
        if (path[0] == 0)
            fail("no path for file " + std::to_string(n));
        short status = 1;
        if (e.indiceDe == 0) {
            ZubDat file(path, e.longitud);
            status = file.Crea(ZUB_MODE_SHARED_RW);
            file.Cierra(0);
        } else {
            ZubIdx file(path, e.longitud);
            status = file.Crea(ZUB_MODE_SHARED_RW);
            file.Cierra(0);
        }
        if (status != 0)
            fail("cannot create " + std::string(path));
    }
    Parameters parameters;
    Company company;
    writeSellers(company);
    writeCurrencies(company);
    writeConcepts(company);
    writeLinesAndSchemes(company);
    writeProducts(company);
    writeCustomers(company);
    writeDocuments(company);
    writeReceivables(company);
}

void addCompanyWarehouseStock(char warehouse, const std::string& product, double stock) {
    Parameters parameters;
    Company company;
    Record r(149);
    r.text(0, 16, product).byte(16, warehouse).byte(17, 'A').text(18, 10, "");
    r.number(28, stock).text(36, 113, "");
    // The first 17 bytes are the product, padded to 16, and the warehouse. The second key below
    // holds the same parts with the warehouse first, so that it sorts by warehouse.
    std::string byProduct = r.bytes().substr(0, 17);
    const unsigned n = company.insert(kExistencias, kIdxExistenciasProducto, r, byProduct);
    company.keys(kExistencias,
                 {{kIdxExistenciasAlmacen, std::string(1, warehouse) + r.bytes().substr(0, 16)}},
                 n);
}

// Copies the order into a new invoice, moves the last invoice number on, links the order to the
// invoice and adds the charge and any payment. Answers the invoice's number. A step that fails
// throws and leaves the earlier ones in the files.
int invoiceCompanyOrder(const std::string& orderNumber, double paid, int day, int month, int year) {
    Parameters parameters;
    Company company;
    ZubDat* sales = company.data(kVentas);
    const std::size_t length = static_cast<std::size_t>(sales->LongReg());
    std::string control(length, '\0');
    if (sales->Lee(0, control.data(), 1, 0) != 0)
        fail("cannot read the sales control record");
    std::int32_t count = 0;
    // The first four bytes of the control record give the number of records, which bounds the
    // search. Records are counted from 1, as 0 is the control record itself.
    std::memcpy(&count, control.data(), 4);
    // Right-aligns the wanted number as docNumber does: "2" becomes six blanks and "2". Anything
    // past seven characters is cut off.
    std::string wanted(7, ' ');
    wanted.replace(7 - std::min<std::size_t>(orderNumber.size(), 7),
                   std::min<std::size_t>(orderNumber.size(), 7), orderNumber.substr(0, 7));
    // The order's header and its lines, in file order.
    unsigned at = 0;
    std::string order(length, '\0');
    // Stops at the first match, which leaves that header in order for the steps below.
    for (unsigned n = 1; n <= static_cast<unsigned>(count) && at == 0; ++n) {
        if (sales->Lee(n, order.data(), 1, 0) != 0)
            fail("cannot read sales record " + std::to_string(n));
        if (order[0] == '1' && order[1] == 'P' && order.compare(2, 7, wanted) == 0)
            at = n;
    }
    if (at == 0)
        fail("no order " + orderNumber);
    std::int16_t lineCount = 0;
    std::memcpy(&lineCount, order.data() + 122, 2);
    std::int32_t lastInvoice = 0;
    std::memcpy(&lastInvoice, control.data() + 8, 4);
    const int invoice = lastInvoice + 1;

    // Starts from the order's bytes, so customer, amounts and line count carry over, and only what
    // differs is set again. The three numbers cleared at 110 end just before the line count at
    // 122.
    Record h(260);
    std::memcpy(h.data(), order.data(), 260);
    h.byte(1, 'F').text(2, 7, docNumber(invoice)).text(168, 9, "");
    h.number<std::int32_t>(110, 0).number<std::int32_t>(114, 0).number<std::int32_t>(118, 0);
    // An invoice that stands (a link byte of 0 or 1 would say it was returned).
    h.byte(127, 2).date(28, day, month, year).date(31, day, month, year);
    std::vector<Record> lines;
    for (std::int16_t i = 1; i <= lineCount; ++i) {
        std::string line(length, '\0');
        if (sales->Lee(at + static_cast<unsigned>(i), line.data(), 1, 0) != 0)
            fail("cannot read a line of order " + orderNumber);
        Record p(260);
        std::memcpy(p.data(), line.data(), 260);
        p.byte(1, 'F').text(2, 7, docNumber(invoice)).byte(111, 'A').number<std::int32_t>(124, 0);
        lines.push_back(p);
    }
    insertDocument(company, h, lines);
    // Reads the control record afresh instead of writing back the copy taken above, which dates
    // from before the invoice was added.
    company.control(kVentas, [&](std::string& record) {
        std::int32_t last = invoice;
        std::memcpy(record.data() + 8, &last, 4);
    });
    // The order names its invoice, wholly invoiced.
    order[127] = 1;
    // Exactly 9 bytes, the letter, seven places and a blank, so that the replacement does not
    // shift the fields after it.
    const std::string next = "F" + docNumber(invoice) + " ";
    order.replace(168, 9, next);
    if (!sales->Reserva(0, 1, 0))
        fail("cannot reserve the sales file");
    const bool written = sales->Esc(at, order.data(), 1, 0) == 0;
    sales->Reserva(0, 0, 0);
    if (!written)
        fail("cannot link order " + orderNumber + " to its invoice");

    const std::string customer = order.substr(9, 5);
    // Subtotal less the two amounts at 61 and 69, plus those at 45, 53, 236 and 244. For the
    // fixture's second order that is 120 + 19.2 = 139.2, the rest being zero.
    const double total = fieldDouble(order, 37) -
                         (fieldDouble(order, 61) + fieldDouble(order, 69)) +
                         (fieldDouble(order, 45) + fieldDouble(order, 53) +
                          fieldDouble(order, 236) + fieldDouble(order, 244));
    // No due date is given, so the charge falls due on the invoice's own day. A paid amount of
    // zero or less adds no payment.
    insertReceivable(company, customer, invoice, {1, total, day, month, year, 'N'});
    if (paid > 0)
        insertReceivable(company, customer, invoice, {10, paid, day, month, year, 'S'});
    return invoice;
}

}  // namespace sa::erpfixture

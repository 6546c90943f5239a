/*
 * Gives each test a company of its own in a temporary directory, opens it through the ERP globals
 * and takes it down afterwards. Fixed-length records are composed in memory, then written with
 * their index key through ZubActualiza, so the procedures under test read them like ordinary data.
 * SetUp must set the parameters and open the file list before anything is added, because the
 * helpers take their files from that list and the width of movement keys from the parameters.
 * TearDown closes the files and restores or clears the globals that SetUp changed and later tests
 * share.
 */
#include "ErpCompany.h"

#include <cstdio>
#include <cstring>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpproc/ErpProc.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroCpto.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"

namespace erpproctest {

namespace fx = sa::erpfixture;

// Short texts are filled with blanks and long ones cut: at width 5, "AB" becomes "AB" and three
// blanks, "ABCDEFG" becomes "ABCDE". The field must lie inside the record, as a replacement
// running past the end would lengthen it.
Record& Record::text(int at, int width, const std::string& bytes) {
    std::string field(static_cast<std::size_t>(width), ' ');
    field.replace(0, std::min(bytes.size(), field.size()), bytes.substr(0, field.size()));
    m_bytes.replace(static_cast<std::size_t>(at), field.size(), field);
    return *this;
}

Record& Record::byte(int at, char value) {
    m_bytes[static_cast<std::size_t>(at)] = value;
    return *this;
}

// A date takes three bytes, day, month and years since 1900, so 2024 is stored as 124.
Record& Record::date(int at, int d, int m, int y) {
    byte(at, static_cast<char>(d));
    byte(at + 1, static_cast<char>(m));
    return byte(at + 2, static_cast<char>(y - 1900));
}

fech day(int d, int m, int y) {
    return {static_cast<unsigned char>(d), static_cast<unsigned char>(m),
            static_cast<unsigned char>(y - 1900)};
}

// The fields follow one another by size: the float rate fills bytes 67 to 70 and the double after
// it 71 to 78, so changing a member's type in Movement would shift or overwrite its neighbours.
// Bytes not set here, 52 to 59, stay zero.
std::string movementRecord(const Movement& m) {
    Record r(89);
    r.text(0, 5, m.account).byte(5, 'A').byte(6, m.code).text(7, 7, m.document);
    r.text(14, 9, m.reference).text(23, 9, m.reference).number(32, m.amount);
    // The year in a fech already counts from 1900, so the three bytes are copied as they are;
    // date() would subtract 1900 again.
    r.byte(40, static_cast<char>(m.date.dia))
        .byte(41, static_cast<char>(m.date.mes))
        .byte(42, static_cast<char>(m.date.anio));
    r.date(43, 30, 4, 2024).text(46, 5, "USR00").byte(51, 'A').text(60, 5, "    1");
    r.text(65, 2, m.currency).number(67, m.rate).number(71, m.currencyAmount).byte(79, 'S');
    r.text(80, 9, "");
    return r.bytes();
}

// The callback is a plain function, so the Boxes object comes back through the context pointer
// given at registration. Requests other than boxes get 0, and a box without text is kept as an
// empty string.
int Boxes::record(ZubHostRequest* request, void* context) {
    auto* self = static_cast<Boxes*>(context);
    if (request->kind != ZUB_HOST_BOX)
        return 0;
    self->texts.emplace_back(request->text ? request->text : "");
    return IDOK;
}

namespace {

// Inserts a record through the record update; the key goes into the index when given.
void insert(ZubFil* data, ZubFil* index, std::string record, std::string key) {
    // Record and key are taken by value because ZubActualiza wants writable buffers. A null index
    // stays null through dynamic_cast, and then no key is passed.
    auto outcome = ZubActualiza(dynamic_cast<ZubDat*>(data), dynamic_cast<ZubIdx*>(index), 0,
                                record.data(), index ? key.data() : nullptr,
                                static_cast<short>(key.size()), ZUB_ACT_ALTA, 0, nullptr);
    // A failed ASSERT leaves this helper but not its caller, so the test goes on, already marked
    // as failed.
    ASSERT_EQ(outcome.causa, ZubActCausa::Hecho);
}

std::string docNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%7d", n);
    return text;
}

// Five characters of account, one of type and seven of number make 13: account "    2", type 'F'
// and number 2 give "    2F      2".
std::string accountKey(const std::string& account, char type, int number) {
    char key[32];
    std::snprintf(key, sizeof key, "%5.5s%c%7.7s", account.c_str(), type,
                  docNumber(number).c_str());
    return key;
}

}  // namespace

ZubFil* ErpCompany::file(short n) {
    return m_list->SacaLst(static_cast<unsigned short>(n));
}

void ErpCompany::SetUp() {
    fx::build({m_dir / "erp", m_dir / "erp" / "datos01", 1});
    m_program = (m_dir / "erp").string() + "/";
    m_data = (m_dir / "erp" / "datos01").string() + "/";
    // Both globals are saved before the first ASSERT, so TearDown has valid copies to restore even
    // if SetUp stops early.
    std::memcpy(m_savedSystem, BaseLib::nomSistema, sizeof m_savedSystem);
    std::memcpy(m_savedParm, VaroLib::parm, sizeof m_savedParm);
    std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", m_program.c_str());
    std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
    std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", ZUB_SISTEMA_ERP);
    // The global points into m_data's own buffer, so m_data must not be changed until TearDown
    // clears the pointer.
    BaseLib::subdir = m_data.data();
    BaseLib::num_emp = 1;
    BaseLib::EmpDat = 1;
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    ASSERT_TRUE(BaseLib::LoadConfig());
    // These come before the first addMovement, which chooses its key width from bytes 26 and 27.
    VaroLib::parm[26] = 'S';
    VaroLib::parm[27] = 'S';
    VaroLib::parm[34] = 'N';

    std::vector<short> numbers;
    for (short n = 0; n <= 52; ++n)
        numbers.push_back(n);
    // The constructor receives a bare pointer without a count, so the list of numbers needs this
    // closing value.
    numbers.push_back(255);
    m_list = std::make_unique<LstZubFil>(numbers.data());
    ASSERT_TRUE(m_list->ReadyArchs(nullptr, 1, ZUB_MODE_SHARED_RW, 0));
    Base::LstArchs = m_list.get();

    // Payable concepts: 1 a charge, 10 a payment.
    for (auto [code, kind] : {std::pair<char, char>{1, 'C'}, {10, 'A'}}) {
        Record r(50);
        r.byte(0, code).text(1, 17, kind == 'C' ? "Compra" : "Pago").byte(18, kind);
        r.text(19, 28, "").byte(47, 'N').byte(48, 0).byte(49, ' ');
        insert(file(35), nullptr, r.bytes(), "");
    }
    // These objects are held by global pointers alone; TearDown deletes them.
    VaroLib::CptoCxC = new VaroCpto(fx::kConceptosCobrar);
    VaroLib::CptoCxP = new VaroCpto(35);
    ASSERT_TRUE(VaroLib::CptoCxC->CreaLista());

    const std::string c2 = "    2", pesos = " 1", dollars = " 2";
    // Right-aligns to 9 characters, so "6/1" gets six blanks in front. Taking the minimum first
    // keeps the unsigned subtraction from wrapping on longer texts.
    const auto ref = [](const std::string& text) {
        return std::string(9 - std::min<std::size_t>(text.size(), 9), ' ') + text;
    };
    // The amount is in pesos and must agree with rate and currency amount: 17.5 times 100.00 is
    // 1750.00.
    addMovement({c2, 1, docNumber(2), ref("2"), 1750.0, day(10, 3, 2024), dollars, 17.5f, 100.0});
    addMovement({c2, 10, docNumber(2), ref("2"), 875.0, day(20, 3, 2024), pesos, 1.0f, 875.0});
    addMovement({c2, 10, docNumber(2), ref("2"), 360.0, day(25, 3, 2024), dollars, 18.0f, 20.0});
    addMovement({c2, 1, docNumber(3), ref("3"), 100.0, day(11, 3, 2024), pesos, 1.0f, 100.0});
    addMovement({c2, 10, docNumber(3), ref("3"), 30.0, day(12, 3, 2024), pesos, 1.0f, 30.0});
    addMovement({c2, 10, docNumber(3), ref("3"), 70.0, day(13, 3, 2024), pesos, 1.0f, 70.0});
    // Leaves 0.006, which is under a cent but rounds up to 0.01, so the invoice counts as open.
    addMovement({c2, 1, docNumber(4), ref("4"), 40.006, day(14, 3, 2024), pesos, 1.0f, 40.006});
    addMovement({c2, 10, docNumber(4), ref("4"), 40.0, day(15, 3, 2024), pesos, 1.0f, 40.0});
    for (int n = 1; n <= 3; ++n)
        addMovement({c2, 1, docNumber(6), ref("6/" + std::to_string(n)), 100.0, day(16, 3, 2024),
                     pesos, 1.0f, 100.0});
    // The document number is 6 for the three charges; the reference decides that this payment
    // lowers the first one alone.
    addMovement({c2, 10, docNumber(6), ref("6/1"), 50.0, day(17, 3, 2024), pesos, 1.0f, 50.0});
    for (int n : {2, 3, 4, 6, 7})
        addDocument(true, c2, n, 'A', n == 6 ? 2 : 0);
    addDocument(true, c2, 5, 'C', 0);

    Record supplier(400);
    supplier.text(0, 5, "PROV1").byte(5, 'A').text(6, 60, "Proveedora del Norte");
    insert(file(23), file(1), supplier.bytes(), "PROV1");
    addDocument(false, "PROV1", 8, 'A', 0);
    addMovement({"PROV1", 1, docNumber(8), ref("8"), 300.0, day(2, 3, 2024), pesos, 1.0f, 300.0},
                false);
    addMovement({"PROV1", 10, docNumber(8), ref("8"), 120.0, day(9, 3, 2024), pesos, 1.0f, 120.0},
                false);
}

void ErpCompany::TearDown() {
    LimpiaErrores();
    // The global pointers are cleared before the list they refer to is destroyed.
    Base::LstArchs = nullptr;
    Base::indiceCxc = nullptr;
    if (m_list) {
        m_list->CierraTodo(nullptr);
        // The file objects are deleted one by one after closing, and their places set to null so
        // the list keeps no pointer to a deleted object.
        for (short n = 0; n < m_list->Count(); ++n) {
            delete m_list->SacaLst(static_cast<unsigned short>(n));
            m_list->MeteLst(nullptr, static_cast<unsigned short>(n));
        }
        m_list.reset();
    }
    // Deleting a null pointer does nothing, so this also holds when SetUp stopped before creating
    // them.
    delete VaroLib::CptoCxC;
    delete VaroLib::CptoCxP;
    VaroLib::CptoCxC = VaroLib::CptoCxP = nullptr;
    std::memcpy(VaroLib::parm, m_savedParm, sizeof m_savedParm);
    BaseLib::UnLoadFileDescription();
    BaseLib::subdir = nullptr;
    std::memcpy(BaseLib::nomSistema, m_savedSystem, sizeof m_savedSystem);
}

void ErpCompany::addMovement(const Movement& m, bool receivables, ZubFil* index) {
    std::string record = movementRecord(m);
    if (index == nullptr)
        index = file(receivables ? 3 : 4);
    char key[VARO_LLAVE_SIZE];
    llave_cuen(key, record.data(), receivables ? 1 : 0);
    // The key is 16 characters when movements are kept by document and 10 otherwise, so the
    // parameter byte must be set before the movement is added.
    const std::size_t width = VaroLib::parm[receivables ? 26 : 27] == 'S' ? 16 : 10;
    insert(file(receivables ? 25 : 26), index, record, std::string(key, width));
}

void ErpCompany::addDocument(bool sales, const std::string& account, int number, char status,
                             short instalments) {
    if (sales) {
        Record h(260);
        h.byte(0, '1').byte(1, 'F').text(2, 7, docNumber(number)).text(9, 5, account);
        // The document number doubles as the day of March, so a sales number has to be a valid
        // day, 1 to 31.
        h.byte(14, ' ').byte(15, status).date(28, number, 3, 2024);
        h.number<std::int16_t>(187, instalments);
        insert(file(24), file(16), h.bytes(), accountKey(account, 'F', number));
    } else {
        Record h(197);
        h.byte(0, '1').byte(1, 'C').byte(2, ' ').text(3, 7, docNumber(number));
        h.text(17, 5, account).byte(22, status).number<std::int16_t>(143, instalments);
        insert(file(29), file(17), h.bytes(), accountKey(account, 'C', number));
    }
}

// Finds the customer by key, reads the whole record, changes it in memory and writes it back. The
// index is not updated, so the bytes that form the key must not be changed here.
void ErpCompany::setCustomerText(const std::string& key, int at, const std::string& bytes) {
    unsigned record = 0;
    ASSERT_TRUE(file(0)->Busca(key.c_str(), &record, 0)) << key;
    std::string customer(580, '\0');
    ASSERT_EQ(file(22)->Lee(record, customer.data(), 1, 0), 0);
    // Unlike Record::text this does not pad: exactly the bytes given are replaced, and they must
    // fit within the 580.
    customer.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
    auto outcome = ZubActualiza(dynamic_cast<ZubDat*>(file(22)), nullptr, record, customer.data(),
                                nullptr, 0, ZUB_ACT_MODIFICA, 0, nullptr);
    ASSERT_EQ(outcome.causa, ZubActCausa::Hecho);
}

void ErpCompany::setCustomerByte(const std::string& key, int at, char value) {
    setCustomerText(key, at, std::string(1, value));
}

void ErpCompany::addStock(char warehouse, const std::string& product, double stock) {
    Record r(149);
    r.text(0, 16, product).byte(16, warehouse).byte(17, 'A').text(18, 10, "");
    r.number(28, stock).text(36, 113, "");
    // The key puts the warehouse byte before the 16 characters of the product, the reverse of the
    // record. Taking the product from the finished record gives the key the same blank padding.
    insert(file(31), file(10), r.bytes(), std::string(1, warehouse) + r.bytes().substr(0, 16));
}

}  // namespace erpproctest

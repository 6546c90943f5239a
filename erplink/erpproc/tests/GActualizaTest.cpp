// The record update answering error numbers: each way it can end, and the numbering of
// an insert.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ErpCompany.h"
#include "erpproc/ErpProc.h"
#include "testsupport/TestSupport.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"

namespace {

// Runs G_Actualiza against a small data file and its index, built anew for each test, and checks
// the answer together with what reached the disk. The file is read back as raw bytes,
// independently of the classes under test. Record 0 is the control record, so data records count
// from 1 and the index maps each key to such a number. Inserts, changes and deletes go through the
// same call and differ in the operation, the numbering flag and the old image.
constexpr short kLen = 16;
constexpr short kKey = 5;

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The key stands first and 'r' fills the rest: "  101" gives those 5 characters and 11 fillers. A
// key longer than 16 would lengthen the record.
std::string record(const std::string& key) {
    std::string bytes(kLen, 'r');
    bytes.replace(0, key.size(), key);
    return bytes;
}

// A data file of 16-byte records: two records ("  101", "  102") keyed in a unique
// index, and a control record whose last key is 41.
struct GActualiza : testing::Test {
    // Declared first and so destroyed last, after the index and data objects that work on files in
    // the folder.
    sa::test::TempDir dir{"gact"};
    std::filesystem::path dataPath = dir / "DATO.D01";
    std::filesystem::path indexPath = dir / "DATO1.X01";
    erpproctest::Boxes boxes;
    std::unique_ptr<ZubDat> data;
    std::unique_ptr<ZubIdx> index;

    void SetUp() override {
        // The control record holds the number of records in bytes 0 to 3 and the last key given in
        // bytes 4 to 7.
        std::string bytes(kLen, '\0');
        const std::int32_t count = 2, last = 41;
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &last, 4);
        bytes += record("  101") + record("  102");
        std::ofstream(dataPath, std::ios::binary) << bytes;
        index = std::make_unique<ZubIdx>(indexPath.c_str(), kKey);
        ASSERT_EQ(index->Crea(ZUB_MODE_SHARED_RW), 0);
        // The number beside the key is the record's position in the data file, so it has to follow
        // the order in which the records were written above.
        ASSERT_TRUE(index->Alta("  101", 1));
        ASSERT_TRUE(index->Alta("  102", 2));
        data = std::make_unique<ZubDat>(dataPath.c_str(), kLen);
        ASSERT_EQ(data->Abre(), 0);
    }
    // Record n begins at n * 16, so record 3 is bytes 48 to 63. The file is read afresh on each
    // call to see the latest write.
    std::string stored(unsigned n) { return slurp(dataPath).substr(n * kLen, kLen); }
    std::int32_t control(int at) {
        std::int32_t value = 0;
        std::memcpy(&value, slurp(dataPath).data() + at, 4);
        return value;
    }
};

TEST_F(GActualiza, NumberingAnInsertWritesTheNextKeyIntoTheRecordAndTheKey) {
    std::string image = record("    7");
    // The call writes the new key back here, so the buffer must be writable and hold 5 characters
    // and the terminator.
    char key[8] = "    7";
    EXPECT_EQ(
        G_Actualiza(data.get(), index.get(), 0, image.data(), key, kKey, ZUB_ACT_ALTA, 1, nullptr),
        0)
        << "a changed key is no failure";
    // The last key 41 plus one, right-aligned in 5 characters; the "    7" passed in is replaced.
    EXPECT_STREQ(key, "   42");
    EXPECT_EQ(stored(3), record("   42"));
    EXPECT_EQ(control(0), 3);
    EXPECT_EQ(control(4), 42);
    unsigned found = 0;
    EXPECT_TRUE(index->Busca("   42", &found, 0));
    EXPECT_EQ(found, 3u);
    EXPECT_TRUE(boxes.texts.empty()) << "no box";
}

TEST_F(GActualiza, EachFailureAnswersItsNumber) {
    struct Case {
        const char* what;
        unsigned record;
        std::string image;
        std::string key;
        short operation;
        std::string oldImage;
        int answer;
    };
    // The cases share one pair of files and run in this order. The refused delete must leave
    // record 2 in place for the modify after it, and record 1 is deleted only after its refused
    // modify. That modify fails because the old image "  1xx" differs from the stored "  101".
    const Case cases[] = {
        {"insert of a key in use", 0, record("  101"), "  101", ZUB_ACT_ALTA, "",
         ERP_ERR_ALTA_LLAVE},
        {"modify of a record another station changed", 1, record("  101"), "  101",
         ZUB_ACT_MODIFICA, record("  1xx"), ERP_ERR_MODIFICADO},
        {"delete of a key the index does not hold", 2, record("  102"), "  999", ZUB_ACT_BAJA, "",
         ERP_ERR_BAJA},
        {"modify", 2, record("  102").replace(10, 2, "zz"), "  102", ZUB_ACT_MODIFICA,
         record("  102"), 0},
        {"delete", 1, record("  101"), "  101", ZUB_ACT_BAJA, "", 0},
        {"an operation that does nothing", 1, record("  101"), "  101", 9, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies, because the call takes writable buffers and the cases are const. An empty old
        // image is passed as null.
        std::string image = c.image, key = c.key, old = c.oldImage;
        EXPECT_EQ(G_Actualiza(data.get(), index.get(), c.record, image.data(), key.data(), kKey,
                              c.operation, 0, old.empty() ? nullptr : old.data()),
                  c.answer);
    }
    EXPECT_EQ(stored(2), record("  102").replace(10, 2, "zz"));
    unsigned found = 0;
    EXPECT_FALSE(index->Busca("  101", &found, 0)) << "deleted";
}

TEST_F(GActualiza, AFileThatCannotTakeTheUpdateAnswersWhy) {
    std::string image = record("  103");
    char key[8] = "  103";
    EXPECT_EQ(
        G_Actualiza(nullptr, index.get(), 0, image.data(), key, kKey, ZUB_ACT_ALTA, 0, nullptr),
        ERP_ERR_RESERVAR)
        << "no data file";
    // The first parameter accepts an index object as well, so the wrong kind of file shows only at
    // run time and has to be answered, not assumed away.
    EXPECT_EQ(
        G_Actualiza(index.get(), nullptr, 0, image.data(), key, kKey, ZUB_ACT_ALTA, 0, nullptr),
        ERP_ERR_RESERVAR)
        << "an index is no data file";

    // Records too short to hold a control record: it cannot be read, nothing is written.
    std::ofstream(dir / "CORTO.D01", std::ios::binary) << std::string(4, '\0');
    // With a record length of 4, record 0 has no room for the 8 bytes of count and last key.
    ZubDat tiny((dir / "CORTO.D01").c_str(), 4);
    ASSERT_EQ(tiny.Abre(), 0);
    std::string small(4, 'x');
    EXPECT_EQ(G_Actualiza(&tiny, nullptr, 0, small.data(), nullptr, 0, ZUB_ACT_ALTA, 0, nullptr),
              ERP_ERR_ARCHIVO_DANADO);
    EXPECT_EQ(slurp(dir / "CORTO.D01"), std::string(4, '\0'));

    // A file open for reading only cannot be written.
    ZubDat readOnly(dataPath.c_str(), kLen);
    ASSERT_EQ(readOnly.Abre(ZUB_MODE_SHARED_RO), 0);
    std::string change = record("  102");
    // No index and no old image are given, so neither a key nor a comparison can cause the
    // failure; what is left is the write.
    EXPECT_EQ(
        G_Actualiza(&readOnly, nullptr, 2, change.data(), nullptr, 0, ZUB_ACT_MODIFICA, 0, nullptr),
        ERP_ERR_GRABAR);
}

}  // namespace

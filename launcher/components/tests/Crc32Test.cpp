// The checksum against sums worked out by hand: little-endian 32-bit words added
// modulo 2^32, the last partial word completed with what the buffer holds.
#include "components/Crc32.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using sa::launcher::TCrc32;

namespace {

// One file content with its expected sum twice: as a number, and as the eight upper-case hex
// digits that CrcHX gives, leading zeros included.
struct FileCase {
    const char* what;
    std::string bytes;
    std::uint32_t crc;
    const char* hex;
};

// Builds contents that hold zero bytes. A string made from a plain literal would stop at the first
// zero, so {1, 0, 0, 0, 2, 0, 0, 0} could not be written that way. The values come as int because
// 0xFF does not fit a signed char without the cast.
std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// 61441 bytes: 01 02 03 04, zeros, and a last byte 10 alone in the second block.
std::string oneBlockAndOneByte() {
    // 61441 is one block of 61440 bytes plus one, so index 61440 below is the first byte of the
    // second block.
    std::string bytes(61441, '\0');
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    bytes[3] = 4;
    bytes[61440] = 0x10;
    return bytes;
}

}  // namespace

TEST(Crc32, FileSumsAreTheLittleEndianWordsAddedModulo32Bits) {
    // The sums by hand: "abcde" is 0x64636261 + 0x65 = 0x646362C6; the wrapping case is 0xFFFFFFFF
    // + 2 = 1; the long file is 0x04030201 + 0x04030210 = 0x08060411.
    const FileCase cases[] = {
        {"three bytes make one word with a zero byte", "abc", 0x00636261, "00636261"},
        {"five bytes make a whole word and a partial one", "abcde", 0x646362C6, "646362C6"},
        {"two words", bytesOf({1, 0, 0, 0, 2, 0, 0, 0}), 3, "00000003"},
        {"the sum wraps at 2^32", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}), 1, "00000001"},
        {"an empty file sums to zero", "", 0, "00000000"},
        // First block: 0x04030201. Second block: byte 10 followed by what the first block
        // left at positions 1 to 3 (02 03 04): 0x04030210.
        {"the tail of a long file takes the bytes of the block before", oneBlockAndOneByte(),
         0x08060411, "08060411"},
    };
    sa::test::TempDir dir("crc");
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "f.bin";
        sa::test::writeFile(file, c.bytes);
        TCrc32 crc;
        int calculated = 0;
        // The handler must be in place before SetFileName, which reads the file and fires the
        // event within the call.
        crc.OnCrcCalculated = [&] { ++calculated; };
        crc.SetFileName(file);
        EXPECT_EQ(crc.Crc(), c.crc);
        EXPECT_EQ(crc.CrcHX().toStdString(), c.hex);
        // The event comes once per file, not once per block: the file of two blocks also counts
        // one, and so does the empty file.
        EXPECT_EQ(calculated, 1);
    }
}

TEST(Crc32, EachFileStartsFromAClearedBuffer) {
    sa::test::TempDir dir("crc");
    // 61444 bytes are one block and one more word, so the buffer is full of 0x7F when the next
    // file is read. If any of it stayed, "abc" would sum to 0x7F636261.
    sa::test::writeFile(dir / "big.bin", std::string(61444, '\x7F'));
    sa::test::writeFile(dir / "abc.bin", "abc");
    TCrc32 crc;
    crc.SetFileName(dir / "big.bin");
    crc.SetFileName(dir / "abc.bin");
    EXPECT_EQ(crc.Crc(), 0x00636261u);
}

TEST(Crc32, AMissingFileGivesZeroAndItsNoticeButNoCalculatedEvent) {
    sa::test::TempDir dir("crc");
    sa::test::writeFile(dir / "abc.bin", "abc");
    TCrc32 crc;
    // A real sum comes first, so the zero expected at the end proves a reset and not just a
    // starting value. The handlers are set after this call, which keeps it out of the counters.
    crc.SetFileName(dir / "abc.bin");
    int missing = 0, calculated = 0;
    crc.OnNoExistsFile = [&] { ++missing; };
    crc.OnCrcCalculated = [&] { ++calculated; };
    crc.SetFileName(dir / "nada.bin");
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(calculated, 0);
    EXPECT_EQ(crc.Crc(), 0u);
    EXPECT_EQ(crc.CrcHX(), "00000000");
}

TEST(Crc32, WithoutEventsTheComponentShowsItsOwnBoxes) {
    // Declared before the component is used, so that the boxes are recorded here and can be
    // counted.
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir dir("crc");
    TCrc32 crc;
    crc.SetFileName(dir / "nada.bin");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Information);
    EXPECT_EQ(boxes.last().text, "El archivo especificado no existe.");

    crc.SetFileName(dir.path());  // exists, but is no file that can be read
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Error);
    EXPECT_EQ(boxes.last().text,
              "No se puede tener acceso al archivo, probablemente se encuentra en uso.");

    // With WantEvents off the same missing file shows no box, so the count stays at two.
    crc.WantEvents = false;
    crc.SetFileName(dir / "nada.bin");
    EXPECT_EQ(boxes.count(), 2u);
}

// Unlike a missing file, which ends without OnCrcCalculated, a path that exists but cannot be read
// fires both events. The text in order records the sequence too: the access notice comes first.
TEST(Crc32, AFileThatCannotBeOpenedStillFiresTheCalculatedEvent) {
    sa::test::TempDir dir("crc");
    TCrc32 crc;
    std::string order;
    crc.OnCanNotAccessFile = [&] { order += "acceso "; };
    crc.OnCrcCalculated = [&] { order += "calculado"; };
    crc.SetFileName(dir.path());
    EXPECT_EQ(order, "acceso calculado");
    EXPECT_EQ(crc.Crc(), 0u);
}

TEST(Crc32, AnEmptyNameResetsTheSumWithoutAnyNotice) {
    sa::test::TempDir dir("crc");
    sa::test::writeFile(dir / "abc.bin", "abc");
    TCrc32 crc;
    crc.SetFileName(dir / "abc.bin");
    int notices = 0;
    // The three events get the same lambda and so raise one counter; zero at the end means that
    // none of them fired. They are set after the first file, whose own event would otherwise
    // count.
    crc.OnNoExistsFile = crc.OnCanNotAccessFile = crc.OnCrcCalculated = [&] { ++notices; };
    crc.SetFileName({});
    EXPECT_EQ(crc.Crc(), 0u);
    EXPECT_EQ(crc.CrcHX(), "00000000");
    EXPECT_EQ(notices, 0);
}

TEST(Crc32, BufferSumsAcceptOneBlockAndRefuseMore) {
    const std::string block(TCrc32::kBlockSize, '\x01');
    TCrc32 crc;
    int invalid = 0, calculated = 0;
    crc.OnInvalidBuffOrSize = [&] { ++invalid; };
    crc.OnCrcCalculated = [&] { ++calculated; };

    // 15360 is 0x3C00, and 0x3C00 * 0x01010101 = 0x3C3C3C0000 + 0x3C00 less the overlap is not
    // needed: adding 0x3C00, 0x3C0000 and 0x3C000000 gives 0x3C3C3C00, and the fourth term,
    // 0x3C00000000, falls outside 32 bits.
    crc.GetCrc(block.data(), block.size());  // 15360 words of 0x01010101
    EXPECT_EQ(crc.Crc(), 0x3C3C3C00u);
    EXPECT_EQ(crc.CrcHX(), "3C3C3C00");
    EXPECT_EQ(calculated, 1);

    // One byte over the limit is enough to be refused: OnInvalidBuffOrSize fires, the earlier sum
    // is dropped to zero and OnCrcCalculated stays silent.
    const std::string tooLong(TCrc32::kBlockSize + 1, '\x01');
    crc.GetCrc(tooLong.data(), tooLong.size());
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(crc.Crc(), 0u);

    // A null pointer is refused even though the size 4 would be acceptable.
    crc.GetCrc(nullptr, 4);
    EXPECT_EQ(invalid, 2);
    EXPECT_EQ(calculated, 1);

    // A refusal does not block the component. The top byte is zero although the block before was
    // full of 0x01, so nothing of it is carried into this sum.
    crc.GetCrc("abc", 3);
    EXPECT_EQ(crc.Crc(), 0x00636261u);
}

TEST(Crc32, ABadBufferShowsItsBoxWhenNoEventIsSet) {
    sa::ui::ScriptedMessages boxes;
    TCrc32 crc;
    crc.GetCrc(nullptr, 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              "Buffer inválido o el tamaño del buffer es muy grande (más de 32Kb)");
}

// Hand-made hostile PE images, read under a budget of memory: the reader answers with
// its own error, and never takes memory out of proportion to the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationBudget.h"
#include "HandBytes.h"
#include "pe/PeResources.h"
#include "testsupport/TestSupport.h"

using namespace sa::pe;
using sa::pe::test::AllocationBudget;
using sa::pe::test::Bytes;

namespace {

constexpr std::size_t kBudget = 64u << 20;
constexpr std::uint32_t kSub = 0x80000000u;
// A CJK ideograph: one UTF-16 unit, three bytes of UTF-8, and as a length field
// 19,968 characters.
constexpr std::uint16_t kIdeograph = 0x4E00;

// A PE32 image whose one section ".rsrc" (RVA 0x1000, file offset 0x200) holds
// `section`, the resource tree laid out from its start.
std::string imageAround(const std::string& section) {
    const auto size = static_cast<std::uint32_t>(section.size());
    Bytes b;
    b.raw("MZ").padTo(0x3C).u32(0x40);
    b.raw(std::string("PE\0\0", 4));
    b.u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(224).u16(0x0102);
    const std::size_t opt = b.size();
    b.u16(0x10B).padTo(opt + 92).u32(16);
    b.u32(0).u32(0).u32(0).u32(0);
    b.u32(0x1000).u32(size);
    b.padTo(opt + 224);
    b.raw(std::string(".rsrc\0\0\0", 8)).u32(size).u32(0x1000).u32(size).u32(0x200);
    b.u32(0).u32(0).u16(0).u16(0).u32(0x40000040);
    b.padTo(0x200);
    b.raw(section);
    return b.data;
}

void directory(Bytes& b, std::uint16_t named, std::uint16_t ids) {
    b.u32(0).u32(0).u16(0).u16(0).u16(named).u16(ids);
}

// RCDATA with one name of 65,535 ideographs (192 KB as UTF-8) in `leaves` languages,
// every language holding the same four bytes. 20,000 leaves make a file of 292 KB.
std::string oneLongNameManyLeaves(std::uint32_t leaves) {
    Bytes b;
    const std::uint32_t data = 0x40 + 8 * leaves;
    const std::uint32_t name = data + 20;
    directory(b, 0, 1);  // 0x00 types
    b.u32(10).u32(kSub | 0x18);
    directory(b, 1, 0);  // 0x18 names
    b.u32(kSub | name).u32(kSub | 0x30);
    directory(b, static_cast<std::uint16_t>(leaves / 2),
              static_cast<std::uint16_t>(leaves - leaves / 2));  // 0x30 languages
    for (std::uint32_t i = 0; i < leaves; ++i)
        b.u32(i & 0xFFFF).u32(data);
    b.u32(0x1000 + data + 16).u32(4).u32(1252).u32(0);
    b.raw("abcd");
    b.u16(0xFFFF);
    for (int i = 0; i < 0xFFFF; ++i)
        b.u16(kIdeograph);
    return imageAround(b.data);
}

// RCDATA with `count` names, each starting two bytes after the last inside one run
// of ideographs, so that every name is 19,968 ideographs long and they all overlap.
std::string overlappingNames(std::uint32_t count) {
    Bytes b;
    const std::uint32_t langs = 0x18 + 16 + 8 * count;
    const std::uint32_t data = langs + 24 * count;
    const std::uint32_t run = data + 20;
    directory(b, 0, 1);  // 0x00 types
    b.u32(10).u32(kSub | 0x18);
    directory(b, static_cast<std::uint16_t>(count), 0);  // 0x18 names
    for (std::uint32_t i = 0; i < count; ++i)
        b.u32(kSub | (run + 2 * i)).u32(kSub | (langs + 24 * i));
    for (std::uint32_t i = 0; i < count; ++i) {
        directory(b, 0, 1);
        b.u32(0x080A).u32(data);
    }
    b.u32(0x1000 + data + 16).u32(4).u32(1252).u32(0);
    b.raw("abcd");
    for (std::uint32_t i = 0; i < count + kIdeograph; ++i)
        b.u16(kIdeograph);
    return imageAround(b.data);
}

}  // namespace

TEST(PeHostileImages, AreRefusedWithTheReadersErrorWithinBoundedMemory) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"one long name, 20,000 leaves", oneLongNameManyLeaves(20000)},
        {"one long name, 80,000 leaves", oneLongNameManyLeaves(80000)},
        {"4,000 overlapping long names", overlappingNames(4000)},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        AllocationBudget budget(kBudget);
        bool readersError = false;
        try {
            PeImage::fromBytes(std::move(bytes));
        } catch (const Error&) {
            readersError = true;
        } catch (const std::bad_alloc&) {
        }
        EXPECT_TRUE(readersError) << c.what;
        EXPECT_FALSE(budget.refused()) << c.what << ": took " << budget.peak() << " bytes";
    }
}

TEST(PeHostileImages, OneLongNameSharedByManyLeavesIsReadOnce) {
    std::string bytes = oneLongNameManyLeaves(16000);
    AllocationBudget budget(kBudget);
    const PeImage image = PeImage::fromBytes(std::move(bytes));
    EXPECT_FALSE(budget.refused()) << "took " << budget.peak() << " bytes";
    ASSERT_EQ(image.entries().size(), 16000u);
    EXPECT_EQ(image.entries().back().name.name().size(), 3u * 0xFFFF);
    EXPECT_EQ(image.entries().back().language, 15999u);
    EXPECT_EQ(image.names(ResourceType::RcData).size(), 1u);
}

// Whichever allocation fails, the reader answers with its own error or reads the
// image; std::bad_alloc never leaves it.
TEST(PeImage, AnAllocationFailureAnywhereIsTheReadersError) {
    const std::string good = test::handPeImage(test::handVersionBlock("3.00"));
    sa::test::TempDir dir;
    const std::filesystem::path file = dir / "ErpWin.exe";
    sa::test::writeFile(file, good);
    for (const bool fromFile : {false, true}) {
        bool read = false;
        for (std::size_t allowed = 0; !read && allowed < (1u << 20); allowed += 16) {
            std::string bytes = good;
            AllocationBudget budget(allowed);
            try {
                const PeImage image =
                    fromFile ? PeImage::load(file) : PeImage::fromBytes(std::move(bytes));
                read = image.find(ResourceType::RcData, 7).has_value();
            } catch (const Error&) {
                EXPECT_TRUE(budget.refused()) << allowed;
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "std::bad_alloc left the reader with " << allowed
                              << " bytes allowed" << (fromFile ? " (from a file)" : "");
                break;
            }
        }
        EXPECT_TRUE(read);
    }
}

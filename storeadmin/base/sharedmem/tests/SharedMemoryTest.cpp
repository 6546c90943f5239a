/*
 * Pins down the component's contract: slot limits, sharing between two instances, the effect of
 * changing size or name after mapping, and the exact error texts. The tests set the size before
 * the name, since the view takes its length at that moment. Where two instances name one block,
 * both stay alive for the whole test, so the second opens what the first created.
 */
#include <gtest/gtest.h>

#include "sharedmem/SharedMemory.h"

using sa::storeadmin::SharedMemoryError;
using sa::storeadmin::TSharedMemory;

namespace {

// Only SharedMemoryError becomes text; another exception type escapes to the test framework. The
// fixed "(no error)" makes a missing throw show up as a text mismatch.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const SharedMemoryError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(TSharedMemory, StartsWithSize255AndNoView) {
    TSharedMemory memory;
    EXPECT_EQ(memory.Size(), 255);
    EXPECT_EQ(memory.Count(), 63);
    EXPECT_FALSE(memory.IsMapped());
    EXPECT_EQ(memory.View(), nullptr);
}

TEST(TSharedMemory, SlotsOfATwelveByteBlockAreZeroToTwoAndOthersRaiseTheRangeMessage) {
    TSharedMemory handles;
    handles.SetSize(12);
    handles.SetHandle("MemHandles");
    for (int i = 0; i < 3; ++i) {
        handles.SetItem(i, 0x01020304u * (i + 1));
        EXPECT_EQ(handles.GetItem(i), 0x01020304u * (i + 1));
    }
    EXPECT_EQ(handles.Read(0, 4), "\x04\x03\x02\x01");  // little-endian
    // 12 bytes give 3 slots, so 3 is the first index past the end and -1 covers the negative side.
    for (int bad : {3, -1})
        EXPECT_EQ(
            messageOf([&] { handles.GetItem(bad); }),
            "El índice " + std::to_string(bad) + " del arreglo no es válido (fuera de rango).");
    EXPECT_EQ(messageOf([&] { handles.SetItem(3, 1); }),
              "El índice 3 del arreglo no es válido (fuera de rango).");
}

TEST(TSharedMemory, TwoComponentsNamingTheSameBlockSeeEachOthersWritesAtOnce) {
    TSharedMemory a, b;
    a.SetSize(12);
    b.SetSize(12);
    a.SetHandle("MemHandles");
    b.SetHandle("MemHandles");
    a.SetItem(1, 4242);
    EXPECT_EQ(b.GetItem(1), 4242u);
    // Byte 8 is the low byte of slot 2, so the slot reads 7 as long as its other three bytes are
    // zero.
    b.View()[8] = 7;
    EXPECT_EQ(a.GetItem(2), 7u);
}

TEST(TSharedMemory, SettingTheSameHandleTwiceDoesNotRemap) {
    TSharedMemory memory;
    memory.SetSize(12);
    memory.SetHandle("MemHandles");
    unsigned char* view = memory.View();
    memory.SetItem(0, 99);
    // A remap would now ask for 3238 bytes; the unchanged name returns early, so the 12-byte view
    // and its pointer stay.
    memory.SetSize(3238);
    memory.SetHandle("MemHandles");
    EXPECT_EQ(memory.View(), view);
    EXPECT_EQ(memory.MappedSize(), 12u);
    EXPECT_EQ(memory.GetItem(0), 99u);
}

TEST(TSharedMemory, SizeSetAfterHandleLeavesTheViewAndSlotsPastItAreRefused) {
    TSharedMemory memory;
    memory.SetSize(12);
    memory.SetHandle("MemHandles");
    memory.SetSize(40);
    EXPECT_EQ(memory.Count(), 10);
    EXPECT_EQ(memory.MappedSize(), 12u);
    // Index 5 is below Count (10) but needs bytes 20 to 23, so it is the view's length that
    // refuses it.
    EXPECT_EQ(messageOf([&] { memory.GetItem(5); }),
              "El índice 5 del arreglo no es válido (fuera de rango).");
    // A new name maps the new size.
    memory.SetHandle("MemOtra");
    EXPECT_EQ(memory.MappedSize(), 40u);
    // Slot 9 covers bytes 36 to 39, the last four of the new view.
    EXPECT_EQ(memory.GetItem(9), 0u);
}

TEST(TSharedMemory, AViewLargerThanTheExistingBlockIsRefusedWithTheMappingMessage) {
    TSharedMemory handles;
    handles.SetSize(12);
    handles.SetHandle("MemCompartida");
    TSharedMemory record;
    record.SetSize(3238);
    EXPECT_EQ(messageOf([&] { record.SetHandle("MemCompartida"); }),
              "La función MapViewOfFile falló, código de error 22");
    EXPECT_FALSE(record.IsMapped());
    // The refused mapping left no block, so Read throws before the offset matters.
    EXPECT_THROW(record.Read(0, 1), SharedMemoryError);
}

TEST(TSharedMemory, ANameTheSystemCannotHoldFailsWithTheCreationMessage) {
    TSharedMemory memory;
    EXPECT_EQ(messageOf([&] { memory.SetHandle("Mem/Mala"); }),
              "La función CreateFileMapping falló, código de error 22");
    EXPECT_FALSE(memory.IsMapped());
}

TEST(TSharedMemory, RecordsAreCopiedInAndOutWhole) {
    TSharedMemory writer, reader;
    writer.SetSize(3238);
    reader.SetSize(3238);
    writer.SetHandle("MemCompartida");
    reader.SetHandle("MemCompartida");
    writer.Write(2564, "\x01");
    writer.Update([](unsigned char* view, std::size_t size) {
        // ASSERT_EQ returns from the lambda only, not from the test.
        ASSERT_EQ(size, 3238u);
        view[3237] = 1;
    });
    const std::string copy = reader.Read(0, 3238);
    EXPECT_EQ(copy[2564], 1);
    EXPECT_EQ(copy[3237], 1);
    // 3000 + 239 is 3239, one byte past the view. The range exception reaches the caller
    // untranslated.
    EXPECT_THROW(reader.Read(3000, 239), std::out_of_range);
}

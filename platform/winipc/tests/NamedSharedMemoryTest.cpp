/*
 * Checks that blocks opened under one name share their bytes, within this process and with the
 * peer program. The size rule is tested from both sides: a live block can be opened at its own
 * size or smaller, not larger. A block lasts as long as somebody holds it, so scopes and the
 * peer's lifetime decide whether an opening joins old contents or starts with zeros.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/ChildProcess.h"
#include "winipc/NamedSharedMemory.h"

using sa::test::ChildProcess;
using sa::win::NamedSharedMemory;

TEST(NamedSharedMemory, ANewBlockIsZeroFilledAndTwoViewsSeeEachOthersWrites) {
    NamedSharedMemory a("MemHandles", 12), b("MemHandles", 12);
    EXPECT_EQ(a.readAll(), std::string(12, '\0'));
    a.write(4, "\x01\x02\x03\x04");
    EXPECT_EQ(b.read(4, 4), "\x01\x02\x03\x04");
    b.data()[11] = 9;
    EXPECT_EQ(a.data()[11], 9);
    // The callback gets the raw view and its size, 12 here, so size - 1 is byte 11.
    b.update([](unsigned char* view, std::size_t size) {
        view[0] = 7;
        view[size - 1] = 8;
    });
    EXPECT_EQ(a.read(0, 1), "\x07");
    EXPECT_EQ(a.read(11, 1), "\x08");
}

TEST(NamedSharedMemory, ABlockSmallerThanAskedIsRefusedALargerOneServes) {
    NamedSharedMemory first("MemCompartida", 100);
    EXPECT_THROW(NamedSharedMemory("MemCompartida", 3238), sa::win::SharedMemoryMapError);
    // The view reports the 12 bytes asked for, not the 100 of the block behind it.
    NamedSharedMemory smaller("MemCompartida", 12);
    EXPECT_EQ(smaller.size(), 12u);

    // The same between processes: the block another program holds fixes the size.
    ChildProcess other(WINIPC_PEER, {"shm", "MemOtra", "8", "abc"});
    // The peer writes its text before it prints "mapped", so the contents are in place once this
    // line is read.
    ASSERT_EQ(other.readLine(), "mapped");
    EXPECT_THROW(NamedSharedMemory("MemOtra", 12), sa::win::SharedMemoryMapError);
    NamedSharedMemory same("MemOtra", 8);
    EXPECT_EQ(same.read(0, 3), "abc");
}

TEST(NamedSharedMemory, ABlockLeftByAKilledProgramStartsAfreshForTheNextUser) {
    {
        ChildProcess other(WINIPC_PEER, {"shm", "MemCompartida", "8", "viejo"});
        ASSERT_EQ(other.readLine(), "mapped");
        NamedSharedMemory seen("MemCompartida", 8);
        EXPECT_EQ(seen.read(0, 5), "viejo");
        other.kill9();
    }
    // Both holders are gone: the peer was killed and `seen` ended with its scope. Asking for 3238
    // bytes would throw if the 8-byte block were still in use.
    NamedSharedMemory fresh("MemCompartida", 3238);
    EXPECT_EQ(fresh.readAll(), std::string(3238, '\0'));
}

TEST(NamedSharedMemory, AnotherProgramSeesTheBlockWhileThisOneHoldsIt) {
    NamedSharedMemory mine("MemHandles", 12);
    mine.write(0, "xyz");
    ChildProcess other(WINIPC_PEER, {"shm", "MemHandles", "12", "abc"});
    ASSERT_EQ(other.readLine(), "mapped");
    EXPECT_EQ(mine.read(0, 3), "abc");  // same block, not started afresh
    ChildProcess tooBig(WINIPC_PEER, {"shm", "MemHandles", "13"});
    EXPECT_EQ(tooBig.readLine(), "refused");
}

TEST(NamedSharedMemory, AccessOutsideTheViewAndBadArgumentsAreRefused) {
    NamedSharedMemory block("MemHandles", 12);
    EXPECT_THROW(block.read(10, 3), std::out_of_range);
    EXPECT_THROW(block.write(12, "a"), std::out_of_range);
    // The offset plus 2 wraps round to 1, so a check that merely compared the sum with 12 would
    // let this through.
    EXPECT_THROW(block.read(std::size_t(-1), 2), std::out_of_range);
    // An empty write at the end is within bounds, since 12 + 0 does not pass 12.
    EXPECT_NO_THROW(block.write(12, ""));
    EXPECT_THROW(NamedSharedMemory("MemCero", 0), std::invalid_argument);
    EXPECT_THROW(NamedSharedMemory("a/b", 4), std::invalid_argument);
    struct stat st {};
    ASSERT_EQ(::stat(NamedSharedMemory::blockFile("MemHandles").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

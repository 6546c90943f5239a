/*
 * Checks that a named mutex excludes other processes and other objects in the same process, and
 * that it comes free when its holder ends. The second process is the peer program, which tries the
 * lock once, prints the result and holds on until its input closes. Reading that line is what
 * orders the two sides: after it, the peer's attempt is over.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/ChildProcess.h"
#include "winipc/IpcError.h"
#include "winipc/NamedMutex.h"

using sa::test::ChildProcess;
using sa::win::NamedMutex;

TEST(NamedMutex, AnotherProcessHoldsItUntilItEndsAndThenItIsFree) {
    ChildProcess holder(WINIPC_PEER, {"mutex", "Mercalo_Mutex"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_TRUE(NamedMutex::isHeld("Mercalo_Mutex"));
    NamedMutex mine("Mercalo_Mutex");
    EXPECT_FALSE(mine.tryLock());
    EXPECT_FALSE(mine.isLocked());

    // End of input lets the peer leave its read loop and return from main; waiting for its exit
    // keeps the next checks from racing with the release.
    holder.closeInput();
    ASSERT_EQ(holder.wait(), 0);
    EXPECT_FALSE(NamedMutex::isHeld("Mercalo_Mutex"));
    EXPECT_TRUE(mine.tryLock());
}

TEST(NamedMutex, AHolderKilledWithSigkillReleasesIt) {
    ChildProcess holder(WINIPC_PEER, {"mutex", "Mercalo_Mutex"});
    ASSERT_EQ(holder.readLine(), "held");
    // SIGKILL cannot be caught, so no destructor runs in the peer and the system itself has to
    // drop the lock.
    holder.kill9();
    EXPECT_FALSE(NamedMutex::isHeld("Mercalo_Mutex"));
    NamedMutex mine("Mercalo_Mutex");
    EXPECT_TRUE(mine.tryLock());
}

TEST(NamedMutex, TestingWhetherItIsHeldNeverTakesIt) {
    EXPECT_FALSE(NamedMutex::isHeld("Mercalo_Mutex"));  // no file yet: not created either
    EXPECT_FALSE(std::filesystem::exists(NamedMutex::lockFile("Mercalo_Mutex")));
    NamedMutex mine("Mercalo_Mutex");
    ASSERT_TRUE(mine.tryLock());
    mine.unlock();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(NamedMutex::isHeld("Mercalo_Mutex"));
    // Had a test taken it, the other process could not.
    ChildProcess other(WINIPC_PEER, {"mutex", "Mercalo_Mutex"});
    EXPECT_EQ(other.readLine(), "held");
    EXPECT_TRUE(NamedMutex::isHeld("Mercalo_Mutex"));
}

TEST(NamedMutex, TwoHoldersInOneProcessExcludeEachOther) {
    NamedMutex first("Mercalo_WEB_Mutex"), second("Mercalo_WEB_Mutex");
    EXPECT_TRUE(first.tryLock());
    EXPECT_TRUE(first.tryLock());  // already held by this object
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(NamedMutex::isHeld("Mercalo_WEB_Mutex"));
    // Two successful tryLock calls on one object need just one unlock: the lock is not counted.
    first.unlock();
    EXPECT_TRUE(second.tryLock());
}

TEST(NamedMutex, TheLockFileIsPrivateToTheUserAndNamesAreChecked) {
    NamedMutex mine("Mercalo_Varo_Mutex");
    ASSERT_TRUE(mine.tryLock());
    struct stat st {};
    ASSERT_EQ(::stat(NamedMutex::lockFile("Mercalo_Varo_Mutex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* bad : {"", "a/b", ".", ".."})
        EXPECT_THROW(NamedMutex{bad}, std::invalid_argument) << bad;
}

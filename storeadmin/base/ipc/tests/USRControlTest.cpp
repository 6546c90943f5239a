/*
 * Exercises the lock file of TUSRControl: how its name is built, who is refused while it is held,
 * and which event reports which failure. Rivals are a second object in the same process or the
 * peer program, which holds the lock until its input is closed or it is killed. Each locking test
 * works in its own temporary folder, so the locks of different tests do not meet.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "ipc/USRControl.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "win/WinPaths.h"

using namespace sa::storeadmin;
using sa::test::ChildProcess;
using sa::test::TempDir;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Counts how often each event fires. The handlers capture this, so the object must stay in place
// for as long as the control can fire; destroying a control fires nothing.
struct Events {
    int control = 0, access = 0, lock = 0, unlock = 0;
    void attach(TUSRControl& c) {
        c.OnNoFileControl = [this](TUSRControl&) { ++control; };
        c.OnNoFileAccess = [this](TUSRControl&) { ++access; };
        c.OnNoFileLock = [this](TUSRControl&) { ++lock; };
        c.OnNoFileUnlock = [this](TUSRControl&) { ++unlock; };
    }
};

}  // namespace

// The rows cover the defaults for empty texts, a negative id that becomes 0, a folder with and
// without its final slash, and backslashes turned into slashes.
TEST(TUSRControl, FileNamesFollowIdStemAndFolder) {
    const QString programFolder = q(sa::win::programDir()) + "/";
    const struct {
        int id;
        QString fileName, pathName;
        QString userFile, countUsers;
    } cases[] = {
        {0, {}, {}, programFolder + "USRControl0.ctl", programFolder + "USRControl*.ctl"},
        {-5, {}, "/datos", "/datos/USRControl0.ctl", "/datos/USRControl*.ctl"},
        {2, "USRControl", "/datos/", "/datos/USRControl2.ctl", "/datos/USRControl*.ctl"},
        {1, "Sincro", "\\\\servidor\\mercalo", "//servidor/mercalo/Sincro1.ctl",
         "//servidor/mercalo/Sincro*.ctl"},
    };
    for (const auto& c : cases) {
        TUSRControl control;
        control.SetId(c.id);
        control.SetFileName(c.fileName);
        control.SetPathName(c.pathName);
        EXPECT_EQ(control.UserFile(), c.userFile);
        EXPECT_EQ(control.CountUsers(), c.countUsers);
        EXPECT_EQ(control.USRHandler(), -1);
    }
}

// This works within one process because an OFD lock belongs to the open file description; a
// classic process-wide fcntl lock would let the second object in.
TEST(TUSRControl, ASecondControlOfTheSameFileIsRefusedUntilTheFirstUnlocks) {
    TempDir dir;
    TUSRControl first, second;
    Events events;
    events.attach(second);
    for (TUSRControl* c : {&first, &second}) {
        c->SetPathName(q(dir.path()));
        c->SetId(2);
    }
    ASSERT_TRUE(first.Lock());
    EXPECT_GE(first.USRHandler(), 0);
    const int handler = first.USRHandler();
    EXPECT_FALSE(first.Lock()) << "a second lock by the same holder fails";
    EXPECT_EQ(first.USRHandler(), handler) << "and keeps the lock it has";
    EXPECT_FALSE(second.Lock());
    // A lock held by another is reported once and at once; only a file deleted in the meantime
    // leads to another attempt.
    EXPECT_EQ(events.access, 1);
    EXPECT_EQ(second.USRHandler(), -1);
    EXPECT_TRUE(first.Unlock());
    EXPECT_FALSE(QFile::exists(first.UserFile()));
    EXPECT_TRUE(second.Lock());
    EXPECT_TRUE(second.Unlock());
}

TEST(TUSRControl, AControlHeldByAnotherProcessIsRefusedAndFreedWhenItUnlocks) {
    TempDir dir;
    ChildProcess other(STOREADMIN_IPC_PEER, {"lock", dir.path().string(), "1"});
    ASSERT_EQ(other.readLine(), "locked");
    TUSRControl mine;
    mine.SetPathName(q(dir.path()));
    mine.SetId(1);
    EXPECT_FALSE(mine.Lock());
    other.closeInput();
    // Waiting for this line ensures the file is unlocked and deleted before the next attempt.
    EXPECT_EQ(other.readLine(), "unlocked");
    EXPECT_TRUE(mine.Lock());
    ChildProcess third(STOREADMIN_IPC_PEER, {"lock", dir.path().string(), "1"});
    EXPECT_EQ(third.readLine(), "refused");
}

TEST(TUSRControl, AFileLeftByAKilledHolderDoesNotBlockTheNextLock) {
    TempDir dir;
    ChildProcess other(STOREADMIN_IPC_PEER, {"lock", dir.path().string(), "2"});
    ASSERT_EQ(other.readLine(), "locked");
    other.kill9();
    TUSRControl mine;
    mine.SetPathName(q(dir.path()));
    mine.SetId(2);
    // The killed peer never reached Unlock, so its file remains; Lock opens that file and takes
    // the lock the kernel has dropped.
    EXPECT_TRUE(QFile::exists(mine.UserFile()));
    EXPECT_TRUE(mine.Lock());
}

TEST(TUSRControl, FailuresFireTheirEvents) {
    TempDir dir;
    TUSRControl control;
    Events events;
    events.attach(control);
    // In a missing folder the file cannot be created, so Lock fires OnNoFileControl and returns
    // before it tries to open the file for locking.
    control.SetPathName(q(dir / "no-existe"));
    EXPECT_FALSE(control.Lock());
    EXPECT_EQ(events.control, 1);

    control.SetPathName(q(dir.path()));
    EXPECT_FALSE(control.Unlock());
    EXPECT_EQ(events.lock, 1);

    ASSERT_TRUE(control.Lock());
    QFile::remove(control.UserFile());  // someone removed the file under the holder
    // The unlink fails, yet the descriptor is closed all the same: the control no longer holds
    // anything, and the next Unlock reports OnNoFileLock.
    EXPECT_FALSE(control.Unlock());
    EXPECT_EQ(events.unlock, 1);
    EXPECT_EQ(control.USRHandler(), -1);
    EXPECT_FALSE(control.Unlock());
    EXPECT_EQ(events.lock, 2);
}

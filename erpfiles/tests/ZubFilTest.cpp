/*
 * Exercises record files on real temporary files: opening, sharing, reading, writing, renaming,
 * deleting and locking. Objects on the same name meet in one manager, which lets them share a
 * system handle, closes one in favour of another or refuses the open, depending on their modes and
 * reservations. An object whose handle was taken away gets a closed status and opens again at its
 * next use. Failures give a nonzero answer and one recorded message box, after which the object
 * can be used again. Locks are checked as other processes would see them.
 */
#include "erpfiles/ZubFil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ErpTestSupport.h"
#include "erpfiles/FileDescriptor.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;
using erptest::lockSeenByOthers;
using erptest::RecordFile;
using erptest::writeRecords;

// Records are 100 bytes, so record n starts at byte n * 100; the lock offsets such as 300 for
// record 3 follow from this.
constexpr short kLen = 100;

// Each test starts with ten records numbered 0 to 9, 1000 bytes in all, whose first letters run
// from A to J. Record 3 therefore begins with D and record 9 with J. The aliases below are this
// same type and serve to group the tests into suites.
struct FileFixture : testing::Test {
    sa::test::TempDir dir{"fil"};
    std::string path = (dir / "DATOS.D01").string();
    BoxRecorder boxes;
    void SetUp() override { writeRecords(path, 10, kLen); }
};

using FileSharing = FileFixture;
using FileRecords = FileFixture;
using FileErrors = FileFixture;
using FileLocks = FileFixture;

TEST_F(FileSharing, TwoDefaultObjectsShareOneHandleAndClosingOneReopensTheOtherOnUse) {
    RecordFile first(path, kLen), second(path, kLen);
    ASSERT_EQ(first.Abre(), 0);
    ASSERT_EQ(second.Abre(), 0);
    EXPECT_NE(first.GetHandle(), 0);
    EXPECT_EQ(second.GetHandle(), first.GetHandle());

    EXPECT_EQ(first.Cierra(0), 0);
    // Closing the first object took the shared handle from the second as well, and its status
    // tells it so.
    EXPECT_EQ(second.StatFile(), ZUB_ST_CLOSED);
    EXPECT_EQ(second.GetHandle(), 0);

    char record[kLen];
    // The read reopens the file without a call to Abre, so a user of the second object does not
    // notice that the handle was lost.
    EXPECT_EQ(second.Lee(3, record, 1, 0), 0);
    EXPECT_EQ(record[0], 'D');
    EXPECT_NE(second.GetHandle(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Equal shared modes share a handle, differing shared modes close the first object, and an
// exclusive or creating open is refused while the other object has the file. An exclusive holder
// also makes the later open fail.
TEST_F(FileSharing, ModesDecideBetweenSharingClosingTheOtherAndRefusing) {
    struct Case {
        int first;
        int second;
        const char* outcome;  // "share", "close", "refuse"
    } cases[] = {
        {ZUB_MODE_SHARED_RW, ZUB_MODE_SHARED_RW, "share"},
        {ZUB_MODE_SHARED_RO, ZUB_MODE_SHARED_RW, "close"},
        {ZUB_MODE_SHARED_WO, ZUB_MODE_SHARED_RW, "close"},
        {ZUB_MODE_EXCLUSIVE, ZUB_MODE_SHARED_RW, "refuse"},
        {ZUB_MODE_SHARED_RO, ZUB_MODE_SHARED_RO, "share"},
        {ZUB_MODE_SHARED_RW, ZUB_MODE_SHARED_RO, "close"},
        {ZUB_MODE_EXCLUSIVE, ZUB_MODE_SHARED_RO, "refuse"},
        {ZUB_MODE_SHARED_RW, ZUB_MODE_EXCLUSIVE, "refuse"},
        {ZUB_MODE_SHARED_RO, ZUB_MODE_EXCLUSIVE, "refuse"},
        {ZUB_MODE_SHARED_RW, ZUB_MODE_CREATE, "refuse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        // A refusal expects exactly one box, so boxes from earlier rounds must be gone.
        boxes.clear();
        RecordFile first(path, kLen), second(path, kLen);
        ASSERT_EQ(first.Abre(c.first), 0);
        short status = second.Abre(c.second);
        std::string outcome = c.outcome;
        if (outcome == "share") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(second.GetHandle(), first.GetHandle());
        } else if (outcome == "close") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(first.StatFile(), ZUB_ST_CLOSED);
            EXPECT_EQ(first.GetHandle(), 0);
            EXPECT_NE(second.GetHandle(), 0);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(second.GetHandle(), 0);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "Error de apertura en  " + path);
            EXPECT_EQ(boxes.boxes()[0].caption, "Ocupado por otro");
        }
        // Both are closed whatever the outcome was, so no open file can decide the next pair of
        // modes.
        first.Cierra(0);
        second.Cierra(0);
    }
}

TEST_F(FileSharing, ObjectsOnOtherNamesNeverShare) {
    RecordFile first(path, kLen), other((dir / "OTRO.D01").string(), kLen);
    writeRecords(dir / "OTRO.D01", 1, kLen);
    ASSERT_EQ(first.Abre(), 0);
    ASSERT_EQ(other.Abre(), 0);
    EXPECT_NE(first.GetHandle(), other.GetHandle());
    // While the object's ID is listed, this compares the lookup with itself and holds. If the ID
    // were not found, -2 would be expected, which differs from both an index and the -1 for an
    // unknown name.
    EXPECT_EQ(ZubMngFil::Instance().FindByName(path.c_str()),
              ZubMngFil::Instance().Find(first.GetID()) >= 0
                  ? ZubMngFil::Instance().FindByName(path.c_str())
                  : -2);
    EXPECT_GE(ZubMngFil::Instance().FindByName(path.c_str()), 0);
    EXPECT_EQ(ZubMngFil::Instance().FindByName("nadie"), -1);
}

TEST_F(FileSharing, ReopeningInTheSameModeKeepsTheHandleAndAnotherModeReopens) {
    RecordFile file(path, kLen);
    ASSERT_EQ(file.Abre(ZUB_MODE_SHARED_RW), 0);
    int handle = file.GetHandle();
    EXPECT_EQ(file.Abre(ZUB_MODE_SHARED_RW), 0);
    EXPECT_EQ(file.GetHandle(), handle);
    // The change of mode needs no Cierra first: Abre itself replaces the open file when the mode
    // differs.
    EXPECT_EQ(file.Abre(ZUB_MODE_SHARED_RO), 0);
    EXPECT_EQ(file.GetModo(), ZUB_MODE_SHARED_RO);
}

TEST_F(FileSharing, AnInsertNotifiesTheOtherObjectsOnTheSameName) {
    RecordFile a(path, kLen), b(path, kLen), c((dir / "OTRO.D01").string(), kLen);
    // The answer counts the whole list of objects, c included, and not just those notified. None
    // of the files is open here: names decide who is told, and the caller keeps its own status.
    short listed = a.Notifica(ZUB_ST_CHANGED);
    EXPECT_EQ(listed, ZubMngFil::Instance().Count());
    EXPECT_EQ(a.StatFile(), 0);
    EXPECT_EQ(b.StatFile(), ZUB_ST_CHANGED);
    EXPECT_EQ(c.StatFile(), 0);
}

// The notified status alternates between ZUB_ST_CHANGED and ZUB_ST_CLOSED, so a value left from an
// earlier round cannot pass for a new notification.
TEST_F(FileSharing, AnInsertNotifiesTheObjectsMadeRenamedOrGoneSinceTheLastOne) {
    // The objects on a name are found again whenever the list or a name changed.
    const std::string other = (dir / "OTRO.D01").string();
    RecordFile a(path, kLen), b(path, kLen), c(other, kLen);
    a.Notifica(ZUB_ST_CHANGED);
    EXPECT_EQ(b.StatFile(), ZUB_ST_CHANGED);
    {
        // Made after the first notification and destroyed at the end of the block, this object
        // covers both an addition to the list and a removal from it.
        RecordFile made(path, kLen);
        a.Notifica(ZUB_ST_CLOSED);
        EXPECT_EQ(made.StatFile(), ZUB_ST_CLOSED) << "made since";
        EXPECT_EQ(b.StatFile(), ZUB_ST_CLOSED);
    }
    a.Notifica(ZUB_ST_CHANGED);  // the one gone is not touched
    EXPECT_EQ(c.StatFile(), 0);
    ASSERT_EQ(c.ChgName(path.c_str()), 0);
    a.Notifica(ZUB_ST_CHANGED);
    EXPECT_EQ(c.StatFile(), ZUB_ST_CHANGED) << "renamed onto the name since";
    ASSERT_EQ(b.ChgName(other.c_str()), 0);
    a.Notifica(ZUB_ST_CLOSED);
    // b was notified with ZUB_ST_CHANGED before its rename, so 0 also shows that the rename
    // cleared the old status.
    EXPECT_EQ(b.StatFile(), 0) << "renamed away since";
    EXPECT_EQ(c.StatFile(), ZUB_ST_CLOSED);
    EXPECT_EQ(a.StatFile(), 0);
}

TEST_F(FileRecords, RecordsAreReadAndWrittenByNumberAndTheirNumberIsKnownAfterwards) {
    RecordFile file(path, kLen);
    ASSERT_EQ(file.Abre(), 0);
    char record[kLen];
    ASSERT_EQ(file.Lee(7, record, 1, 0), 0);
    EXPECT_EQ(record[0], 'H');
    // The number is that of the record just transferred, although the file position has already
    // moved on to record 8.
    EXPECT_EQ(file.RetReg(), 7u);
    file.GrabaStatus();

    std::memset(record, 'z', kLen);
    ASSERT_EQ(file.Esc(2, record, 1, 0), 0);
    EXPECT_EQ(file.RetReg(), 2u);
    ASSERT_EQ(file.Lee(2, record, 1, 0), 0);
    EXPECT_EQ(std::string(record, 3), "zzz");
    // The first argument counts records and the answer is in bytes: 4 * 100 gives 400, one record
    // further gives 500, and the end is at 1000.
    EXPECT_EQ(file.Seek(4, 4, SEEK_SET), 400);
    EXPECT_EQ(file.Seek(1, 4, SEEK_CUR), 500);
    EXPECT_EQ(file.Seek(0, 4, SEEK_END), 1000);
    EXPECT_EQ(file.DameSize(), 1000);
}

// The same file is read under another kind, and record n now starts at (n - 1) * 100. Code that
// changes the kind of an object must shift its record numbers too.
TEST_F(FileRecords, TextRecordFilesCountRecordsFromOne) {
    RecordFile file(path, kLen, ZUB_KIND_DAT_TXT_ZUB);
    char record[kLen];
    ASSERT_EQ(file.Lee(1, record, 1, 0), 0);
    EXPECT_EQ(record[0], 'A') << "record 1 is at offset 0";
}

TEST_F(FileRecords, ACreatedFileIsEmptyAndOpenReadWrite) {
    std::string fresh = (dir / "NUEVO.D01").string();
    RecordFile file(fresh, kLen);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    EXPECT_EQ(file.DameSize(), 0);
    // The creation bits belong to the call and not to the open file, so the mode read back lacks
    // them.
    EXPECT_EQ(file.GetModo(), ZUB_MODE_SHARED_RW & ~ZUB_MODE_CREATE_BITS);
    char record[kLen] = "uno";
    EXPECT_EQ(file.Esc(0, record, 1, 0), 0);
    EXPECT_EQ(file.DameSize(), kLen);
}

// The time is built and shown as local time, so the expected texts hold in whatever time zone the
// test runs.
TEST_F(FileRecords, TheLastWriteTimeIsGivenAsDateAndPaddedHour) {
    std::tm tm{};
    tm.tm_year = 2031 - 1900;
    // Months count from zero, so 2 is March; years count from 1900.
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    // A negative value lets mktime work out whether daylight saving applies. A fixed 0 could move
    // the hour in some zones.
    tm.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    RecordFile file(path, kLen);
    ASSERT_EQ(file.Abre(), 0);
    unsigned size = 0;
    char* date = nullptr;
    char* time = nullptr;
    file.DameDatosArch(size, date, time);
    EXPECT_EQ(size, 10u * kLen);
    // The hour and the day are padded with a blank to two places, the minutes with a zero.
    EXPECT_STREQ(time, " 9:05");
    EXPECT_STREQ(date, " 5/Mar/31");
    // Both texts are allocated for the caller, who has to release them.
    ZubFarFree(date);
    ZubFarFree(time);
}

TEST_F(FileErrors, AMissingFileFailsWithOneReportAndNoHandle) {
    RecordFile file((dir / "FALTA.D01").string(), kLen);
    EXPECT_EQ(file.Abre(), 1);
    EXPECT_EQ(file.GetHandle(), 0);
    EXPECT_EQ(file.GetModo(), 0);
    EXPECT_EQ(file.StatFile(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "No existe el índice");
    // Once shown, the cause is cleared, so a later failure cannot be reported under this one's
    // text.
    EXPECT_EQ(ZubMngFil::Instance().GetCause(), ZUB_ERR_NONE);
    // With an error status there is no current record, and the unsigned answer is the value of -1.
    EXPECT_EQ(file.RetReg(), 0xFFFFFFFFu);

    char record[kLen];
    EXPECT_EQ(file.Lee(1, record, 1, 0), 1) << "no read without a file";
}

TEST_F(FileErrors, AReadPastTheEndReportsEndOfFileAndTheNextReadWorks) {
    RecordFile file(path, kLen);
    char record[kLen];
    // The ten records are 0 to 9, so record 10 would start at byte 1000, exactly the end of the
    // file.
    EXPECT_EQ(file.Lee(10, record, 1, 0), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error de lectura en  " + path);
    EXPECT_EQ(boxes.boxes()[0].caption, "Fin de archivo");
    EXPECT_EQ(file.RetReg(), 0xFFFFFFFFu) << "status 1";

    EXPECT_EQ(file.Lee(9, record, 1, 0), 0);
    EXPECT_EQ(record[0], 'J');
    // 4294967280 * 100 does not fit in 32 bits: it would wrap to 4294965696, or -1600 when signed.
    // The read has to fail instead of using such an offset.
    EXPECT_EQ(file.Lee(0xFFFFFFF0u, record, 1, 0), 1) << "a record number far beyond the file";
}

TEST_F(FileErrors, ANameTooLongForTheSystemFailsWithACodedError) {
    // 5000 letters exceed the system's limits for one name and for a whole path, so the open fails
    // for a reason that has no text of its own in the table.
    std::string name = (dir / std::string(5000, 'n')).string();
    RecordFile file(name, kLen);
    EXPECT_EQ(file.Abre(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "No identificado");
    // Only one blank precedes the name, since this operation text does not end in one itself.
    EXPECT_EQ(boxes.boxes()[0].text, "Error no identificado " + name);
}

TEST_F(FileErrors, TheObjectsAccessModeIsEnforced) {
    RecordFile reader(path, kLen), writer((dir / "OTRO.D01").string(), kLen);
    writeRecords(dir / "OTRO.D01", 2, kLen);
    char record[kLen] = {};
    ASSERT_EQ(reader.Abre(ZUB_MODE_SHARED_RO), 0);
    // The refusal comes from the mode the object was opened with; the same write to the same file
    // succeeds under a read-write open.
    EXPECT_EQ(reader.Esc(1, record, 1, 0), 1);
    ASSERT_EQ(writer.Abre(ZUB_MODE_SHARED_WO), 0);
    EXPECT_EQ(writer.Lee(1, record, 1, 0), 1);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error de escritura en  " + path);
    EXPECT_EQ(boxes.boxes()[0].caption, "No tiene derechos");
    EXPECT_EQ(boxes.boxes()[1].text, "Error de lectura en  " + (dir / "OTRO.D01").string());
    EXPECT_EQ(boxes.boxes()[1].caption, "No tiene derechos");
}

TEST_F(FileErrors, AnInvalidAccessModeIsRefused) {
    RecordFile file(path, kLen);
    // The file exists and opens in other modes, so the mode value alone causes the refusal.
    EXPECT_EQ(file.Abre(0x8043), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Modo de acceso inválido");
}

TEST_F(FileErrors, ARenameNeverReplacesAnExistingFile) {
    std::string taken = (dir / "OTRO.D01").string();
    sa::test::writeFile(taken, "keep");
    RecordFile file(path, kLen);
    // The target exists, so the rename must fail with both files intact. A plain rename on this
    // platform would silently replace the target.
    EXPECT_EQ(file.Renombra(taken.c_str()), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error al renombrar  " + path);
    EXPECT_EQ(boxes.boxes()[0].caption, "No tiene derechos");
    EXPECT_EQ(sa::test::readFile(taken), "keep");
    EXPECT_EQ(std::filesystem::file_size(path), 10u * kLen);

    RecordFile other(path, kLen);
    std::string fresh = (dir / "NUEVO.D01").string();
    // Works from the same source because the refused rename left it in place. The object then
    // carries the new name.
    EXPECT_EQ(other.Renombra(fresh.c_str()), 0);
    EXPECT_STREQ(other.NameFile(), fresh.c_str());
    EXPECT_FALSE(std::filesystem::exists(path));

    RecordFile missing((dir / "FALTA.D01").string(), kLen);
    EXPECT_EQ(missing.Renombra((dir / "X.D01").c_str()), 1);
    EXPECT_EQ(boxes.boxes().back().caption, "No existe");
}

TEST_F(FileErrors, DeletingAMissingFileSaysItDoesNotExist) {
    RecordFile file(path, kLen);
    EXPECT_EQ(file.Borra(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(file.ExisteArchivo());
    EXPECT_EQ(file.Borra(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error al borrar  " + path);
    EXPECT_EQ(boxes.boxes()[0].caption, "No existe");
}

// The count and the lock do not move together: two reservations and one release leave a count of
// 1, but the first release already frees record 3 for others.
TEST_F(FileLocks, ReservingTwiceAndReleasingOnceLeavesOneCountAndNoLock) {
    RecordFile file(path, kLen);
    ASSERT_EQ(file.Abre(), 0);
    EXPECT_TRUE(file.Reserva(3, 1, 0));
    EXPECT_EQ(lockSeenByOthers(path, 300, kLen), F_WRLCK);
    EXPECT_TRUE(file.Reserva(3, 1, 0));
    EXPECT_TRUE(file.Reserva(3, 0, 0));
    EXPECT_EQ(file.GetReservas(), 1);
    EXPECT_EQ(lockSeenByOthers(path, 300, kLen), F_UNLCK);
}

TEST_F(FileLocks, AnOsFileUnderALockStaysOpenWhileAnObjectUsesIt) {
    RecordFile holder(path, kLen), sharer(path, kLen);
    ASSERT_EQ(holder.Abre(), 0);
    ASSERT_EQ(sharer.Abre(), 0);
    ASSERT_TRUE(holder.Reserva(0, 1, 0));

    EXPECT_EQ(sharer.Cierra(0), 0);
    EXPECT_EQ(sharer.GetHandle(), 0);
    // The sharer only drops its own use of the handle. Closing the system file would end the
    // holder's lock, because record locks of a process vanish when it closes a descriptor on that
    // file.
    EXPECT_NE(holder.GetHandle(), 0) << "the holder keeps its file and its reservation";
    EXPECT_EQ(holder.StatFile(), 0);
    EXPECT_EQ(lockSeenByOthers(path, 0, kLen), F_WRLCK);

    // A read-only object holding a reservation is not closed to let a writer in.
    RecordFile reader((dir / "OTRO.D01").string(), kLen), writer((dir / "OTRO.D01").string(), kLen);
    writeRecords(dir / "OTRO.D01", 2, kLen);
    ASSERT_EQ(reader.Abre(ZUB_MODE_SHARED_RO), 0);
    ASSERT_TRUE(reader.Reserva(0, 1, 0));
    // Without the reservation a read-write open would close the read-only object and succeed; the
    // reservation turns that into a refusal.
    EXPECT_EQ(writer.Abre(ZUB_MODE_SHARED_RW), 1);
    EXPECT_NE(reader.GetHandle(), 0);
    EXPECT_EQ(boxes.boxes().back().caption, "Ocupado por otro");

    EXPECT_EQ(holder.Cierra(0), 0);
    EXPECT_EQ(lockSeenByOthers(path, 0, kLen), F_UNLCK) << "closing releases the reservation";
}

// Lock and Unlock take byte offsets, so 200 is record 2. Each object's hold counts separately: the
// range stays locked after the first Unlock and is freed by the second.
TEST_F(FileLocks, TwoObjectsSharingAFileHoldTheSameRangeUntilTheLastLetsGo) {
    RecordFile a(path, kLen), b(path, kLen);
    ASSERT_EQ(a.Abre(), 0);
    ASSERT_EQ(b.Abre(), 0);
    EXPECT_TRUE(a.Lock(200));
    EXPECT_TRUE(b.Lock(200));
    EXPECT_TRUE(a.Unlock(200));
    EXPECT_EQ(lockSeenByOthers(path, 200, kLen), F_WRLCK);
    EXPECT_TRUE(b.Unlock(200));
    EXPECT_EQ(lockSeenByOthers(path, 200, kLen), F_UNLCK);
}

TEST(FileDescriptorLocks, ADescriptorThatCanOnlyReadTakesReadLocks) {
    sa::test::TempDir dir("desc");
    auto file = dir / "SOLO.D01";
    writeRecords(file, 3, kLen);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    sa::erpfiles::Descriptor descriptor(fd, true, false);
    int err = 0;
    ASSERT_EQ(descriptor.lock(0, kLen, false, err), sa::erpfiles::LockResult::Granted);
    // A probe for a write lock meets the read lock, while a probe for a read lock meets nothing,
    // since read locks can be held side by side.
    EXPECT_EQ(lockSeenByOthers(file, 0, kLen, F_WRLCK), F_RDLCK) << "a writer is kept out";
    EXPECT_EQ(lockSeenByOthers(file, 0, kLen, F_RDLCK), F_UNLCK) << "another reader is not";
    ASSERT_EQ(descriptor.takeShareLock(false, err), sa::erpfiles::LockResult::Granted);
    // An exclusive claim needs a write lock, which the system does not grant on a descriptor
    // opened for reading only.
    EXPECT_EQ(descriptor.takeShareLock(true, err), sa::erpfiles::LockResult::Failed)
        << "no exclusive open on a descriptor that cannot write";
}

TEST_F(FileSharing, WhenHandlesRunOutTheManagerClosesAClosableUnreservedFile) {
    // Run where the limit on open files can be lowered without harm: a child process.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Assertions in the child would not reach the parent's results, so the child reports through
    // its exit code: 10 for the set-up, 11 for the last open, 12 for the idle file and 13 for the
    // reserved one. _exit also skips the destructors of the fixture copied from the parent.
    if (pid == 0) {
        writeRecords(dir / "B.D01", 2, kLen);
        writeRecords(dir / "C.D01", 2, kLen);
        RecordFile reserved(path, kLen), idle((dir / "B.D01").string(), kLen),
            last((dir / "C.D01").string(), kLen);
        if (reserved.Abre() != 0 || !reserved.Reserva(0, 1, 0) || idle.Abre() != 0)
            ::_exit(10);
        // Use up every descriptor but none.
        std::vector<int> spare;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            spare.push_back(fd);
        // No descriptor is left, so this open can only succeed if the manager gives one up. It has
        // to be the idle file's, since closing the reserved one would lose its lock.
        if (last.Abre() != 0)
            ::_exit(11);
        if (idle.StatFile() != ZUB_ST_CLOSED || idle.GetHandle() != 0)
            ::_exit(12);
        if (reserved.GetHandle() == 0 || reserved.StatFile() != 0)
            ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this must hold before the code is compared.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

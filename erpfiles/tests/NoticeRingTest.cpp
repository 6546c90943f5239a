/*
 * Checks that NoticeRing tells, in one look, whether inotify notices are waiting, and that none is
 * lost, repeated or put out of order on the way. The fixture watches two files through one inotify
 * queue and arms a ring on it. Each test writes to the files and calls take, which gathers what
 * the ring hands over and reads the queue itself when the look answers ReadQueue. The result is
 * the list of watch numbers, compared with the order of the writes.
 */
#include "erpfiles/NoticeRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/TestSupport.h"

namespace {

using sa::erpfiles::NoticeRing;
using Look = NoticeRing::Look;

// Change notices of two watched files through a ring; skipped where the kernel gives
// no ring (the cache then reads the queue at every operation).
struct Notices : testing::Test {
    sa::test::TempDir dir{"ring"};
    std::string first = (dir / "UNO.X01").string();
    std::string second = (dir / "DOS.X01").string();
    // -1 marks what was never opened, because SetUp can stop halfway at an ASSERT or a skip and
    // TearDown still runs.
    int queue = -1;
    int fdFirst = -1, fdSecond = -1;
    int wdFirst = -1, wdSecond = -1;
    std::unique_ptr<NoticeRing> ring;

    void SetUp() override {
        sa::test::writeFile(first, "x");
        sa::test::writeFile(second, "x");
        fdFirst = ::open(first.c_str(), O_WRONLY | O_CLOEXEC);
        fdSecond = ::open(second.c_str(), O_WRONLY | O_CLOEXEC);
        // Non-blocking, so the loops that read the queue until it is empty end with -1 instead of
        // hanging.
        queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(queue, 0);
        // The ring is armed on the test's own thread, and later looks depend on that: another
        // thread is sent to the queue.
        ring = NoticeRing::arm(queue);
        if (!ring)
            GTEST_SKIP() << "the kernel gives no io_uring here";
        wdFirst = ::inotify_add_watch(queue, first.c_str(), IN_MODIFY);
        wdSecond = ::inotify_add_watch(queue, second.c_str(), IN_MODIFY);
        ASSERT_GE(wdFirst, 0);
        ASSERT_GE(wdSecond, 0);
    }
    void TearDown() override {
        // The ring goes before the queue it was armed on is closed.
        ring.reset();
        for (int fd : {queue, fdFirst, fdSecond})
            if (fd >= 0)
                ::close(fd);
    }

    // Notices vary in size: a fixed header, then len bytes of name. Each is copied out because the
    // buffer need not be aligned for the struct.
    static void collect(void* context, const char* bytes, std::size_t length) {
        auto* watches = static_cast<std::vector<int>*>(context);
        for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
            inotify_event notice;
            std::memcpy(&notice, bytes + at, sizeof notice);
            watches->push_back(notice.wd);
            at += sizeof notice + notice.len;
        }
    }
    // One look, and the queue read until empty when the look says so: the watches of
    // the notices taken in, in order.
    std::vector<int> take(Look* outcome = nullptr) {
        std::vector<int> watches;
        const Look look = ring->look(&Notices::collect, &watches);
        if (outcome != nullptr)
            *outcome = look;
        // What the ring held is already in the list, so the rest of the queue goes behind it and
        // the order of the writes is kept.
        if (look == Look::ReadQueue) {
            char buffer[4096];
            for (ssize_t got; (got = ::read(queue, buffer, sizeof buffer)) > 0;)
                collect(&watches, buffer, static_cast<std::size_t>(got));
        }
        return watches;
    }
    // Writing at offset 0 leaves the file at one byte but still raises IN_MODIFY.
    static void write(int fd) { ASSERT_EQ(::pwrite(fd, "y", 1, 0), 1); }
};

TEST_F(Notices, AWritesNoticeIsThereAsSoonAsTheWriteReturns) {
    // Starts with a value other than the expected one, so the check fails if take does not set it.
    Look look = Look::ReadQueue;
    EXPECT_EQ(take(&look), std::vector<int>{});
    EXPECT_EQ(look, Look::Quiet) << "nothing queued";
    write(fdFirst);
    EXPECT_EQ(take(&look), std::vector<int>{wdFirst});
    // A ring that delivers hands over the notice bytes itself; otherwise it can only say that the
    // queue has something.
    EXPECT_EQ(look, ring->delivers() ? Look::Delivered : Look::ReadQueue);
    EXPECT_EQ(take(&look), std::vector<int>{});
    EXPECT_EQ(look, Look::Quiet);
    // Two different files, because inotify merges a notice with an identical one just before it.
    write(fdSecond);
    write(fdFirst);
    EXPECT_EQ(take(), (std::vector<int>{wdSecond, wdFirst}));
    if (ring->delivers()) {
        char buffer[64];
        EXPECT_EQ(::read(queue, buffer, sizeof buffer), -1) << "nothing left in the queue";
    }
}

TEST_F(Notices, AnotherProcesssWriteIsThereOnceItsEndIsKnown) {
    for (int round = 0; round < 50; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child only writes and leaves through _exit, so it runs none of the test
            // program's exit handlers.
            const bool written = ::pwrite(fdSecond, "z", 1, 0) == 1;
            ::_exit(written ? 0 : 1);
        }
        int status = 0;
        // Once waitpid returns, the child's write is certainly over, so its notice must be there
        // at the first look, without any delay or retry.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
        Look look = Look::Quiet;
        EXPECT_EQ(take(&look), std::vector<int>{wdSecond}) << "round " << round;
        EXPECT_NE(look, Look::Quiet);
        EXPECT_EQ(take(&look), std::vector<int>{});
    }
}

TEST_F(Notices, NoticesThatOutgrowTheRingAreReadFromTheQueueAndTheRingGoesOn) {
    // Notices that are not merged (another file's in between), with nobody looking.
    for (int n = 0; n < 300; ++n)
        write(n % 2 == 0 ? fdFirst : fdSecond);
    Look look = Look::Quiet;
    // At 16 bytes each, 300 notices are 4800 bytes, more than the 4096 of one read, so take has to
    // read in a loop.
    const std::vector<int> taken = take(&look);
    EXPECT_EQ(look, Look::ReadQueue);
    ASSERT_EQ(taken.size(), 300u) << "every notice, from the ring or the queue";
    for (std::size_t n = 0; n < taken.size(); ++n)
        EXPECT_EQ(taken[n], n % 2 == 0 ? wdFirst : wdSecond) << n;
    // Outgrowing the ring must not end its use: the next write is noticed and the look after it is
    // quiet again.
    EXPECT_TRUE(ring->usable());
    write(fdSecond);
    EXPECT_EQ(take(&look), std::vector<int>{wdSecond});
    EXPECT_NE(look, Look::Quiet);
    EXPECT_EQ(take(&look), std::vector<int>{});
    EXPECT_EQ(look, Look::Quiet);
}

TEST_F(Notices, AnotherThreadGetsWhatTheRingHoldsAndIsToldToReadTheQueue) {
    write(fdFirst);
    Look look = Look::Quiet;
    std::vector<int> seen;
    // Calls look directly, since take would also read the queue and hide which part came from
    // where. The join below makes look and seen readable here.
    std::thread other([&] { look = ring->look(&Notices::collect, &seen); });
    other.join();
    EXPECT_EQ(look, Look::ReadQueue) << "the ring's completions run on the arming thread";
    char buffer[4096];
    for (ssize_t got; (got = ::read(queue, buffer, sizeof buffer)) > 0;)
        collect(&seen, buffer, static_cast<std::size_t>(got));
    // One write has to give exactly one notice, whether the ring or the queue held it.
    EXPECT_EQ(seen, std::vector<int>{wdFirst});
    write(fdSecond);
    EXPECT_EQ(take(), std::vector<int>{wdSecond}) << "the arming thread goes on";
}

}  // namespace

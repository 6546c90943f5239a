// The record update among stations: child processes play the other stations, each with
// its own objects on the shared files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ErpTestSupport.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubHost.h"
#include "erpfiles/ZubIdx.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr short kLen = 40;
constexpr short kKey = 6;

// Answers every host request with IDOK, so that a child process never waits for somebody to close
// a box.
int silent(ZubHostRequest*, void*) {
    return IDOK;
}

// Child processes that each run `work` (given their number) once all have started;
// `join` waits for them, bounded, and answers whether every one exited with success.
class Stations {
public:
    // Forks the children first and lets them all go at once. Each child blocks reading the pipe,
    // and the read ends only when every copy of the write end is closed, which is why a child
    // closes its own copy before it reads.
    Stations(int count, const std::function<bool(int)>& work) {
        int go[2];
        if (::pipe(go) != 0)
            throw std::runtime_error("cannot make the start pipe");
        for (int i = 0; i < count; ++i) {
            pid_t pid = ::fork();
            if (pid < 0)
                throw std::runtime_error("cannot start a station");
            if (pid == 0) {
                ::close(go[1]);
                char byte = 0;
                // Every station starts when the parent closes the pipe.
                while (::read(go[0], &byte, 1) > 0) {
                }
                bool ok = false;
                // An exception must not leave the child, or it would unwind into the copy of the
                // test it inherited from the parent. It counts as a failure, and _exit ends the
                // child without running the parent's cleanup.
                try {
                    ok = work(i);
                } catch (...) {
                }
                ::_exit(ok ? 0 : 1);
            }
            m_pids.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
    }

    // After an explicit join every pid is -1 and this does nothing. When a test leaves early, it
    // keeps children from outliving it.
    ~Stations() { join(std::chrono::seconds(1)); }

    // The limit is one deadline shared by all the children, not a time for each. The loop goes on
    // after a failure so that every child is reaped.
    bool join(std::chrono::seconds limit) {
        bool all = true;
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (pid_t& pid : m_pids) {
            if (pid <= 0)
                continue;
            int status = 0;
            pid_t rc;
            while ((rc = ::waitpid(pid, &status, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (rc == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            // A child that had to be killed still has rc 0 here, so it counts as failed whatever
            // its status says.
            all = all && rc > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            pid = -1;
        }
        return all;
    }

private:
    std::vector<pid_t> m_pids;
};

void createFiles(const std::string& data, const std::string& index) {
    ZubDat d(data.c_str(), kLen);
    ZubIdx i(index.c_str(), kKey);
    ASSERT_EQ(d.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(i.Crea(ZUB_MODE_SHARED_RW), 0);
    d.Cierra(0);
    i.Cierra(0);
}

// Leaves the six key bytes blank for the update to fill and makes the rest unique: station 2,
// sequence 7 gives six blanks, then "|2:00007", then dots up to 40 bytes. The tail later
// identifies who wrote the record.
std::string recordOf(int station, int sequence) {
    char text[kLen + 1];
    std::snprintf(text, sizeof text, "%*s|%d:%05d", kKey, "", station, sequence);
    std::string bytes(text);
    bytes.resize(kLen, '.');
    return bytes;
}

// Four processes each insert 1000 records with a blank key and numbering on, so every insert
// competes for the same count and last key in record 0.
TEST(RecordUpdateStations, FourStationsNumberingOneFileLoseNothingAndNeverShareAKey) {
    sa::test::TempDir dir("acts");
    const std::string data = (dir / "CLIE.D01").string(), index = (dir / "CLIE1.X01").string();
    createFiles(data, index);
    constexpr int kStations = 4, kEach = 1000;

    Stations stations(kStations, [&](int station) {
        ZubSetHostCallback(&silent, nullptr);
        // Opened after the fork, so each station has its own descriptors and its own locks on the
        // files.
        ZubDat d(data.c_str(), kLen);
        ZubIdx i(index.c_str(), kKey);
        if (d.Abre() != 0 || i.Abre() != 0)
            return false;
        for (int s = 0; s < kEach; ++s) {
            std::string rec = recordOf(station, s);
            char key[kKey + 1] = "      ";
            // The update answers the record number, so 0 means failure. It ends this child with
            // false, which makes join false in the parent.
            if (g_actualiza(&d, &i, 0, rec.data(), key, kKey, ZUB_ACT_ALTA, 1, nullptr) == 0)
                return false;
        }
        return true;
    });
    ASSERT_TRUE(stations.join(std::chrono::seconds(60)));

    ZubDat d(data.c_str(), kLen);
    ZubIdx i(index.c_str(), kKey);
    ASSERT_EQ(d.Abre(), 0);
    ASSERT_EQ(i.Abre(), 0);
    char control[kLen];
    ASSERT_EQ(d.Lee(0, control, 1, 0), 0);
    std::int32_t count = 0, lastKey = 0;
    // The control record holds the record count in bytes 0 to 3 and the last key given in bytes 4
    // to 7. With no insert lost and no number skipped, both reach 4000.
    std::memcpy(&count, control, 4);
    std::memcpy(&lastKey, control + 4, 4);
    EXPECT_EQ(count, kStations * kEach);
    EXPECT_EQ(lastKey, kStations * kEach);

    // The index walked in order holds the keys 1 to 4000, each on its own record, and
    // each record carries its key; every station's records are all there once.
    std::set<unsigned> records;
    // Counts each record by the bytes after its key, so a lost or repeated insert shows even when
    // the keys themselves are in sequence.
    std::map<std::string, int> written;
    unsigned record = 0;
    int expected = 1;
    bool more = i.Mueve(&record, 1);
    while (more) {
        char want[16];
        std::snprintf(want, sizeof want, "%*d", kKey, expected);
        ASSERT_EQ(std::string(i.RetCve(), kKey), want);
        // A second key pointing at the same record would mean that two stations were given the
        // same record number.
        ASSERT_TRUE(records.insert(record).second) << "record " << record << " twice";
        ASSERT_GE(record, 1u);
        ASSERT_LE(record, static_cast<unsigned>(count));
        char rec[kLen];
        ASSERT_EQ(d.Lee(record, rec, 1, 0), 0);
        ASSERT_EQ(std::string(rec, kKey), want);
        ++written[std::string(rec + kKey, kLen - kKey)];
        ++expected;
        more = i.Mueve(&record, 1);
    }
    EXPECT_EQ(expected - 1, kStations * kEach);
    for (int station = 0; station < kStations; ++station)
        for (int s = 0; s < kEach; ++s)
            ASSERT_EQ(written[recordOf(station, s).substr(kKey)], 1) << station << ":" << s;
}

// The pipe a station writes one byte into when it stands inside an update.
struct Signal {
    int fds[2] = {-1, -1};
    Signal() {
        if (::pipe(fds) != 0)
            throw std::runtime_error("cannot make a pipe");
    }
    ~Signal() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // The parent keeps its own write end open, so a child that dies without a word shows as a
    // timeout and not as an end of file.
    bool wait(int timeoutMs) {
        pollfd p{fds[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&p, 1, timeoutMs) == 1 && ::read(fds[0], &byte, 1) == 1;
    }
};

// The context points at the write end of the pipe. Never returning keeps the caller stopped in the
// middle of its update, with whatever it has locked.
int tellAndHang(ZubHostRequest*, void* context) {
    // A file error inside the update: say so and never come back.
    char byte = 'x';
    if (::write(*static_cast<int*>(context), &byte, 1) != 1)
        ::_exit(2);
    for (;;)
        ::pause();
}

// Kills a station while it holds record 0 in an unfinished eleventh insert, then checks that
// another can open the files, insert and find index and data in agreement.
TEST(RecordUpdateStations, AStationKilledInsideAnUpdateLeavesTheFileReadableAndReleased) {
    sa::test::TempDir dir("actk");
    const std::string data = (dir / "CLIE.D01").string(), index = (dir / "CLIE1.X01").string();
    createFiles(data, index);
    Signal inside;
    int toParent = inside.fds[1];

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ZubSetHostCallback(&silent, nullptr);
        ZubDat d(data.c_str(), kLen);
        ZubIdx i(index.c_str(), kKey);
        if (d.Abre() != 0 || i.Abre() != 0)
            ::_exit(1);
        for (int s = 0; s < 10; ++s) {
            std::string rec = recordOf(0, s);
            char key[kKey + 1] = "      ";
            if (g_actualiza(&d, &i, 0, rec.data(), key, kKey, ZUB_ACT_ALTA, 1, nullptr) == 0)
                ::_exit(1);
        }
        // The eleventh update meets an index it cannot write, and its error report
        // stops it with the reservation of record 0 held.
        if (i.Abre(ZUB_MODE_SHARED_RO) != 0)
            ::_exit(1);
        // Set only now, so that the signal can come from nothing before the eleventh update: the
        // ten good inserts and the reopening ran with the silent callback.
        ZubSetHostCallback(&tellAndHang, &toParent);
        std::string rec = recordOf(0, 10);
        char key[kKey + 1] = "      ";
        g_actualiza(&d, &i, 0, rec.data(), key, kKey, ZUB_ACT_ALTA, 1, nullptr);
        ::_exit(3);
    }
    // Kept in a variable and asserted only after the kill and the waitpid, because an assertion
    // here would return with the child still hanging.
    bool stopped = inside.wait(10000);
    if (stopped) {
        EXPECT_EQ(erptest::lockSeenByOthers(data, 0, kLen), F_WRLCK) << "held while it stands";
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(stopped);

    // Nobody released the reservation in an orderly way; the end of the process must have dropped
    // it.
    EXPECT_EQ(erptest::lockSeenByOthers(data, 0, kLen), F_UNLCK);
    erptest::BoxRecorder boxes;
    ZubDat d(data.c_str(), kLen);
    ZubIdx i(index.c_str(), kKey);
    ASSERT_EQ(d.Abre(), 0) << "the file opens";
    ASSERT_EQ(i.Abre(), 0);
    std::string rec = recordOf(1, 0);
    char key[kKey + 1] = "      ";
    unsigned next = g_actualiza(&d, &i, 0, rec.data(), key, kKey, ZUB_ACT_ALTA, 1, nullptr);
    // Ten inserts were completed, so the new record is at least number 11. The exact number is
    // left open here, since it depends on how far the interrupted insert got with the count.
    EXPECT_GE(next, 11u);
    unsigned found = 0;
    ASSERT_TRUE(i.Busca(key, &found, 0));
    EXPECT_EQ(found, next) << "the new key points at the new record";

    // Every key of the index points at a counted record that carries it.
    char control[kLen];
    ASSERT_EQ(d.Lee(0, control, 1, 0), 0);
    std::int32_t count = 0;
    std::memcpy(&count, control, 4);
    // The count must equal the new record's number, so no counted record lies beyond it.
    EXPECT_EQ(static_cast<unsigned>(count), next);
    unsigned record = 0;
    int keys = 0;
    for (bool more = i.Mueve(&record, 1); more; more = i.Mueve(&record, 1), ++keys) {
        ASSERT_LE(record, static_cast<unsigned>(count));
        char stored[kLen];
        ASSERT_EQ(d.Lee(record, stored, 1, 0), 0);
        EXPECT_EQ(std::string(stored, kKey), std::string(i.RetCve(), kKey));
    }
    // Ten keys from the completed inserts and one from the insert after the kill: the interrupted
    // one could not write its key.
    EXPECT_EQ(keys, 11);
}

}  // namespace

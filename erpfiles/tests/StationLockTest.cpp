// Locks between stations: a second process plays the other station.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>

#include "ErpTestSupport.h"
#include "erpfiles/ZubFil.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;
using erptest::RecordFile;
using erptest::Station;
using erptest::writeRecords;

constexpr short kLen = 64;

TEST(StationLocks, ARecordLockedByAnotherStationIsRefusedWithoutAReportUntilReleased) {
    sa::test::TempDir dir("st");
    std::string path = (dir / "CLIE.D01").string();
    writeRecords(path, 8, kLen);
    // The steps capture by value, so this shared holder is what lets a later step reach the file
    // object an earlier step made. The object is built inside the first step so that the other
    // station opens the file itself.
    auto theirs = std::make_shared<std::unique_ptr<RecordFile>>();
    Station other({
        [=] {
            *theirs = std::make_unique<RecordFile>(path, kLen);
            // Lock takes a byte offset, not a record number: record 3 of 64 bytes starts at 192.
            return (*theirs)->Abre() == 0 && (*theirs)->Lock(3 * kLen);
        },
        [=] { return (*theirs)->Unlock(3 * kLen); },
    });
    ASSERT_TRUE(other.step());

    BoxRecorder boxes;
    RecordFile mine(path, kLen);
    ASSERT_EQ(mine.Abre(), 0);
    // Lock answers at once instead of waiting, unlike Reserva in the next test, and the refusal
    // covers just record 3: offset 256, record 4, can be locked meanwhile.
    EXPECT_FALSE(mine.Lock(3 * kLen)) << "held by the other station";
    EXPECT_TRUE(mine.Lock(4 * kLen)) << "the next record is free";
    EXPECT_TRUE(boxes.boxes().empty()) << "a conflict is no error";

    ASSERT_TRUE(other.step());
    EXPECT_TRUE(mine.Lock(3 * kLen));
    EXPECT_TRUE(other.join());
}

TEST(StationLocks, ReservingRecordZeroWaitsForTheOtherStationToLetGo) {
    sa::test::TempDir dir("st");
    std::string path = (dir / "CLIE.D01").string();
    writeRecords(path, 8, kLen);
    auto theirs = std::make_shared<std::unique_ptr<RecordFile>>();
    Station other({
        [=] {
            *theirs = std::make_unique<RecordFile>(path, kLen);
            return (*theirs)->Abre() == 0 && (*theirs)->Reserva(0, 1, 0);
        },
        [=] { return (*theirs)->Reserva(0, 0, 0); },
        // Waits for this station's reservation, then takes it.
        [=] { return (*theirs)->Reserva(0, 1, 0) && (*theirs)->Reserva(0, 0, 0); },
    });
    ASSERT_TRUE(other.step());

    RecordFile mine(path, kLen);
    ASSERT_EQ(mine.Abre(), 0);
    std::atomic<bool> got{false};
    // Reserva blocks while the other station holds record 0, so it runs on its own thread and this
    // one stays free to check the wait and then release the holder.
    std::thread waiter([&] { got = mine.Reserva(0, 1, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(got) << "still waiting while the other station holds record 0";
    ASSERT_TRUE(other.step());
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(mine.GetReservas(), 1);

    // Now the other station waits for this one.
    other.start();
    // The third step must still be blocked after 150 ms, because this station took record 0 above.
    // Releasing it on the next line lets the step finish.
    EXPECT_FALSE(other.finished(150));
    EXPECT_TRUE(mine.Reserva(0, 0, 0));
    EXPECT_TRUE(other.finished());
    EXPECT_TRUE(other.join());
}

TEST(StationLocks, AnExclusiveOpenKeepsOtherStationsOut) {
    sa::test::TempDir dir("st");
    std::string path = (dir / "CLIE.D01").string();
    writeRecords(path, 2, kLen);
    auto theirs = std::make_shared<std::unique_ptr<RecordFile>>();
    Station other({
        [=] {
            *theirs = std::make_unique<RecordFile>(path, kLen);
            return (*theirs)->Abre(ZUB_MODE_EXCLUSIVE) == 0;
        },
        [=] { return (*theirs)->Cierra(0) == 0; },
    });
    ASSERT_TRUE(other.step());
    BoxRecorder boxes;
    RecordFile mine(path, kLen);
    // A refused open answers 1 and shows one box, unlike a refused record lock, which stays
    // silent. The same object can open the file once the holder has closed it.
    EXPECT_EQ(mine.Abre(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Ocupado por otro");
    ASSERT_TRUE(other.step());
    EXPECT_EQ(mine.Abre(), 0);
    EXPECT_TRUE(other.join());
}

TEST(StationLocks, AStationThatDiesReleasesItsReservation) {
    sa::test::TempDir dir("st");
    std::string path = (dir / "CLIE.D01").string();
    writeRecords(path, 2, kLen);
    {
        // The block ends the other station without a step that releases record 0. The check inside
        // proves the lock was really held, so that the Lock after the block can succeed only
        // because the station is gone.
        auto theirs = std::make_shared<std::unique_ptr<RecordFile>>();
        Station other({[=] {
            *theirs = std::make_unique<RecordFile>(path, kLen);
            return (*theirs)->Abre() == 0 && (*theirs)->Reserva(0, 1, 0);
        }});
        ASSERT_TRUE(other.step());
        EXPECT_EQ(erptest::lockSeenByOthers(path, 0, kLen), F_WRLCK);
    }
    RecordFile mine(path, kLen);
    ASSERT_EQ(mine.Abre(), 0);
    EXPECT_TRUE(mine.Lock(0));
}

}  // namespace

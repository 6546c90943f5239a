// StoreAdmin itself, started as a second process on an installation built in a
// temporary folder (its registry hives through SA_REGISTRY), under the offscreen
// platform.
#include "ipc/SharedRecords.h"
#include "mkinstall/Installation.h"
#include "startup/InstanciaUnica.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "winipc/NamedMutex.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <signal.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace std::chrono_literals;
using sa::test::ChildProcess;

namespace {

// Gives each test an installation of its own and a way to wait for the program, so tests do not
// see one another's registry or running copies.
struct ProgramaStoreAdmin : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    // Initialised from inst, so it must stay declared below it.
    fs::path programa = inst / "bin" / "StoreAdmin";

    // Runs before any child is started, because the folder and the display platform reach
    // StoreAdmin through the environment it inherits. The last argument of setenv replaces the
    // value that an earlier test left, which named another folder.
    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // A StoreAdmin that is killed leaves its companions behind (it starts them
    // detached); they go with the test.
    void TearDown() override {
        // Clean-up is best effort: an exception from the handle table ends it without failing the
        // test, and a companion without a window there is passed over.
        try {
            HandleTable handles;
            for (Program companion : {Program::ErpSync, Program::WebSync})
                if (const auto ventana = handles.window(companion))
                    ::kill(static_cast<pid_t>(sa::win::windowProcess(ventana)), SIGKILL);
        } catch (const std::exception&) {
        }
    }

    // The process in slot 0 once its main window answers, or 0 after `limite`.
    static std::uint32_t esperaVentanaPrincipal(std::chrono::milliseconds limite) {
        // A steady clock keeps the limit right when the system time is changed during the wait.
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fin) {
            try {
                // The table is opened afresh on each round and an exception counts as "not ready
                // yet", so a program still starting only costs another 20 ms.
                HandleTable handles;
                if (const auto ventana = handles.window(Program::StoreAdmin))
                    return sa::win::windowProcess(ventana);
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(20ms);
        }
        // Zero is no child's process id, so the callers' comparison with pid() fails on a timeout.
        return 0;
    }
};

}  // namespace

TEST_F(ProgramaStoreAdmin, StoreAdminReachesItsMainWindowAndASecondStartEnds) {
    ASSERT_TRUE(fs::exists(programa));
    ChildProcess primero(programa, {});
    ASSERT_EQ(esperaVentanaPrincipal(10s), static_cast<std::uint32_t>(primero.pid()));
    EXPECT_TRUE(sa::win::NamedMutex::isHeld(kMercaloMutex));

    // The second copy starts only after the first has its window and holds the mutex; started
    // earlier, either could win.
    ChildProcess segundo(programa, {});
    EXPECT_EQ(segundo.wait(5s), 0);
    // An empty result from wait means that the time ran out with the process still alive.
    EXPECT_FALSE(primero.wait(100ms).has_value()) << "the first StoreAdmin keeps running";
    EXPECT_EQ(esperaVentanaPrincipal(1s), static_cast<std::uint32_t>(primero.pid()));

    // A killed process runs no clean-up of its own, so the mutex has to come free through the
    // process ending alone.
    primero.kill9();
    EXPECT_FALSE(sa::win::NamedMutex::isHeld(kMercaloMutex));
}

TEST_F(ProgramaStoreAdmin, ASecondStartBringsTheRunningOneForwardAndEnds) {
    // A helper program plays the first instance and prints what its window receives. Its line
    // "lista" must be read before the second start, or there might be no window to bring forward
    // yet.
    ChildProcess primero(fs::path(STOREADMIN_PRIMERA_INSTANCIA), {});
    ASSERT_EQ(primero.readLine(5s), "lista");

    ChildProcess segundo(programa, {});
    EXPECT_EQ(segundo.wait(5s), 0);
    EXPECT_EQ(primero.readLine(5s),
              "mensaje " + std::to_string(WM_SYSCOMMAND) + " " + std::to_string(SC_RESTORE));
    // The end of its input is what lets the helper finish, here with code 0.
    primero.closeInput();
    EXPECT_EQ(primero.wait(5s), 0);
}

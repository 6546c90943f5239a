/*
 * Starts real programs and loads a real library to check launching, loading by path and waiting
 * for an endpoint.
 */
#include <gtest/gtest.h>

#include "PeerProtocol.h"
#include "winipc/Launch.h"

using namespace sa::win;
using namespace std::chrono_literals;

TEST(Launch, AStartedCompanionIsReachableOnceItsEndpointIsUp) {
    const WindowHandle companion = startCompanion(WINIPC_PEER, {"endpoint"});
    ASSERT_NE(companion, 0u);
    // Nothing retries here, so startCompanion must return only once the peer's window answers; 2 *
    // 1000 + 5 gives 2005.
    EXPECT_EQ(sendMessage(companion, peer::kEcho, 2, 5), 2005);
    ASSERT_TRUE(postMessage(companion, peer::kQuit));
    // kQuit is posted, not sent, so the peer ends some time after the call returns and has to be
    // polled for.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (isWindowAlive(companion) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(isWindowAlive(companion));
}

TEST(Launch, ProgramsAndLibrariesAreTakenOnlyByAbsolutePath) {
    EXPECT_THROW(startProgram("winipc_peer"), IpcError);
    EXPECT_THROW(startProgram("/no/such/program"), IpcError);
    EXPECT_THROW(SharedLibrary("libwinipc_test_library.so"), IpcError);
    EXPECT_THROW(SharedLibrary("/no/such/library.so"), IpcError);

    SharedLibrary library(WINIPC_TEST_LIBRARY);
    auto answer = library.function<int()>("winipc_test_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("no_such_export"), nullptr);
}

TEST(Launch, WaitingForAProgramThatEndsFirstReturnsEarly) {
    // /bin/true ends at once and never opens an endpoint.
    const std::uint32_t process = startProgram("/bin/true");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitForEndpoint(process, 3s));
    // Staying under 2 s of the 3 s allowed shows that the program's end, not the time-out, stopped
    // the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

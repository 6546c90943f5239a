// The descriptor owner closes what it holds exactly once, on every way out.
#include "win/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using sa::win::UniqueFd;

namespace {

// Asks the system about the number alone. A closed number can be given out again by the next open,
// so nothing may be opened between the close and this check.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

TEST(UniqueFd, ClosesItsDescriptorWhenItGoes) {
    int fd = openNull();
    ASSERT_GE(fd, 0);
    {
        UniqueFd owner(fd);
        EXPECT_TRUE(owner.valid());
        EXPECT_EQ(owner.get(), fd);
    }
    EXPECT_FALSE(isOpen(fd));
}

TEST(UniqueFd, MovingHandsTheDescriptorOverAndClosesTheOneReplaced) {
    const int first = openNull();
    const int second = openNull();
    UniqueFd a(first);
    UniqueFd b(second);
    // b closes second before taking over first. a must end up empty, or both owners would close
    // the same descriptor.
    b = std::move(a);
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), first);
    EXPECT_FALSE(isOpen(second));
    UniqueFd c(std::move(b));
    EXPECT_EQ(c.get(), first);
    EXPECT_TRUE(isOpen(first));
}

TEST(UniqueFd, ReleaseKeepsTheDescriptorOpenAndCloseSaysHowItWent) {
    UniqueFd owner(openNull());
    const int fd = owner.release();
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(isOpen(fd));
    // After release() nobody would close fd, so it is handed back to the owner, and close() can
    // report the result of closing it.
    owner.reset(fd);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(owner.valid());
    EXPECT_FALSE(isOpen(fd));
    EXPECT_EQ(owner.close(), 0);  // nothing held
}

/*
 * Checks that an owned descriptor is closed once its owner is destroyed, reset or assigned over,
 * and that moving or releasing it leaves it open. The tests keep the raw number and ask the system
 * about it after the owner has let go.
 */
#include "velm_base/unique_fd.hpp"

#include "velm_base/fd_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using velm_base::UniqueFd;

// Reading the descriptor flags changes nothing and fails when the number is not open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhenItGoesAndWhenAnotherTakesItsPlace) {
  int first = -1;
  {
    UniqueFd owner(open_null());
    first = owner.get();
    ASSERT_TRUE(owner);
    ASSERT_TRUE(is_open(first));
    // The new descriptor is opened before reset closes the old one, so the two numbers differ.
    // Were the old one closed first, its number could be reused and the next check would mislead.
    owner.reset(open_null());
    EXPECT_FALSE(is_open(first));
    first = owner.get();
  }
  EXPECT_FALSE(is_open(first));
}

TEST(UniqueFd, MovingHandsTheDescriptorOverOnce) {
  UniqueFd from(open_null());
  const int fd = from.get();
  UniqueFd to(std::move(from));
  EXPECT_FALSE(from);  // NOLINT(bugprone-use-after-move): a moved-from owner holds nothing
  EXPECT_EQ(to.get(), fd);
  UniqueFd other(open_null());
  const int replaced = other.get();
  other = std::move(to);
  EXPECT_FALSE(is_open(replaced));
  EXPECT_EQ(other.get(), fd);
  EXPECT_TRUE(is_open(fd));
}

TEST(UniqueFd, ReleaseKeepsItOpenAndCloseAnswers) {
  UniqueFd owner(open_null());
  // After release nobody closes the descriptor automatically, so the test hands it to a new owner
  // below.
  const int fd = owner.release();
  EXPECT_FALSE(owner);
  EXPECT_TRUE(is_open(fd));
  UniqueFd again(fd);
  EXPECT_TRUE(again.close());
  EXPECT_FALSE(again);
  EXPECT_FALSE(is_open(fd));
  EXPECT_TRUE(again.close());  // nothing held: nothing to fail
  // A number that is no descriptor: the failure and its errno reach the caller.
  UniqueFd bogus(1'000'000);
  // Cleared so that the EBADF seen below must come from this close.
  errno = 0;
  EXPECT_FALSE(bogus.close());
  EXPECT_EQ(errno, EBADF);
}

TEST(FdPipe, BothEndsCarryBytesAndCloseWithTheirOwners) {
  struct Case {
    int flags;
    bool close_on_exec;
  };
  for (const Case c : {Case{0, false}, Case{O_CLOEXEC, true}}) {
    int read_fd = -1;
    int write_fd = -1;
    {
      auto ends = velm_base::open_pipe(c.flags);
      ASSERT_TRUE(ends);
      read_fd = ends->read_end.get();
      write_fd = ends->write_end.get();
      EXPECT_EQ((::fcntl(read_fd, F_GETFD) & FD_CLOEXEC) != 0, c.close_on_exec);
      EXPECT_EQ((::fcntl(write_fd, F_GETFD) & FD_CLOEXEC) != 0, c.close_on_exec);
      ASSERT_EQ(::write(write_fd, "ab", 2), 2);
      // The write end must be closed before the second read; with a writer still open, reading the
      // empty pipe would block instead of returning 0.
      ends->write_end.reset();
      char got[4] = {};
      EXPECT_EQ(::read(read_fd, got, sizeof got), 2);
      EXPECT_EQ(std::string_view(got, 2), "ab");
      EXPECT_EQ(::read(read_fd, got, sizeof got), 0) << "the write end is closed: the reader sees the end";
      EXPECT_FALSE(is_open(write_fd));
      EXPECT_TRUE(is_open(read_fd));
    }
    EXPECT_FALSE(is_open(read_fd));
  }
  errno = 0;
  EXPECT_FALSE(velm_base::open_pipe(-1)) << "flags the system refuses give no pipe";
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace

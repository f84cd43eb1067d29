// The standard input stream: buffering, push-back, text-mode translation and the sticky end.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "console.h"

namespace {

// A descriptor that reads back the given bytes.
int bytes_fd(const std::string& bytes) {
  // The file lives in memory only. The caller owns the descriptor and closes it.
  int fd = memfd_create("input", 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Writing left the offset at the end, where a read would find nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string drain(console::InStream& in) {
  std::string got;
  // The character stays an int until it has been compared with kEnd; narrowing it first could
  // confuse a high byte with the end.
  for (int c = in.get(); c != console::InStream::kEnd; c = in.get()) got += static_cast<char>(c);
  return got;
}

TEST(InStream, CarriageReturnsAreDroppedWhereverTheyStand) {
  int fd = bytes_fd("1\r\n\r2\r\r3\r");
  console::InStream in(fd);
  EXPECT_EQ(drain(in), "1\n23");
  close(fd);
}

TEST(InStream, CtrlZEndsTheInputAfterTheBytesBeforeIt) {
  // The literal is split because a hexadecimal escape takes every hex digit that follows, so the
  // 34 would become part of it.
  int fd = bytes_fd(
      "12\x1a"
      "34");
  console::InStream in(fd);
  EXPECT_EQ(drain(in), "12");
  EXPECT_EQ(in.get(), console::InStream::kEnd);  // sticky
  close(fd);
}

TEST(InStream, EndOfInputIsStickyAndPushBackHoldsOneCharacter) {
  int fd = bytes_fd("ab");
  console::InStream in(fd);
  EXPECT_EQ(in.get(), 'a');
  in.unget('a');
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), console::InStream::kEnd);
  in.unget(console::InStream::kEnd);  // nothing kept
  EXPECT_EQ(in.get(), console::InStream::kEnd);
  // A character can be pushed back even after the end; it is read once, and then the end returns.
  in.unget('z');
  EXPECT_EQ(in.get(), 'z');
  EXPECT_EQ(in.get(), console::InStream::kEnd);
  close(fd);
}

TEST(InStream, AllBytesAboveTheBufferAndHighBytesArrive) {
  std::string bytes;
  // Bytes 13 and 26 are replaced by 0, since the stream would drop the one and end at the other.
  for (int i = 0; i < 3 * 512 + 7; ++i)
    bytes += static_cast<char>(i % 256 == 13 || i % 256 == 26 ? 0 : i % 256);
  int fd = bytes_fd(bytes);
  console::InStream in(fd);
  EXPECT_EQ(drain(in), bytes);
  close(fd);
}

TEST(InStream, AnUnreadableDescriptorIsTheEndOfInput) {
  console::InStream in(-1);
  EXPECT_EQ(in.get(), console::InStream::kEnd);
}

}  // namespace

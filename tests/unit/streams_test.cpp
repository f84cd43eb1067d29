// The standard input stream: buffering, push-back, text-mode translation and the sticky end.
#include <gtest/gtest.h>

#include <string>

#include "bytes_input.h"
#include "streams.h"

namespace {

using streams::InStream;

// A carriage return needs no line feed after it to be dropped: the one before "2", the pair before
// "3" and the last byte vanish too.
TEST(InStream, CarriageReturnsAreDroppedWhereverTheyStand) {
  BytesInput input("1\r\n\r2\r\r3\r");
  EXPECT_EQ(input.rest(), "1\n23");
}

TEST(InStream, CtrlZEndsTheInputAfterTheBytesBeforeIt) {
  BytesInput input(
      "12\x1a"
      "34");
  EXPECT_EQ(input.rest(), "12");
  // The "34" behind Ctrl-Z must not come out on a later get.
  EXPECT_EQ(input.stream().get(), InStream::kEnd);  // sticky
}

TEST(InStream, EndOfInputIsStickyAndPushBackHoldsOneCharacter) {
  BytesInput input("ab");
  InStream& in = input.stream();
  EXPECT_EQ(in.get(), 'a');
  in.unget('a');
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), InStream::kEnd);
  in.unget(InStream::kEnd);  // nothing kept
  EXPECT_EQ(in.get(), InStream::kEnd);
  // A character pushed back after the end is delivered once, then the end returns.
  in.unget('z');
  EXPECT_EQ(in.get(), 'z');
  EXPECT_EQ(in.get(), InStream::kEnd);
}

TEST(InStream, AllBytesAboveTheBufferAndHighBytesArrive) {
  std::string bytes;
  // 1543 bytes; 13 and 26 become 0, since text mode would drop the first and stop at the second.
  // Byte 255 must arrive as a character, not as the end.
  for (int i = 0; i < 3 * 512 + 7; ++i)
    bytes += static_cast<char>(i % 256 == 13 || i % 256 == 26 ? 0 : i % 256);
  BytesInput input(bytes);
  EXPECT_EQ(input.rest(), bytes);
}

TEST(InStream, TakesOneFillAtATimeAndNoMoreThanItsBuffer) {
  BytesInput lines("12 34\n", 3);  // a source that gives three bytes a read, as a typed line would
  EXPECT_EQ(lines.stream().get(), '1');
  EXPECT_EQ(lines.taken(), 3u);
  // One get takes a full buffer here, not all 2000 bytes.
  BytesInput block(std::string(2000, '7'));
  EXPECT_EQ(block.stream().get(), '7');
  EXPECT_EQ(block.taken(), InStream::kBufferSize);
}

TEST(InStream, ASourceThatGivesNothingIsTheEndOfInput) {
  InStream in([](void*, unsigned char*, std::size_t) -> std::size_t { return 0; }, nullptr);
  EXPECT_EQ(in.get(), InStream::kEnd);
}

}  // namespace

/*
 * Checks that key 1 gives the standard report both through a pipe and under a pseudo-terminal.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(Smoke, KeyOneThroughAPipeGivesTheStandardReport) {
  e2e::Outcome run = e2e::run("1");
  EXPECT_EQ(run.out, e2e::kStandardReport);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Smoke, KeyOneUnderATerminalGivesTheStandardReport) {
  e2e::PtySession session;
  ASSERT_TRUE(session.wait_for("Use Standart!(1 - Y):"));
  // Sent before raw mode, the key could be echoed and break the exact screen comparison.
  ASSERT_TRUE(session.wait_for_raw());
  session.send("1");
  ASSERT_TRUE(session.wait_for("h2 = 0.008277\r\n"));
  EXPECT_EQ(session.screen(), e2e::on_terminal(e2e::kStandardReport));
  EXPECT_TRUE(session.wait_for_raw());
  // The program holds at its final wait until another key comes.
  session.send("x");
  EXPECT_EQ(session.wait_exit().exit_code, 0);
}

}  // namespace

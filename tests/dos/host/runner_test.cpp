// The DOSBox runner's own failures: a run that hangs is named and the runs after it still run; a
// DOSBox that cannot start is named with its output.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dosbox.h"

namespace {

dos::Run version_run() {
  dos::Run r;
  r.tail = " --version";
  r.input = "";
  return r;
}

TEST(DosBoxRunner, AHangingRunIsNamedAndTheRunsAfterItStillRun) {
  const std::string hang = ::testing::TempDir() + "HANG.COM";
  std::ofstream(hang, std::ios::binary) << "\xEB\xFE";  // jmp $
  dos::Box box;
  box.extra_programs = {hang};
  box.run_timeout_s = 3;
  dos::Run hanging = version_run();
  hanging.program = "HANG.COM";
  const std::vector<dos::Result> got = dos::run_all({version_run(), hanging, version_run()}, box);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0].ran && got[0].error.empty()) << got[0].error;
  EXPECT_EQ(got[0].status, 0);
  EXPECT_FALSE(got[1].ran);
  EXPECT_NE(got[1].error.find("no result within 3 s: the run hangs"), std::string::npos) << got[1].error;
  EXPECT_TRUE(got[2].ran && got[2].error.empty()) << got[2].error;
  EXPECT_EQ(got[2].out, got[0].out);
}

TEST(DosBoxRunner, ADosBoxThatDoesNotStartIsNamed) {
  dos::Box box;
  box.dosbox = "/nonexistent/dosbox";
  const std::vector<dos::Result> got = dos::run_all({version_run(), version_run()}, box);
  for (const dos::Result& r : got) {
    EXPECT_FALSE(r.ran);
    EXPECT_NE(r.error.find("DOSBox (/nonexistent/dosbox) did not start or ran nothing: exit status 127"),
              std::string::npos)
        << r.error;
  }
}

}  // namespace

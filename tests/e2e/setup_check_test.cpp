// tallypay --check on the real binary: the demo's directory has no error and is left exactly as
// it was (no file created, none changed, not even in its time stamps); a broken one makes the
// exit status 1 and names the file and line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace tallypay::testing {
namespace {

// The demo, copied into a scratch directory.
void CopyDemo(const TempDir& dir) {
  std::filesystem::copy(std::filesystem::path(TALLYPAY_SOURCE_DIR) / "demo", dir.Path(),
                        std::filesystem::copy_options::recursive);
}

// Every entry with its bytes, mode and times.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::ostringstream state;
    state << status.st_mode << " " << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec << " "
          << status.st_ctim.tv_sec << "." << status.st_ctim.tv_nsec << " ";
    if (entry.is_regular_file()) state << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    entries[entry.path().string()] = state.str();
  }
  return entries;
}

TEST(SetupCheckOnDisk, TheDemoHasNoErrorAndIsLeftAsItWas) {
  const TempDir dir;
  CopyDemo(dir);
  const auto before = Snapshot(dir.Path());
  const ProgramRun run = RunProgram(TALLYPAY_BINARY, {"--check", "door.cfg"}, dir.Path());
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "0 errors, 0 warnings\n");
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(SetupCheckOnDisk, AnErrorMakesTheExitStatusOne) {
  const TempDir dir;
  CopyDemo(dir);
  // Item B's line cut after its minutes column.
  std::ifstream in(dir.Path() / "TALLYPAY.DAT", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t itemB = text.find("  25.00    0   ");
  ASSERT_NE(itemB, std::string::npos);
  text.replace(itemB, text.find("\r\n", itemB) - itemB, "  25.00    0");
  dir.Write("TALLYPAY.DAT", text);
  const auto before = Snapshot(dir.Path());
  const ProgramRun run =
      RunProgram(TALLYPAY_BINARY, {"--check", "door.cfg"}, dir.Path(), {"TALLYPAY_MODUSER=on"});
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("TALLYPAY.DAT:17: error: cut after the minutes column"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("TALLYPAY_MODUSER: warning: "), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("1 error, 1 warning\n")) << run.out;
  EXPECT_EQ(Snapshot(dir.Path()), before);

  EXPECT_EQ(RunProgram(TALLYPAY_BINARY, {"--check"}, dir.Path()).code, 2);
}

// A name that is a loop of symbolic links is there, yet can never be opened: it is reported as
// such, not as a file the host has not written yet or the sysop forgot.
TEST(SetupCheckOnDisk, ASymbolicLinkLoopIsReportedAsALoopNotAsMissing) {
  const struct {
    const char* file;
    int code;
    const char* finding;
    const char* notThis;
  } cases[] = {
      {"SFDOORS.DAT", 1,
       "./SFDOORS.DAT: error: a symbolic link that loops back to itself: the door ends at start-up",
       "not there now"},
      {"TALLYPAY.DAT", 1, "TALLYPAY.DAT: error: a symbolic link that loops back to itself",
       "missing"},
      {"MAIN.ANS", 0, "MAIN.ANS: warning: a symbolic link that loops back to itself", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TempDir dir;
    CopyDemo(dir);
    // Two links, each naming the other.
    std::filesystem::remove(dir.Path() / c.file);
    std::filesystem::create_symlink("loop.other", dir.Path() / c.file);
    std::filesystem::create_symlink(c.file, dir.Path() / "loop.other");
    const ProgramRun run = RunProgram(TALLYPAY_BINARY, {"--check", "door.cfg"}, dir.Path());
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.notThis), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace tallypay::testing

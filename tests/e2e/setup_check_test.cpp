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
  // The demo keeps its orders plain, so that a newcomer can read them: the one warning. Then
  // what it sells, and how.
  EXPECT_EQ(
      run.out,
      "TALLYPAY_ORDER_KEY: warning: unset: the order file keeps card numbers and expiry "
      "dates, bank account and routing numbers, driver's licence and social security "
      "numbers in clear text, and its plain lines carry no order number, time or buyer's "
      "account (tallypay-orders keygen makes a key to seal them)\n"
      "Sold:\n"
      "  [A] 10.00 USD     order line 1000    60 minutes      level unchanged   One Hour of "
      "Extra Time\n"
      "  [B] 25.00 USD     order line 2500    time unchanged  level 50          Contributor "
      "Access, Level 50\n"
      "  [C] 40.00 USD     order line 4000    90 minutes      level 80          Supporter Pack, "
      "Level 80 + 90 Min\n"
      "  [D] 60.00 USD     order line 6000    120 minutes     level 100         Patron Pack, "
      "Level 100 + 2 Hours\n"
      "  [E] 100.00 USD    order line 10000   240 minutes     level 150         Sponsor Pack, "
      "Level 150 + 4 Hours\n"
      "The upgrade reaches the host through lines 11 and 16 of SFDOORS.DAT\n"
      "0 errors, 1 warning\n");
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
  EXPECT_TRUE(run.out.ends_with("1 error, 2 warnings\n")) << run.out;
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

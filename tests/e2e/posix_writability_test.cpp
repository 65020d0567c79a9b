// Telling, on the real file system, whether a file could be appended to or replaced, without
// creating or changing anything; and creating a key file that never replaces another. The same
// answers hold for a user and for root: a file or directory without a single write bit counts as
// read-only whoever asks, and, with the privileges dropped, the answer is what the write does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/posix/posix_files.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::TempDir;

// Every entry below dir with its mode, size and modification time.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    entries[entry.path().string()] =
        std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
        std::to_string(status.st_mtim.tv_nsec) + " " + std::to_string(status.st_mtim.tv_sec);
  }
  return entries;
}

struct Layout {
  const char* name;
  const char* file;  // below the scratch directory
  bool appendable;
  bool replaceable;
};

// The scratch directory: "open/" writable, "shut/" without write bits, each with a writable file
// and one without write bits; a directory and a FIFO under file names.
void LayOut(const TempDir& dir) {
  dir.Write("open/file", "x");
  dir.Write("open/read-only", "x");
  dir.Write("shut/file", "x");
  dir.Write("shut/read-only", "x");
  std::filesystem::create_directory(dir.Path() / "open/directory");
  ASSERT_EQ(::mkfifo((dir.Path() / "open/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((dir.Path() / "open/read-only").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((dir.Path() / "shut/read-only").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((dir.Path() / "shut").c_str(), 0555), 0);
}

constexpr Layout kLayouts[] = {
    {"a writable file", "open/file", true, true},
    {"a file without write bits", "open/read-only", false, true},
    {"a missing file in a writable directory", "open/new", true, true},
    // Replaced in place, where no new file can be put beside it.
    {"a writable file in a directory without write bits", "shut/file", true, true},
    {"a file and its directory without write bits", "shut/read-only", false, false},
    {"a missing file in a directory without write bits", "shut/new", false, false},
    {"a missing file in a missing directory", "gone/new", false, false},
    {"a directory", "open/directory", false, false},
    {"a FIFO", "open/fifo", false, false},
};

TEST(Writability, IsToldWithoutChangingAnything) {
  const TempDir dir;
  LayOut(dir);
  const auto before = Snapshot(dir.Path());
  PosixFiles files;
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::filesystem::path path = dir.Path() / layout.file;
    const Result<void, FileFault> append = files.CanAppend(path);
    const Result<void, FileFault> replace = files.CanReplace(path);
    EXPECT_EQ(append.Ok(), layout.appendable) << (append ? "" : append.Error().detail);
    EXPECT_EQ(replace.Ok(), layout.replaceable) << (replace ? "" : replace.Error().detail);
    if (!append) {
      EXPECT_FALSE(append.Error().detail.empty());
    }
  }
  EXPECT_EQ(Snapshot(dir.Path()), before);
  ::chmod((dir.Path() / "shut").c_str(), 0755);
}

TEST(Writability, WithoutPrivilegesTheAnswerIsWhatTheWriteDoes) {
  const TempDir dir;
  LayOut(dir);
  const testing::ChildEnd end = testing::RunInChild([&] {
    if (!testing::DropFilePrivileges()) return 100;
    PosixFiles files;
    int index = 0;
    for (const Layout& layout : kLayouts) {
      ++index;
      const std::filesystem::path path = dir.Path() / layout.file;
      const bool told = files.CanAppend(path).Ok();
      bool wrote = true;
      try {
        files.AppendRecord(path, "y", Privacy::shared, std::chrono::milliseconds(0));
      } catch (const IoFailure&) {
        wrote = false;
      }
      if (told != wrote || told != layout.appendable) return index;
    }
    return 0;
  });
  ::chmod((dir.Path() / "shut").c_str(), 0755);
  ASSERT_TRUE(end.exited);
  ASSERT_NE(end.code, 100) << "this system cannot drop the file privileges";
  EXPECT_EQ(end.code, 0) << "disagreeing: " << kLayouts[end.code > 0 ? end.code - 1 : 0].name;
}

TEST(CreateNew, MakesTheFileOwnerOnlyAndNeverReplacesOne) {
  const TempDir dir;
  PosixFiles files;
  const mode_t oldMask = ::umask(0);
  const Result<void, FileFault> made =
      files.CreateNew(dir.Path() / "merchant.sec", "secret\n", Privacy::ownerOnly);
  ::umask(oldMask);
  ASSERT_TRUE(made) << made.Error().detail;
  struct stat status {};
  ASSERT_EQ(::stat((dir.Path() / "merchant.sec").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.Read("merchant.sec"), "secret\n");

  const Result<void, FileFault> again =
      files.CreateNew(dir.Path() / "merchant.sec", "another\n", Privacy::ownerOnly);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.Error().error, EEXIST);
  EXPECT_EQ(dir.Read("merchant.sec"), "secret\n");

  // Not through a link either, dangling or not.
  std::filesystem::create_symlink(dir.Path() / "elsewhere", dir.Path() / "link.sec");
  EXPECT_FALSE(files.CreateNew(dir.Path() / "link.sec", "secret\n", Privacy::ownerOnly));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "elsewhere"));
}

}  // namespace
}  // namespace tallypay

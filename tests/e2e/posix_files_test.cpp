// The door's files on the real file system: a FIFO or a device under a file's name is refused at
// once and never read (opening a FIFO would wait for a writer for ever, /dev/zero never ends), a
// file past its limit is refused, a record lock another process keeps is waited for only so long
// and not at all once the door is told to end, and a replaced file keeps its permissions (a new
// one gets the umask's) and clears what killed runs left beside it.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::LockHolder;
using testing::TempDir;

// Rewrites the file under path as the door rewrites a host's file it read: whatever file is there
// now is taken for the one read. A refusal is thrown as the failure it is.
void Rewrite(Files& files, const std::filesystem::path& path, std::string_view bytes) {
  const std::optional<FileStatus> there = files.Examine(path, Links::followed);
  const Result<void, FileFault> written =
      there
          ? files.ReplaceWhole(path, bytes, FileIdentity{there->device, there->inode, there->owner})
          : files.WriteWhole(path, bytes);
  if (!written) throw IoFailure{written.Error().error, written.Error().detail};
}

TEST(AppendRecord, ALockThatStaysTakenIsAFailureAndWritesNothing) {
  const TempDir dir;
  const auto path = dir.Write("ORDERS.TXT", "\"an earlier order\"\r\n");
  PosixFiles files;
  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Held());
    try {
      files.AppendRecord(path, "\"a new order\"\r\n", Privacy::ownerOnly,
                         std::chrono::milliseconds(0));
      ADD_FAILURE() << "appended under another process's lock";
    } catch (const IoFailure& failure) {
      EXPECT_TRUE(failure.error == EAGAIN || failure.error == EACCES) << failure.error;
      EXPECT_NE(failure.detail.find("lock"), std::string::npos) << failure.detail;
    }
    EXPECT_EQ(dir.Read("ORDERS.TXT"), "\"an earlier order\"\r\n");
  }
  // Let go, the same append goes through.
  files.AppendRecord(path, "\"a new order\"\r\n", Privacy::ownerOnly, std::chrono::milliseconds(0));
  EXPECT_EQ(dir.Read("ORDERS.TXT"), "\"an earlier order\"\r\n\"a new order\"\r\n");
}

TEST(AppendRecord, ATerminationRequestEndsTheWaitForALock) {
  const TempDir dir;
  const auto path = dir.Write("ORDERS.TXT", "");
  const LockHolder other(path);
  ASSERT_TRUE(other.Held());
  int asked = 0;
  PosixFiles files([&] { return ++asked >= 3; });
  try {
    // Patient far beyond the test's time-out: only the request can end the wait.
    files.AppendRecord(path, "\"a new order\"\r\n", Privacy::ownerOnly, std::chrono::hours(1));
    ADD_FAILURE() << "appended under another process's lock";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.error, EINTR);
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(dir.Read("ORDERS.TXT"), "");
}

TEST(ReplaceWhole, KeepsTheOldFilesPermissionsAndLeavesNothingBeside) {
  PosixFiles files;
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    const TempDir dir;
    const auto path = dir.Write("SFDOORS.DAT", "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Rewrite(files, path, "new\r\n");
    EXPECT_EQ(dir.Read("SFDOORS.DAT"), "new\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(dir.Names().size(), 1u);
  }
}

// A host's drop file reached through a symbolic link: the file it names is the one the host
// reads back, so that file is replaced, in its own directory, and the link stays.
TEST(ReplaceWhole, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  PosixFiles files;
  const TempDir dir;
  std::filesystem::create_directories(dir.Path() / "real");
  std::filesystem::create_directories(dir.Path() / "node");
  const auto target = dir.Write("real/SFDOORS.DAT", "old\r\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const auto link = dir.Path() / "node" / "SFDOORS.DAT";
  std::filesystem::create_symlink("../real/SFDOORS.DAT", link);
  Rewrite(files, link, "new\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.Read("real/SFDOORS.DAT"), "new\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "real"),
                          std::filesystem::directory_iterator()),
            1);
}

// The host's file keeps its owner: only a door run as root can give another user's file back to
// that user, so this is seen there.
TEST(ReplaceWhole, KeepsTheOwnerOfTheHostsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  constexpr uid_t kNobody = 65534;
  const TempDir dir;
  const auto path = dir.Write("SFDOORS.DAT", "old\r\n");
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  PosixFiles files;
  Rewrite(files, path, "new\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(dir.Read("SFDOORS.DAT"), "new\r\n");
}

// Where the file's directory cannot be written, the file itself is written over: shorter and
// longer contents alike, nothing left of the old one past the new end.
TEST(ReplaceWhole, InADirectoryThatCannotBeWrittenTheFileIsRewrittenInPlace) {
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  std::filesystem::create_directories(dir.Path() / "locked");
  const auto path = dir.Write("locked/SFDOORS.DAT", std::string(100, 'o') + "\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir.Path() / "locked").c_str(), 0555), 0);
  for (const std::string& replacement : {std::string("short\r\n"), std::string(300, 'n')}) {
    SCOPED_TRACE(replacement.size());
    // Root writes any directory: the replacement runs as another user for it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
      try {
        PosixFiles files;
        Rewrite(files, path, replacement);
      } catch (const IoFailure&) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("locked/SFDOORS.DAT"), replacement);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "locked"),
                          std::filesystem::directory_iterator()),
            1);
  ::chmod((dir.Path() / "locked").c_str(), 0755);
}

// A file the door creates by replacement (MODUSER.DAT) gets what the umask leaves, as any
// program's would.
TEST(ReplaceWhole, ANewFileHonoursTheUmask) {
  for (const mode_t mask : {0022, 0027, 0077, 0002}) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << mask);
    const TempDir dir;
    const auto path = dir.Path() / "MODUSER.DAT";
    const testing::ChildEnd end = testing::RunInChild([&] {
      ::umask(mask);
      PosixFiles files;
      Rewrite(files, path, "new\r\n");
      return 0;
    });
    ASSERT_TRUE(end.exited && end.code == 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(dir.Names().size(), 1u);
  }
}

// A run killed while it wrote a replacement leaves it beside the file; the next replacement
// removes it, but not one that another live run is writing, nor any file that only looks alike.
TEST(ReplaceWhole, RemovesWhatKilledRunsLeftBesideAndNothingElse) {
  const TempDir dir;
  const auto path = dir.Write("SFDOORS.DAT", "old\r\n");
  dir.Write("SFDOORS.DAT.tallypay-k1lled", "half a fi");
  dir.Write("MODUSER.DAT.tallypay-k1lled", "another file's");
  dir.Write("SFDOORS.DAT.BACKUP", "the sysop's");
  dir.Write("SFDOORS.DAT.tallypay-notes.txt", "the sysop's");
  dir.Write("SFDOORS.DAT.tallypay-ab-cde", "not six letters and digits");
  ASSERT_EQ(::symlink((dir.Path() / "SFDOORS.DAT.BACKUP").c_str(),
                      (dir.Path() / "SFDOORS.DAT.tallypay-L1nked").c_str()),
            0);
  const LockHolder live(dir.Path() / "SFDOORS.DAT.tallypay-wr1tes");
  ASSERT_TRUE(live.Held());
  PosixFiles files;
  Rewrite(files, path, "new\r\n");
  EXPECT_EQ(dir.Read("SFDOORS.DAT"), "new\r\n");
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "MODUSER.DAT.tallypay-k1lled", "SFDOORS.DAT", "SFDOORS.DAT.BACKUP",
                       "SFDOORS.DAT.tallypay-L1nked", "SFDOORS.DAT.tallypay-ab-cde",
                       "SFDOORS.DAT.tallypay-notes.txt", "SFDOORS.DAT.tallypay-wr1tes"}));
}

TEST(PosixFiles, ExecutableIsARegularFileThisProcessMayRun) {
  const TempDir dir;
  const auto program = dir.Write("upgrade", "#!/bin/sh\n");
  const auto plain = dir.Write("upgrade.txt", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  std::filesystem::create_directories(dir.Path() / "bin");
  PosixFiles files;
  EXPECT_TRUE(files.Executable(program));
  EXPECT_FALSE(files.Executable(plain));
  EXPECT_FALSE(files.Executable(dir.Path() / "bin"));
  EXPECT_FALSE(files.Executable(dir.Path() / "missing"));
}

TEST(PosixFiles, ReadableByOthersGoesByTheGroupAndOtherReadBits) {
  const TempDir dir;
  const auto path = dir.Write("ORDERS.TXT", "");
  PosixFiles files;
  for (const mode_t mode : {0600, 0640, 0604, 0644, 0200}) {
    SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(files.ReadableByOthers(path), (mode & 0044) != 0);
  }
  EXPECT_FALSE(files.ReadableByOthers(dir.Path() / "MISSING.TXT"));
}

TEST(PosixFiles, ExistsNeedsANameAndAFileThatOpens) {
  const TempDir dir;
  dir.Write("DOOR.SYS", "x");
  PosixFiles files;
  EXPECT_TRUE(files.Exists(dir.Path() / "DOOR.SYS"));
  EXPECT_FALSE(files.Exists(dir.Path() / "MISSING.SYS"));
  EXPECT_FALSE(files.Exists(""));
}

TEST(PosixFiles, ReadsRegularFilesWithinTheirLimit) {
  const TempDir dir;
  const auto path = dir.Write("DOOR.SYS", std::string(1000, 'x'));
  PosixFiles files;
  const FileResult<std::string> whole = files.ReadWhole(path, 1000);
  ASSERT_TRUE(whole) << whole.Error().detail;
  EXPECT_EQ(whole->size(), 1000u);
  const FileResult<std::string> over = files.ReadWhole(path, 999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.Error().kind, FileFaultKind::tooLarge);
  EXPECT_EQ(over.Error().error, EFBIG);

  const FileResult<std::string> missing = files.ReadWhole(dir.Path() / "NONE", 1000);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().kind, FileFaultKind::notOpened);
  EXPECT_EQ(missing.Error().error, ENOENT);

  FileResult<std::unique_ptr<FileReader>> reader = files.OpenReader(path);
  ASSERT_TRUE(reader);
  std::array<char, 300> piece{};
  std::size_t total = 0;
  for (;;) {
    const FileResult<std::size_t> got = (*reader)->Read(piece);
    ASSERT_TRUE(got);
    if (*got == 0) break;
    total += *got;
  }
  EXPECT_EQ(total, 1000u);
}

// A file under a name that is no regular file: every operation refuses it at once.
TEST(PosixFiles, AFifoADeviceOrADirectoryIsRefusedWithoutWaiting) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo((dir.Path() / "FIFO").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.Path() / "ZERO");
  std::filesystem::create_directory(dir.Path() / "DIRECTORY");
  struct Case {
    const char* name;
    int error;
  };
  PosixFiles files;
  for (const Case& c : {Case{"FIFO", EINVAL}, Case{"ZERO", EINVAL}, Case{"DIRECTORY", EISDIR}}) {
    SCOPED_TRACE(c.name);
    const auto path = dir.Path() / c.name;
    EXPECT_TRUE(files.Exists(path));
    const FileResult<std::string> whole = files.ReadWhole(path, 1 << 20);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.Error().kind, FileFaultKind::notRegular);
    EXPECT_EQ(whole.Error().error, c.error);
    EXPECT_FALSE(files.ReadAt(path, 0, 400));
    EXPECT_FALSE(files.OpenReader(path));
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { files.AppendRecord(path, "line\r\n", Privacy::shared); },
             [&] { Rewrite(files, path, "line\r\n"); }}) {
      try {
        write();
        ADD_FAILURE() << "written";
      } catch (const IoFailure& failure) {
        EXPECT_EQ(failure.error, c.error) << failure.detail;
      }
    }
  }
  // Still what they were: nothing was renamed over them or created beside.
  struct stat status {};
  ASSERT_EQ(::stat((dir.Path() / "FIFO").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "ZERO"));
  EXPECT_EQ(dir.Names().size(), 3u);
}

}  // namespace
}  // namespace tallypay

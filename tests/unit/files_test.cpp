// The appends and replacements of the door's files: a record lock another process keeps is
// waited for only so long, and a replaced file keeps its permissions.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::TempDir;

// Another process holding a write lock on the whole file until it is let go.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &held, 1);
      char ignored;
      (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 'n';
    held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  [[nodiscard]] bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST(AppendRecord, ALockThatStaysTakenIsAFailureAndWritesNothing) {
  const TempDir dir;
  const auto path = dir.Write("ORDERS.TXT", "\"an earlier order\"\r\n");
  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Held());
    try {
      files::AppendRecord(path, "\"a new order\"\r\n", files::Privacy::ownerOnly,
                          std::chrono::milliseconds(0));
      ADD_FAILURE() << "appended under another process's lock";
    } catch (const IoFailure& failure) {
      EXPECT_TRUE(failure.error == EAGAIN || failure.error == EACCES) << failure.error;
      EXPECT_NE(failure.detail.find("lock"), std::string::npos) << failure.detail;
    }
    EXPECT_EQ(dir.Read("ORDERS.TXT"), "\"an earlier order\"\r\n");
  }
  // Let go, the same append goes through.
  files::AppendRecord(path, "\"a new order\"\r\n", files::Privacy::ownerOnly,
                      std::chrono::milliseconds(0));
  EXPECT_EQ(dir.Read("ORDERS.TXT"), "\"an earlier order\"\r\n\"a new order\"\r\n");
}

TEST(ReplaceWhole, KeepsTheOldFilesPermissionsAndLeavesNothingBeside) {
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    const TempDir dir;
    const auto path = dir.Write("SFDOORS.DAT", "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    files::ReplaceWhole(path, "new\r\n");
    EXPECT_EQ(dir.Read("SFDOORS.DAT"), "new\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace tallypay

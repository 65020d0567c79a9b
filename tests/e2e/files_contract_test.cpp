// Every file operation, its failures included, on the real file system and on the tests' own in
// memory, judged by the same expectations: what the door's fakes promise is what the disk does.
// Each failure is made the way each system can make it: a lock another process keeps, a
// file-size limit, a directory without write bits, another user's file or link (where the tests
// run as root, who alone can lay those out).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "scratch_file_systems.h"

namespace tallypay::testing {
namespace {

using Kind = Outcome::Kind;

template <typename System>
class FilesContract : public ::testing::Test {
 protected:
  std::filesystem::path At(std::string_view relative) const { return scratch.Path(relative); }
  Outcome Run(const FileOperation& operation, bool privileged = false) {
    return scratch.Run(operation, privileged);
  }
  // The identity a rewrite must match, as the file reads now.
  FileIdentity ReadIdentity(std::string_view relative) {
    const std::filesystem::path path = At(relative);
    const Outcome read = Run([&](Files& files) { return Of(files.ReadForRewrite(path, 1 << 20)); });
    EXPECT_EQ(read.kind, Kind::done) << read;
    return read.identity;
  }
  Outcome Replace(std::string_view relative, std::string_view bytes, const FileIdentity& read,
                  bool privileged = false) {
    const std::filesystem::path path = At(relative);
    return Run([&](Files& files) { return Of(files.ReplaceWhole(path, bytes, read)); }, privileged);
  }
  Outcome WriteWhole(std::string_view relative, std::string_view bytes) {
    const std::filesystem::path path = At(relative);
    return Run([&](Files& files) { return Of(files.WriteWhole(path, bytes)); });
  }
  Outcome Append(std::string_view relative, std::string_view bytes,
                 Privacy privacy = Privacy::shared) {
    const std::filesystem::path path = At(relative);
    return Run([&](Files& files) {
      files.AppendRecord(path, bytes, privacy, std::chrono::milliseconds(0));
      return Done();
    });
  }
  std::uint64_t Inode(std::string_view relative) const {
    const std::optional<FileStatus> status = scratch.Status(relative);
    return status ? status->inode : 0;
  }

  System scratch;
};

struct SystemNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, OnDisk> ? "OnDisk" : "InMemory";
  }
};

using FileSystems = ::testing::Types<OnDisk, InMemory>;
TYPED_TEST_SUITE(FilesContract, FileSystems, SystemNames);

#define SKIP_WITHOUT_STRANGERS()                                                        \
  if (!ScratchUsers().strangersHere) {                                                  \
    GTEST_SKIP() << "another user's files and links take root to lay out, on disk and " \
                    "(to keep the pair) in memory";                                     \
  }

// ---- Looking

TYPED_TEST(FilesContract, LooksAtFilesWithoutOpeningWhatCouldBlock) {
  auto& s = this->scratch;
  s.Write("shared.txt", "x", 0644);
  s.Write("private.txt", "x", 0600);
  s.Write("run.sh", "#!/bin/sh\n", 0755);
  s.MakeDirectory("directory");
  s.MakeFifo("fifo");
  s.MakeLink("link", "shared.txt");
  s.MakeLink("dangling", "missing.txt");
  const struct {
    const char* name;
    bool exists, readableByOthers, executable;
    std::optional<FileType> followed, itself;
  } cases[] = {
      {"shared.txt", true, true, false, FileType::regular, FileType::regular},
      {"private.txt", true, false, false, FileType::regular, FileType::regular},
      {"run.sh", true, true, true, FileType::regular, FileType::regular},
      {"directory", true, true, false, FileType::directory, FileType::directory},
      {"fifo", true, true, false, FileType::fifo, FileType::fifo},
      {"link", true, true, false, FileType::regular, FileType::link},
      {"dangling", false, false, false, std::nullopt, FileType::link},
      {"missing.txt", false, false, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = this->At(c.name);
    const Outcome looked = this->Run([&](Files& files) {
      std::string seen;
      seen += files.Exists(path) ? 'E' : '-';
      seen += files.ReadableByOthers(path) ? 'R' : '-';
      seen += files.Executable(path) ? 'X' : '-';
      const auto followed = files.Examine(path, Links::followed);
      const auto itself = files.Examine(path, Links::notFollowed);
      seen += followed ? std::to_string(static_cast<int>(followed->type)) : "none";
      seen += ' ';
      seen += itself ? std::to_string(static_cast<int>(itself->type)) : "none";
      return Done(seen);
    });
    auto type = [](std::optional<FileType> t) {
      return t ? std::to_string(static_cast<int>(*t)) : std::string("none");
    };
    EXPECT_EQ(looked.value, std::string(c.exists ? "E" : "-") + (c.readableByOthers ? "R" : "-") +
                                (c.executable ? "X" : "-") + type(c.followed) + " " +
                                type(c.itself));
  }
  EXPECT_EQ(this->Run([](Files& files) { return Done(files.Exists("") ? "E" : "-"); }).value, "-");
}

TYPED_TEST(FilesContract, ListsADirectoryAndLocatesANameIgnoringCase) {
  auto& s = this->scratch;
  s.MakeDirectory("node");
  s.Write("node/Door.Sys", "x");
  s.Write("node/sfdoors.dat", "x");
  const std::filesystem::path node = this->At("node");
  const Outcome listed = this->Run([&](Files& files) {
    std::vector<std::string> names = files.List(node);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + "|";
    joined += files.List(this->At("missing")).empty() ? "none" : "some";
    return Done(joined);
  });
  EXPECT_EQ(listed.value, "Door.Sys|sfdoors.dat|none");
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"DOOR.SYS", "Door.Sys"}, {"sfdoors.dat", "sfdoors.dat"}, {"MODUSER.DAT", "MODUSER.DAT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome located =
        this->Run([&](Files& files) { return Done(files.Locate(node, c.name).string()); });
    EXPECT_EQ(located.value, (node / c.found).string());
  }
}

// ---- Reading

TYPED_TEST(FilesContract, ReadsRegularFilesWithinTheirLimitAndRefusesTheRest) {
  auto& s = this->scratch;
  std::string content;
  for (int i = 0; content.size() < 1000; ++i) content += static_cast<char>('a' + i % 26);
  s.Write("DOOR.SYS", content);
  s.MakeDirectory("directory");
  s.MakeFifo("fifo");
  s.MakeLink("link", "DOOR.SYS");
  const struct {
    const char* name;
    std::size_t limit;
    Kind kind;
    FileFaultKind fault;
    int error;
  } cases[] = {
      {"DOOR.SYS", 1000, Kind::done, {}, 0},
      {"link", 1000, Kind::done, {}, 0},
      {"DOOR.SYS", 999, Kind::failed, FileFaultKind::tooLarge, EFBIG},
      {"missing", 1000, Kind::failed, FileFaultKind::notOpened, ENOENT},
      {"directory", 1000, Kind::failed, FileFaultKind::notRegular, EISDIR},
      {"fifo", 1000, Kind::failed, FileFaultKind::notRegular, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " within " << c.limit);
    const std::filesystem::path path = this->At(c.name);
    const Outcome read =
        this->Run([&](Files& files) { return Of(files.ReadWhole(path, c.limit)); });
    EXPECT_EQ(read.kind, c.kind) << read;
    if (c.kind == Kind::done) {
      EXPECT_EQ(read.value, content);
    } else {
      EXPECT_EQ(read.fault, c.fault) << read;
      EXPECT_EQ(read.error, c.error) << read;
    }
  }
  const std::filesystem::path path = this->At("DOOR.SYS");
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } pieces[] = {{0, 10}, {500, 20}, {990, 20}, {2000, 5}};
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece.offset);
    const Outcome read =
        this->Run([&](Files& files) { return Of(files.ReadAt(path, piece.offset, piece.size)); });
    EXPECT_EQ(read.value, piece.offset < content.size() ? content.substr(piece.offset, piece.size)
                                                        : std::string());
  }
  const Outcome pieced = this->Run([&](Files& files) {
    FileResult<std::unique_ptr<FileReader>> reader = files.OpenReader(path);
    if (!reader) return Failed(reader.Error().kind, reader.Error().error, reader.Error().detail);
    std::string whole;
    std::array<char, 300> piece{};
    for (;;) {
      const FileResult<std::size_t> got = (*reader)->Read(piece);
      if (!got || *got == 0) break;
      whole.append(piece.data(), *got);
    }
    return Done(whole);
  });
  EXPECT_EQ(pieced.value, content);
}

TYPED_TEST(FilesContract, AReadForRewriteNamesTheFileItRead) {
  auto& s = this->scratch;
  s.Write("SFDOORS.DAT", "old\r\n");
  const FileIdentity read = this->ReadIdentity("SFDOORS.DAT");
  const std::optional<FileStatus> status = s.Status("SFDOORS.DAT");
  ASSERT_TRUE(status);
  EXPECT_EQ(read, (FileIdentity{status->device, status->inode, status->owner}));
  EXPECT_EQ(read.owner, ScratchUsers().door);
}

// ---- Appending

TYPED_TEST(FilesContract, AnAppendAddsToTheFileAndNeverCutsIt) {
  auto& s = this->scratch;
  s.Write("ORDERS.TXT", "\"an earlier order\"\r\n");
  EXPECT_EQ(this->Append("ORDERS.TXT", "\"a new order\"\r\n").kind, Kind::done);
  EXPECT_EQ(s.Read("ORDERS.TXT"), "\"an earlier order\"\r\n\"a new order\"\r\n");
  // A missing file is made, readable as asked.
  for (const auto& [privacy, mode] :
       {std::pair{Privacy::ownerOnly, 0600u}, std::pair{Privacy::shared, 0644u}}) {
    SCOPED_TRACE(mode);
    s.Remove("CHARGE.LOG");
    EXPECT_EQ(this->Append("CHARGE.LOG", "entry\r\n", privacy).kind, Kind::done);
    EXPECT_EQ(s.Read("CHARGE.LOG"), "entry\r\n");
    ASSERT_TRUE(s.Status("CHARGE.LOG"));
    EXPECT_EQ(s.Status("CHARGE.LOG")->mode, mode);
  }
}

TYPED_TEST(FilesContract, AFailedAppendLeavesNoPartOfItsRecord) {
  auto& s = this->scratch;
  const std::string earlier = "\"an earlier order\"\r\n";
  s.Write("ORDERS.TXT", earlier);
  s.Write("LOCKED.TXT", earlier);
  s.MakeDirectory("directory");
  s.MakeFifo("fifo");
  s.Write("read-only.txt", earlier, 0444);
  s.HoldLock("LOCKED.TXT");
  const struct {
    const char* name;
    const char* file;
    std::vector<int> errors;
  } cases[] = {
      {"another process keeps the lock", "LOCKED.TXT", {EAGAIN, EACCES}},
      {"a directory", "directory", {EISDIR}},
      {"a FIFO", "fifo", {EINVAL}},
      {"a file without write permission", "read-only.txt", {EACCES}},
      {"a missing directory", "missing/ORDERS.TXT", {ENOENT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome appended = this->Append(c.file, "\"a new order\"\r\n");
    EXPECT_EQ(appended.kind, Kind::thrown) << appended;
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), appended.error), c.errors.end())
        << appended;
  }
  EXPECT_EQ(s.Read("LOCKED.TXT"), earlier);
  EXPECT_EQ(s.Read("read-only.txt"), earlier);
  // A write that reaches the file-size limit half-way: the half that got in is taken back.
  s.LimitFileSize(earlier.size() + 5);
  const Outcome limited = this->Append("ORDERS.TXT", "\"a new order\"\r\n");
  EXPECT_EQ(limited.kind, Kind::thrown) << limited;
  EXPECT_EQ(limited.error, EFBIG) << limited;
  EXPECT_EQ(s.Read("ORDERS.TXT"), earlier);
}

// ---- Rewriting a file read before

TYPED_TEST(FilesContract, ARewriteReplacesTheFileBesideItKeepingItsMode) {
  auto& s = this->scratch;
  for (const unsigned mode : {0600u, 0640u, 0664u, 0444u}) {
    SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << mode);
    s.Write("SFDOORS.DAT", "old\r\n", mode);
    const FileIdentity read = this->ReadIdentity("SFDOORS.DAT");
    EXPECT_EQ(this->Replace("SFDOORS.DAT", "new\r\n", read).kind, Kind::done);
    EXPECT_EQ(s.Read("SFDOORS.DAT"), "new\r\n");
    ASSERT_TRUE(s.Status("SFDOORS.DAT"));
    EXPECT_EQ(s.Status("SFDOORS.DAT")->mode, mode);
    EXPECT_NE(s.Status("SFDOORS.DAT")->inode, read.inode) << "not renamed over";
    EXPECT_EQ(s.Names(""), std::vector<std::string>{"SFDOORS.DAT"}) << "something left beside";
  }
}

TYPED_TEST(FilesContract, ARewriteRemovesWhatKilledRunsLeftBesideAndNothingElse) {
  auto& s = this->scratch;
  s.Write("SFDOORS.DAT", "old\r\n");
  s.Write("SFDOORS.DAT.tallypay-k1lled", "half a fi");
  s.Write("MODUSER.DAT.tallypay-k1lled", "another file's");
  s.Write("SFDOORS.DAT.BACKUP", "the sysop's");
  s.Write("SFDOORS.DAT.tallypay-notes.txt", "the sysop's");
  s.Write("SFDOORS.DAT.tallypay-ab-cde", "not six letters and digits");
  s.MakeLink("SFDOORS.DAT.tallypay-L1nked", "SFDOORS.DAT.BACKUP");
  s.Write("SFDOORS.DAT.tallypay-wr1tes", "a live run's");
  s.HoldLock("SFDOORS.DAT.tallypay-wr1tes");
  EXPECT_EQ(this->Replace("SFDOORS.DAT", "new\r\n", this->ReadIdentity("SFDOORS.DAT")).kind,
            Kind::done);
  EXPECT_EQ(s.Read("SFDOORS.DAT"), "new\r\n");
  EXPECT_EQ(s.Read("SFDOORS.DAT.BACKUP"), "the sysop's");
  EXPECT_EQ(s.Names(""), (std::vector<std::string>{
                             "MODUSER.DAT.tallypay-k1lled", "SFDOORS.DAT", "SFDOORS.DAT.BACKUP",
                             "SFDOORS.DAT.tallypay-L1nked", "SFDOORS.DAT.tallypay-ab-cde",
                             "SFDOORS.DAT.tallypay-notes.txt", "SFDOORS.DAT.tallypay-wr1tes"}));
}

// A host's drop file reached through a link of the door's own user: the file it names is the one
// the host reads back, so that file is replaced, in its own directory, and the link stays.
TYPED_TEST(FilesContract, ARewriteFollowsALinkTheDoorsUserMade) {
  auto& s = this->scratch;
  s.MakeDirectory("real");
  s.MakeDirectory("node");
  s.Write("real/SFDOORS.DAT", "old\r\n", 0640);
  s.MakeLink("node/SFDOORS.DAT", "../real/SFDOORS.DAT");
  const FileIdentity read = this->ReadIdentity("node/SFDOORS.DAT");
  EXPECT_EQ(this->Replace("node/SFDOORS.DAT", "new\r\n", read).kind, Kind::done);
  EXPECT_EQ(s.Status("node/SFDOORS.DAT")->type, FileType::link);
  EXPECT_EQ(s.Read("real/SFDOORS.DAT"), "new\r\n");
  EXPECT_EQ(s.Status("real/SFDOORS.DAT")->mode, 0640u);
  EXPECT_EQ(s.Names("real"), std::vector<std::string>{"SFDOORS.DAT"});
}

TYPED_TEST(FilesContract, ARewriteFollowsALinkTheDirectorysOwnerMade) {
  SKIP_WITHOUT_STRANGERS();
  auto& s = this->scratch;
  const Users& users = ScratchUsers();
  s.MakeDirectory("real");
  s.MakeDirectory("node", 0777);
  s.SetOwner("node", users.stranger, users.strangerGroup);
  s.Write("real/SFDOORS.DAT", "old\r\n");
  s.MakeLink("node/SFDOORS.DAT", "../real/SFDOORS.DAT");
  s.SetOwner("node/SFDOORS.DAT", users.stranger, users.strangerGroup);
  const Outcome replaced =
      this->Replace("node/SFDOORS.DAT", "new\r\n", this->ReadIdentity("node/SFDOORS.DAT"));
  EXPECT_EQ(replaced.kind, Kind::done) << replaced;
  EXPECT_EQ(s.Read("real/SFDOORS.DAT"), "new\r\n");
}

// Each way the file under the name may no longer be the one the door read, or one it may write
// over: refused before anything is written, and every file as it was.
TYPED_TEST(FilesContract, ARewriteRefusesWhatItMayNotWriteOver) {
  const Users& users = ScratchUsers();
  const std::string victim = "ssh-ed25519 AAAA the door's user's key\n";
  struct Case {
    const char* name;
    bool needsStrangers;
    // Laid out after the read.
    std::function<void(ScratchFileSystem&)> change;
    FileFaultKind fault;
  };
  const Case cases[] = {
      {"another user's link renamed over it", true,
       [&](ScratchFileSystem& s) {
         s.MakeLink("node/swap", "../home/authorized_keys");
         s.SetOwner("node/swap", users.stranger, users.strangerGroup);
         s.Rename("node/swap", "node/SFDOORS.DAT");
       },
       FileFaultKind::untrustedLink},
      {"the door's own link to another file", false,
       [](ScratchFileSystem& s) {
         s.MakeLink("node/swap", "../home/authorized_keys");
         s.Rename("node/swap", "node/SFDOORS.DAT");
       },
       FileFaultKind::notTheFileRead},
      {"another regular file renamed over it", false,
       [](ScratchFileSystem& s) {
         s.Write("node/swap", "1\r\nMallory\r\n");
         s.Rename("node/swap", "node/SFDOORS.DAT");
       },
       FileFaultKind::notTheFileRead},
      {"it is gone", false, [](ScratchFileSystem& s) { s.Remove("node/SFDOORS.DAT"); },
       FileFaultKind::notTheFileRead},
      {"it has another name", false,
       [](ScratchFileSystem& s) { s.MakeHardLink("node/SFDOORS.DAT", "home/copy"); },
       FileFaultKind::hardLinked},
      {"a FIFO renamed over it", false,
       [](ScratchFileSystem& s) {
         s.MakeFifo("node/swap");
         s.Rename("node/swap", "node/SFDOORS.DAT");
       },
       FileFaultKind::notRegular},
      {"it was given to another user", true,
       [&](ScratchFileSystem& s) {
         s.SetOwner("node/SFDOORS.DAT", users.stranger, users.strangerGroup);
       },
       FileFaultKind::foreignOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsStrangers && !users.strangersHere) continue;
    TypeParam s;
    s.MakeDirectory("home");
    s.Write("home/authorized_keys", victim, 0600);
    // Group-writable, as a node directory shared with another user is.
    s.MakeDirectory("node", 0777);
    s.Write("node/SFDOORS.DAT", "1\r\nCaller\r\n");
    const std::filesystem::path path = s.Path("node/SFDOORS.DAT");
    const Outcome read =
        s.Run([&](Files& files) { return Of(files.ReadForRewrite(path, 1 << 20)); });
    ASSERT_EQ(read.kind, Kind::done) << read;
    c.change(s);
    const std::string before = s.Read("node/SFDOORS.DAT");
    const Outcome replaced = s.Run(
        [&](Files& files) { return Of(files.ReplaceWhole(path, "1\r\nevil\r\n", read.identity)); });
    EXPECT_EQ(replaced.kind, Kind::failed) << replaced;
    EXPECT_EQ(replaced.fault, c.fault) << replaced;
    EXPECT_FALSE(replaced.detail.empty());
    EXPECT_EQ(s.Read("home/authorized_keys"), victim);
    EXPECT_EQ(s.Read("node/SFDOORS.DAT"), before);
    for (const std::string& name : s.Names("node")) {
      EXPECT_EQ(name.find(".tallypay-"), std::string::npos) << name << " left beside";
    }
  }
}

// Where the directory takes no new file, the file itself is written over, on the descriptor that
// was checked: shorter and longer contents alike, nothing of the old left past the new end.
TYPED_TEST(FilesContract, InADirectoryThatTakesNoNewFileTheFileIsRewrittenInPlace) {
  auto& s = this->scratch;
  s.MakeDirectory("locked");
  s.Write("locked/SFDOORS.DAT", std::string(100, 'o') + "\r\n", 0666);
  s.SetMode("locked", 0555);
  const std::uint64_t inode = this->Inode("locked/SFDOORS.DAT");
  for (const std::string& replacement : {std::string("short\r\n"), std::string(300, 'n')}) {
    SCOPED_TRACE(replacement.size());
    const Outcome replaced =
        this->Replace("locked/SFDOORS.DAT", replacement, this->ReadIdentity("locked/SFDOORS.DAT"));
    EXPECT_EQ(replaced.kind, Kind::done) << replaced;
    EXPECT_EQ(s.Read("locked/SFDOORS.DAT"), replacement);
    EXPECT_EQ(this->Inode("locked/SFDOORS.DAT"), inode);
  }
  EXPECT_EQ(s.Names("locked"), std::vector<std::string>{"SFDOORS.DAT"});
  // A rewrite in place that fails half-way puts the old contents back.
  const std::string before = s.Read("locked/SFDOORS.DAT");
  s.LimitFileSize(before.size() + 10);
  const Outcome limited = this->Replace("locked/SFDOORS.DAT", std::string(500, 'x'),
                                        this->ReadIdentity("locked/SFDOORS.DAT"));
  EXPECT_EQ(limited.kind, Kind::thrown) << limited;
  EXPECT_EQ(limited.error, EFBIG) << limited;
  EXPECT_EQ(s.Read("locked/SFDOORS.DAT"), before);
  // Neither the file nor its directory writable: nothing to be done.
  s.SetMode("locked/SFDOORS.DAT", 0444);
  const Outcome refused =
      this->Replace("locked/SFDOORS.DAT", "new\r\n", this->ReadIdentity("locked/SFDOORS.DAT"));
  EXPECT_EQ(refused.kind, Kind::thrown) << refused;
  EXPECT_EQ(refused.error, EACCES) << refused;
  EXPECT_EQ(s.Read("locked/SFDOORS.DAT"), before);
}

// The host's file keeps its owner: a door run as root gives the new file to the host's user; a
// door run as another user cannot, and writes the file in place instead (where it may).
TYPED_TEST(FilesContract, ARewriteKeepsTheOwnerOfTheHostsFile) {
  SKIP_WITHOUT_STRANGERS();
  auto& s = this->scratch;
  const Users& users = ScratchUsers();
  s.Write("SFDOORS.DAT", "old\r\n", 0666);
  s.SetOwner("SFDOORS.DAT", users.stranger, users.strangerGroup);
  const std::uint64_t inode = this->Inode("SFDOORS.DAT");
  EXPECT_EQ(this->Replace("SFDOORS.DAT", "by the door\r\n", this->ReadIdentity("SFDOORS.DAT")).kind,
            Kind::done);
  EXPECT_EQ(s.Read("SFDOORS.DAT"), "by the door\r\n");
  EXPECT_EQ(this->Inode("SFDOORS.DAT"), inode) << "written in place";
  EXPECT_EQ(s.Status("SFDOORS.DAT")->owner, users.stranger);

  const Outcome asRoot =
      this->Replace("SFDOORS.DAT", "by root\r\n", this->ReadIdentity("SFDOORS.DAT"), true);
  EXPECT_EQ(asRoot.kind, Kind::done) << asRoot;
  EXPECT_EQ(s.Read("SFDOORS.DAT"), "by root\r\n");
  EXPECT_NE(this->Inode("SFDOORS.DAT"), inode) << "renamed over";
  EXPECT_EQ(s.Status("SFDOORS.DAT")->owner, users.stranger);
  EXPECT_EQ(s.Status("SFDOORS.DAT")->group, users.strangerGroup);
  EXPECT_EQ(s.Status("SFDOORS.DAT")->mode, 0666u);
}

// ---- Writing a file the door makes

TYPED_TEST(FilesContract, AFileTheDoorMakesReplacesOnlyItsOwnEarlierOne) {
  const Users& users = ScratchUsers();
  const std::string victim = "the door's user's file\n";
  const struct {
    const char* name;
    bool needsStrangers;
    std::function<void(ScratchFileSystem&)> layOut;
    std::optional<FileFaultKind> refusal;
    unsigned mode;  // of the file written
  } cases[] = {
      {"nothing", false, [](ScratchFileSystem&) {}, std::nullopt, 0644},
      {"the door's own earlier file", false,
       [](ScratchFileSystem& s) { s.Write("node/MODUSER.DAT", "earlier\r\n", 0600); }, std::nullopt,
       0600},
      {"the door's own link to another file", false,
       [](ScratchFileSystem& s) { s.MakeLink("node/MODUSER.DAT", "../home/victim"); },
       FileFaultKind::untrustedLink, 0},
      {"another user's link to another file", true,
       [&](ScratchFileSystem& s) {
         s.MakeLink("node/MODUSER.DAT", "../home/victim");
         s.SetOwner("node/MODUSER.DAT", users.stranger, users.strangerGroup);
       },
       FileFaultKind::untrustedLink, 0},
      {"another user's file", true,
       [&](ScratchFileSystem& s) {
         s.Write("node/MODUSER.DAT", "planted\r\n", 0666);
         s.SetOwner("node/MODUSER.DAT", users.stranger, users.strangerGroup);
       },
       FileFaultKind::foreignOwner, 0},
      {"a second name of the door's user's file", false,
       [](ScratchFileSystem& s) { s.MakeHardLink("home/victim", "node/MODUSER.DAT"); },
       FileFaultKind::hardLinked, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsStrangers && !users.strangersHere) continue;
    TypeParam s;
    s.MakeDirectory("home");
    s.Write("home/victim", victim, 0600);
    s.MakeDirectory("node", 0777);
    c.layOut(s);
    const std::optional<FileStatus> before = s.Status("node/MODUSER.DAT");
    const std::filesystem::path path = s.Path("node/MODUSER.DAT");
    const Outcome written =
        s.Run([&](Files& files) { return Of(files.WriteWhole(path, "\r\n90\r\n")); });
    EXPECT_EQ(s.Read("home/victim"), victim);
    if (c.refusal) {
      EXPECT_EQ(written.kind, Kind::failed) << written;
      EXPECT_EQ(written.fault, *c.refusal) << written;
      ASSERT_TRUE(s.Status("node/MODUSER.DAT"));
      EXPECT_EQ(s.Status("node/MODUSER.DAT")->inode, before->inode) << "replaced";
      EXPECT_EQ(s.Status("node/MODUSER.DAT")->type, before->type) << "replaced";
      continue;
    }
    EXPECT_EQ(written.kind, Kind::done) << written;
    EXPECT_EQ(s.Read("node/MODUSER.DAT"), "\r\n90\r\n");
    const std::optional<FileStatus> status = s.Status("node/MODUSER.DAT");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->type, FileType::regular);
    EXPECT_EQ(status->mode, c.mode);
    EXPECT_EQ(status->owner, users.door);
    EXPECT_EQ(s.Names("node"), std::vector<std::string>{"MODUSER.DAT"});
  }
}

TYPED_TEST(FilesContract, AFileTheDoorMakesInADirectoryThatTakesNoNewFile) {
  const std::string victim = "the door's user's file\n";
  const struct {
    const char* name;
    std::function<void(ScratchFileSystem&)> layOut;
    Kind kind;
    int error;  // when thrown
    FileFaultKind fault;
  } cases[] = {
      {"its own earlier file, written in place",
       [](ScratchFileSystem& s) { s.Write("node/MODUSER.DAT", "earlier\r\n", 0644); },
       Kind::done,
       0,
       {}},
      {"a link, never written through",
       [](ScratchFileSystem& s) { s.MakeLink("node/MODUSER.DAT", "../home/victim"); }, Kind::failed,
       0, FileFaultKind::untrustedLink},
      {"a directory", [](ScratchFileSystem& s) { s.MakeDirectory("node/MODUSER.DAT"); },
       Kind::failed, 0, FileFaultKind::notRegular},
      {"nothing", [](ScratchFileSystem&) {}, Kind::thrown, EACCES, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam s;
    s.MakeDirectory("home");
    s.Write("home/victim", victim, 0600);
    s.MakeDirectory("node");
    c.layOut(s);
    s.SetMode("node", 0555);
    const std::filesystem::path path = s.Path("node/MODUSER.DAT");
    const Outcome written =
        s.Run([&](Files& files) { return Of(files.WriteWhole(path, "\r\n90\r\n")); });
    EXPECT_EQ(written.kind, c.kind) << written;
    if (c.kind == Kind::thrown) {
      EXPECT_EQ(written.error, c.error) << written;
    } else if (c.kind == Kind::failed) {
      EXPECT_EQ(written.fault, c.fault) << written;
    } else {
      EXPECT_EQ(s.Read("node/MODUSER.DAT"), "\r\n90\r\n");
    }
    EXPECT_EQ(s.Read("home/victim"), victim);
  }
}

// ---- Creating

TYPED_TEST(FilesContract, ANewFileIsMadeExactlyAsAskedAndNeverOverAnother) {
  auto& s = this->scratch;
  s.MakeDirectory("keys");
  const std::filesystem::path secret = this->At("keys/merchant.sec");
  auto create = [&](const std::filesystem::path& path, std::string_view bytes) {
    return this->Run(
        [&](Files& files) { return Of(files.CreateNew(path, bytes, Privacy::ownerOnly)); });
  };
  EXPECT_EQ(create(secret, "secret\n").kind, Kind::done);
  EXPECT_EQ(s.Read("keys/merchant.sec"), "secret\n");
  EXPECT_EQ(s.Status("keys/merchant.sec")->mode, 0600u);
  const Outcome again = create(secret, "another\n");
  EXPECT_EQ(again.kind, Kind::failed);
  EXPECT_EQ(again.error, EEXIST);
  EXPECT_EQ(s.Read("keys/merchant.sec"), "secret\n");
  // Not through a link, dangling or not.
  s.MakeLink("keys/link.sec", "elsewhere.sec");
  EXPECT_EQ(create(this->At("keys/link.sec"), "secret\n").error, EEXIST);
  EXPECT_FALSE(s.Status("keys/elsewhere.sec"));
  // A write that fails takes the new file back.
  s.LimitFileSize(3);
  const Outcome limited = create(this->At("keys/new.sec"), "secret\n");
  EXPECT_EQ(limited.kind, Kind::failed);
  EXPECT_EQ(limited.error, EFBIG);
  EXPECT_FALSE(s.Status("keys/new.sec"));
  s.SetMode("keys", 0555);
  EXPECT_EQ(create(this->At("keys/other.sec"), "").error, EACCES);
}

// ---- Telling beforehand

// Whether a file could be appended to, rewritten or written whole as the door's own, told without
// changing anything, is what the append, the rewrite or the write then does (each on a layout of
// its own).
TYPED_TEST(FilesContract, WhatIsToldBeforehandIsWhatTheWriteDoes) {
  const Users& users = ScratchUsers();
  const struct Layout {
    const char* name;
    const char* file;
    const char* told;  // A: appendable, R: replaceable (read before), W: writable whole
    bool needsStrangers = false;
  } layouts[] = {
      {"a writable file", "open/file", "ARW"},
      {"a file without write bits", "open/read-only", "-RW"},
      {"a missing file in a writable directory", "open/new", "ARW"},
      {"a writable file in a directory without write bits", "shut/file", "ARW"},
      {"a file and its directory without write bits", "shut/read-only", "---"},
      {"a missing file in a directory without write bits", "shut/new", "---"},
      {"a missing file in a missing directory", "gone/new", "---"},
      {"a directory", "open/directory", "---"},
      {"a FIFO", "open/fifo", "---"},
      {"the door's own link to a writable file", "open/link", "AR-"},
      {"a file with a second name", "open/linked", "A--"},
      {"another user's link to a writable file", "open/strange-link", "A--", true},
      {"another user's writable file", "open/strange", "AR-", true},
  };
  auto layOut = [&](ScratchFileSystem& s) {
    s.MakeDirectory("open", 0777);
    s.MakeDirectory("shut");
    s.Write("open/file", "x");
    s.Write("open/read-only", "x", 0444);
    s.Write("shut/file", "x");
    s.Write("shut/read-only", "x", 0444);
    s.MakeDirectory("open/directory");
    s.MakeFifo("open/fifo");
    s.Write("open/target", "x");
    s.MakeLink("open/link", "target");
    s.Write("open/linked", "x");
    s.MakeHardLink("open/linked", "open/second");
    if (users.strangersHere) {
      s.MakeLink("open/strange-link", "target");
      s.SetOwner("open/strange-link", users.stranger, users.strangerGroup);
      s.Write("open/strange", "x", 0666);
      s.SetOwner("open/strange", users.stranger, users.strangerGroup);
    }
    s.SetMode("shut", 0555);
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    if (layout.needsStrangers && !users.strangersHere) continue;
    TypeParam s;
    layOut(s);
    const std::filesystem::path path = s.Path(layout.file);
    const std::vector<std::string> names = s.Names("open");
    const Outcome told = s.Run([&](Files& files) {
      return Done(std::string(files.CanAppend(path).Ok() ? "A" : "-") +
                  (files.CanReplace(path).Ok() ? "R" : "-") +
                  (files.CanWriteWhole(path).Ok() ? "W" : "-"));
    });
    EXPECT_EQ(told.value, layout.told);
    EXPECT_EQ(s.Names("open"), names) << "the check made something";

    auto did = [&](const FileOperation& write) {
      TypeParam fresh;
      layOut(fresh);
      const std::string before = fresh.Read(layout.file);
      const Outcome outcome = fresh.Run(write);
      if (outcome.kind != Kind::done) {
        EXPECT_EQ(fresh.Read(layout.file), before) << "a refused write changed the file";
      }
      return outcome.kind == Kind::done ? std::string(1, '+') : std::string(1, '-');
    };
    const std::string append = did([&](Files& files) {
      files.AppendRecord(path, "z", Privacy::shared, std::chrono::milliseconds(0));
      return Done();
    });
    const std::string replace = did([&](Files& files) {
      if (!files.Examine(path, Links::followed)) return Of(files.WriteWhole(path, "y"));
      const FileResult<FileContent> read = files.ReadForRewrite(path, 1 << 20);
      if (!read) return Of(read);
      return Of(files.ReplaceWhole(path, "y", read->identity));
    });
    const std::string whole = did([&](Files& files) { return Of(files.WriteWhole(path, "y")); });
    EXPECT_EQ((append == "+" ? "A" : "-") + std::string(replace == "+" ? "R" : "-") +
                  (whole == "+" ? "W" : "-"),
              layout.told);
  }
}

}  // namespace
}  // namespace tallypay::testing

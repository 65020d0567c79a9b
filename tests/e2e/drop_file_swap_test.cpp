// Another local user who shares the node's directory (group-writable, set-group-ID, as hosts
// set them up for their nodes) swaps a link to a file of the door's user in for the drop file
// the purchase is written back into, while her call is at the main menu, and completes a
// purchase. The real binary runs as the door's user and she as herself, both made here with
// useradd, so that every permission is the kernel's. The file of the door's user stays as it
// was, ERROR.LOG says why in one line, and the order line is written.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/door_fixture.h"
#include "support/host_files.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

constexpr const char* kDoorUser = "tallypay-bbs";
constexpr const char* kAttacker = "tallypay-mallory";
constexpr const char* kNodesGroup = "tallypay-nodes";
constexpr const char* kVictimKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBbs sysop@harbor\n";
constexpr const char* kAttackerKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMal mallory@shell";

struct Account {
  uid_t user;
  gid_t group;
  std::vector<gid_t> groups;
};

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// The account, made (with the nodes group among its groups) when it is not there yet. Tests
// running at once may make it at the same moment: then one of them finds it made.
std::optional<Account> EnsureAccount(const char* name) {
  if (::getgrnam(kNodesGroup) == nullptr) {
    (void)Run(std::string("groupadd -f ") + kNodesGroup + " >/dev/null 2>&1");
  }
  if (::getpwnam(name) == nullptr) {
    (void)Run(std::string("useradd -M -U -G ") + kNodesGroup + " -s /usr/sbin/nologin " + name +
              " >/dev/null 2>&1");
  }
  const passwd* entry = ::getpwnam(name);
  if (entry == nullptr) return std::nullopt;
  Account account{entry->pw_uid, entry->pw_gid, {}};
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(name, entry->pw_gid, groups.data(), &count) < 0) return std::nullopt;
  groups.resize(static_cast<std::size_t>(count));
  account.groups = groups;
  return account;
}

// Runs body as the account, in a child; true when it returned true.
bool As(const Account& account, const std::function<bool()>& body) {
  const ChildEnd end = RunInChild([&] {
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
        ::setgid(account.group) != 0 || ::setuid(account.user) != 0) {
      return 2;
    }
    return body() ? 0 : 1;
  });
  return end.exited && end.code == 0;
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written && ::chmod(path.c_str(), mode) == 0;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

struct Channel {
  const char* name;
  const char* file;            // in the node's directory, swapped for the link
  const char* accountSetting;  // TALLYPAY_ACCOUNT; empty: unset
};

void PrintTo(const Channel& channel, std::ostream* out) {
  *out << channel.name;
}

class DropFileSwap : public ::testing::TestWithParam<Channel> {};

TEST_P(DropFileSwap, LeavesTheDoorUsersFileAloneAndTheOrderStands) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the door's user and another local user are made with useradd, which takes "
                    "root; run the tests as root to see the swap attempted";
  }
  const std::optional<Account> door = EnsureAccount(kDoorUser);
  const std::optional<Account> attacker = EnsureAccount(kAttacker);
  const group* nodes = ::getgrnam(kNodesGroup);
  if (!door || !attacker || nodes == nullptr) {
    GTEST_SKIP() << "useradd could not make the users " << kDoorUser << " and " << kAttacker;
  }
  const Channel& channel = GetParam();

  // The installation: the door's directory and the victim's home the door's user's own, the
  // node's directory the door's user's and the nodes group's, 2775.
  const TempDir scratch;
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  const std::filesystem::path doorDir = scratch.Path() / "door";
  const std::filesystem::path node = scratch.Path() / "node";
  const std::filesystem::path home = scratch.Path() / "home";
  const std::filesystem::path victim = home / ".ssh" / "authorized_keys";
  std::filesystem::create_directories(doorDir);
  std::filesystem::create_directories(home / ".ssh");
  std::filesystem::create_directories(node);
  ASSERT_TRUE(WriteFile(doorDir / "door.cfg",
                        "GAP\r\n" + node.string() + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n",
                        0644));
  ASSERT_TRUE(WriteFile(doorDir / "TALLYPAY.DAT", ChargeConfigText(SampleItems()), 0644));
  ASSERT_TRUE(WriteFile(victim, kVictimKey, 0600));
  // The host (the door's user) wrote DOOR.SYS for her call.
  ASSERT_TRUE(WriteFile(node / "DOOR.SYS", SynchronetDoorSys({.userName = "MALLORY"}), 0644));
  for (const auto& path : {doorDir, doorDir / "door.cfg", doorDir / "TALLYPAY.DAT", home,
                           home / ".ssh", victim, node, node / "DOOR.SYS"}) {
    ASSERT_EQ(::lchown(path.c_str(), door->user, door->group), 0);
  }
  ASSERT_EQ(::chmod((home / ".ssh").c_str(), 0700), 0);
  ASSERT_EQ(::chown(node.c_str(), door->user, nodes->gr_gid), 0);
  ASSERT_EQ(::chmod(node.c_str(), 02775), 0);

  if (std::string_view(channel.file) == "SFDOORS.DAT") {
    // She plants SFDOORS.DAT naming her account (so that the door takes it), her key in line 20,
    // writable by the door (so that the door's start-up check passes it).
    std::vector<std::string> lines =
        SfDoorsLines({.userName = "MALLORY", .baudRate = 19200, .comPort = 1});
    lines.resize(34);
    lines[19] = kAttackerKey;
    ASSERT_TRUE(
        As(*attacker, [&] { return WriteFile(node / "SFDOORS.DAT", JoinCrLf(lines), 0666); }));
  }

  DoorProcess process(TALLYPAY_BINARY);
  process.SetWorkingDirectory(doorDir);
  process.RunAs(door->user, door->group, door->groups);
  process.SetEnv("TALLYPAY_CONSOLE", "none");
  if (*channel.accountSetting != '\0') process.SetEnv("TALLYPAY_ACCOUNT", channel.accountSetting);
  Peer& caller = process.UseStdioSocketLink();
  process.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << process.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received() << ReadFile(doorDir / "ERROR.LOG");

  // During her call: a link to the door's user's file, renamed over the drop file.
  const std::filesystem::path dropFile = node / channel.file;
  ASSERT_TRUE(As(*attacker, [&] {
    const std::filesystem::path swap = node / ".swap";
    return ::symlink(victim.c_str(), swap.c_str()) == 0 &&
           ::rename(swap.c_str(), dropFile.c_str()) == 0;
  }));

  std::vector<TypedStep> steps = LinkCardPurchase().steps;
  steps.front().keys.front() = 'c';
  ASSERT_TRUE(caller.Type(steps));
  const auto status = process.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << status->code << " " << process.Stderr();

  EXPECT_EQ(ReadFile(victim), kVictimKey);
  struct stat after {};
  ASSERT_EQ(::stat(victim.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, door->user);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(dropFile)) << "her link was replaced or followed";
  EXPECT_EQ(ReadFile(doorDir / "ORDERS.TXT").rfind("\"KESTREL-0042\",\"P\",\"2500\",", 0), 0u)
      << ReadFile(doorDir / "ORDERS.TXT");
  const std::string log = ReadFile(doorDir / "ERROR.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(std::string(channel.file) + " NOT WRITTEN"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Channels, DropFileSwap,
                         ::testing::Values(Channel{"sfdoors", "SFDOORS.DAT", ""},
                                           Channel{"moduser", "MODUSER.DAT", "moduser"},
                                           Channel{"doorsys", "DOOR.SYS", "doorsys"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallypay::testing

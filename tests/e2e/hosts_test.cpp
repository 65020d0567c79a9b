// The real binary under the drop files and links of today's Linux hosts: the socket DOOR32.SYS
// names, with the link left unset; the door32 link forms; a handle that is not open; a command of
// the sysop's as the account channel under a DOOR.SYS marked local with no SFDOORS.DAT; and an
// SFDOORS.DAT reached through a symbolic link.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/host_files.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// A Visa purchase of item C (level 100, 60 minutes) from the main menu to the end, no note.
std::vector<TypedStep> CardPurchaseOfItemC() {
  std::vector<TypedStep> steps = LinkCardPurchase().steps;
  steps.front().keys.front() = 'c';
  return steps;
}

void DoorFiles(DoorProcess& door, std::string_view type) {
  door.Dir().Write("door.cfg", std::string(type) + "\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

// The caller's side of a purchase: the ANSI probe answered, the menu, the keys, the end.
void Buy(DoorProcess& door, Peer& caller) {
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Type(CardPurchaseOfItemC()));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << status->code << " " << door.Stderr();
  EXPECT_EQ(door.Dir().Read("ORDERS.TXT").rfind("\"KESTREL-0042\",\"P\",\"2500\",", 0), 0u);
}

// Synchronet's socket mode: DOOR32.SYS comm type 2 and the descriptor, stdin and stdout
// elsewhere; no TALLYPAY_LINK and no SFDOORS.DAT.
TEST(Hosts, Door32SocketHandleWithTheLinkUnset) {
  DoorProcess door(TALLYPAY_BINARY);
  DoorFiles(door, "DOOR32");
  door.Dir().Write("DOOR32.SYS", Door32Sys({.commType = 2, .handle = 5}));
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseFdSocketLink(5);
  door.SetEnv("TALLYPAY_LINK", "");
  door.Start({"door.cfg"});
  Buy(door, caller);
  EXPECT_FALSE(door.Dir().Has("SFDOORS.DAT"));
  EXPECT_FALSE(door.Dir().Has("ERROR.LOG")) << door.Dir().Read("ERROR.LOG");
}

// WWIV hands a socket door its raw telnet socket with comm type 0: door32,telnet takes the
// handle whatever line 1 says, and speaks telnet on it.
TEST(Hosts, Door32TelnetFormTakesTheHandleOfCommTypeZero) {
  DoorProcess door(TALLYPAY_BINARY);
  DoorFiles(door, "DOOR32");
  door.Dir().Write(
      "door32.sys",
      Door32Sys({.commType = 0, .handle = 6, .software = "WWIV 5.9.0", .timeLeft = 2700}));
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseFdSocketLink(6);
  door.SetEnv("TALLYPAY_LINK", "door32,telnet");
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.Send("\xff\xfd\x01\xff\xfd\x03"));
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // The telnet negotiation came from the door, and 2700 seconds are 45 minutes.
  EXPECT_NE(caller.Received().find("\xff\xfb\x01"), std::string::npos);
  ASSERT_TRUE(caller.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(1)) << door.Stderr();
}

TEST(Hosts, AHandleThatIsNotOpenOrNoDescriptorIsAStartUpFailureNamingIt) {
  const struct {
    const char* name;
    long handle;
    const char* link;
    const char* message;
  } cases[] = {
      {"not open", 57, "", "handle 57 of DOOR32.SYS is not open!"},
      {"negative", -7, "", "handle -7 of DOOR32.SYS is no descriptor!"},
      {"huge", 99999999999, "", "handle 99999999999 of DOOR32.SYS is no descriptor!"},
      {"door32 with no handle", -1, "door32", "handle -1 of DOOR32.SYS is no descriptor!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorProcess door(TALLYPAY_BINARY);
    DoorFiles(door, "DOOR32");
    door.Dir().Write("DOOR32.SYS", Door32Sys({.commType = 2, .handle = c.handle}));
    door.SetEnv("TALLYPAY_CONSOLE", "none");
    door.SetEnv("TALLYPAY_LINK", c.link);
    door.Start({"door.cfg"});
    const auto status = door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(0));
    EXPECT_NE(door.Stderr().find(c.message), std::string::npos) << door.Stderr();
    EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
  }
}

// A handle that is open yet no connection: a file would be read as the caller's keys, a socket
// nobody speaks on would be a caller who never types, the standard output the door's own log.
TEST(Hosts, AHandleThatIsOpenButNoConnectionIsAStartUpFailureNamingWhatItIs) {
  constexpr int kHandle = 5;
  const struct {
    const char* name;
    std::string line2;                              // DOOR32.SYS's line 2
    std::function<int(const TempDir&)> descriptor;  // given to the door as kHandle, or -1
    std::string message;
  } cases[] = {
      {"a regular file", "5",
       [](const TempDir& dir) { return ::open((dir.Path() / "door.cfg").c_str(), O_RDWR); },
       "handle 5 of DOOR32.SYS is a regular file, not a caller's connection!"},
      {"a pipe open both ways", "5",
       [](const TempDir& dir) {
         const auto fifo = dir.Path() / "fifo";
         return ::mkfifo(fifo.c_str(), 0600) == 0 ? ::open(fifo.c_str(), O_RDWR) : -1;
       },
       "handle 5 of DOOR32.SYS is a pipe, not a caller's connection!"},
      {"a listening socket", "5",
       [](const TempDir&) {
         const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in address{};
         address.sin_family = AF_INET;
         address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         const bool listening =
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd, 1) == 0;
         return listening ? fd : -1;
       },
       "handle 5 of DOOR32.SYS is a listening socket, not a caller's connection!"},
      {"a UDP socket", "5", [](const TempDir&) { return ::socket(AF_INET, SOCK_DGRAM, 0); },
       "handle 5 of DOOR32.SYS is a datagram socket, not a caller's connection!"},
      {"a TCP socket connected to nobody", "5",
       [](const TempDir&) { return ::socket(AF_INET, SOCK_STREAM, 0); },
       "handle 5 of DOOR32.SYS is a socket connected to nobody, not a caller's connection!"},
      {"0 on the null device", "0", nullptr,
       "handle 0 of DOOR32.SYS is the device /dev/null, no terminal, not a caller's connection!"},
      {"1, the door's standard output", "1", nullptr,
       "handle 1 of DOOR32.SYS is the door's standard output, not a caller's connection!"},
      {"an empty line", "", nullptr, "line 2 of DOOR32.SYS is empty and names no handle!"},
      {"2^64 + 3, not descriptor 3", "18446744073709551619", nullptr,
       "ERROR reading from file: {dir}/DOOR32.SYS!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorProcess door(TALLYPAY_BINARY);
    DoorFiles(door, "DOOR32");
    std::string door32 = Door32Sys({.commType = 2, .handle = -1});
    door32.replace(door32.find("\n-1\n"), 4, "\n" + c.line2 + "\n");
    door.Dir().Write("DOOR32.SYS", door32);
    door.SetEnv("TALLYPAY_CONSOLE", "none");
    door.NullInputBothWays();
    if (c.descriptor) {
      const int fd = c.descriptor(door.Dir());
      ASSERT_GE(fd, 0) << std::strerror(errno);
      door.InheritAs(fd, kHandle);
    }
    door.Start({"door.cfg"});
    const auto status = door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(0));
    std::string message = c.message;
    if (const auto at = message.find("{dir}"); at != std::string::npos) {
      message.replace(at, 5, door.Dir().Path().string());
    }
    EXPECT_NE(door.Stderr().find(message), std::string::npos) << door.Stderr();
    EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
  }
}

// ENiGMA's stdio door: DOOR.SYS with COM0: on a pseudo-terminal, no SFDOORS.DAT; the upgrade
// goes to a program of the sysop's, which sees the purchase in its environment and nothing else.
TEST(Hosts, ACommandUpgradesTheAccountWhereTheHostWritesNoSfDoors) {
  TempDir marks;
  DoorProcess door(TALLYPAY_BINARY);
  DoorFiles(door, "GAP");
  door.Dir().Write("DOOR.SYS", SynchronetDoorSys({.comLine = "COM0:", .lineEnd = "\r\n"}));
  const auto command =
      door.Dir().Write("upgrade",
                       "#!/bin/sh\n{ echo \"args=$#\"; echo \"stdin=$(readlink /proc/self/fd/0)\";"
                       " env | grep '^TALLYPAY_' | sort; } > \"$MARKS/command.out\"\n");
  ASSERT_EQ(::chmod(command.c_str(), 0755), 0);
  door.SetEnv("MARKS", marks.Path().string());
  door.SetEnv("TALLYPAY_ACCOUNT", "command:" + command.string());
  Peer& caller = door.UseHostPty();
  door.Start({"door.cfg"});
  Buy(door, caller);
  EXPECT_FALSE(door.Dir().Has("SFDOORS.DAT"));
  EXPECT_FALSE(door.Dir().Has("ERROR.LOG")) << door.Dir().Read("ERROR.LOG");
  ASSERT_TRUE(marks.Has("command.out"));
  const std::string out = marks.Read("command.out");
  for (const std::string line :
       {"args=0", "stdin=/dev/null", "TALLYPAY_DESCRIPTION=Gold Membership, One Year",
        "TALLYPAY_ITEM=C", "TALLYPAY_LEVEL=100", "TALLYPAY_MINUTES=60", "TALLYPAY_NODE=1",
        "TALLYPAY_PRICE=25.00", "TALLYPAY_USER_NAME=JOHN Q DOE", "TALLYPAY_USER_NUMBER=4077"}) {
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
  }
  // Nothing the caller typed: no card number, name on the card or street.
  EXPECT_EQ(out.find("4111"), std::string::npos) << out;
  EXPECT_EQ(out.find("Main Street"), std::string::npos) << out;
}

// A host that keeps its node's SFDOORS.DAT elsewhere and links it into the drop-file directory:
// the host's own file is upgraded and the link stays.
TEST(Hosts, ASymlinkedSfDoorsIsUpgradedWhereItPoints) {
  TempDir host;
  DoorProcess door(TALLYPAY_BINARY);
  DoorFiles(door, "SF");
  const auto real =
      host.Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines({.baudRate = 38400, .comPort = 1})));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink(real, door.Dir().Path() / "SFDOORS.DAT");
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseStdioSocketLink();
  door.Start({"door.cfg"});
  Buy(door, caller);
  EXPECT_TRUE(std::filesystem::is_symlink(door.Dir().Path() / "SFDOORS.DAT"));
  const std::vector<std::string> lines = SplitHostLines(host.Read("SFDOORS.DAT"));
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines[10], "100");
  EXPECT_EQ(lines[15], "60  ");
  struct stat after {};
  ASSERT_EQ(::stat(real.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(host.Names().size(), 1u);
}

}  // namespace
}  // namespace tallypay::testing

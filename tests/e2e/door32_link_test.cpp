// The caller's link DOOR32.SYS names: its handle is a descriptor the host handed over, used when
// TALLYPAY_LINK is unset or says door32; a handle that cannot be the caller's is a start-up
// failure naming it. Opened in this process, on descriptors of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "platform/posix/posix_links.h"

namespace tallypay {
namespace {

// A connected socket pair, closed at the end.
class SocketPair {
 public:
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_.data()) != 0) ends_ = {-1, -1};
  }
  ~SocketPair() {
    for (const int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  [[nodiscard]] int Door() const { return ends_[0]; }
  [[nodiscard]] int Caller() const { return ends_[1]; }

 private:
  std::array<int, 2> ends_{};
};

LinkRequest Door32Request(std::optional<std::int64_t> handle, bool standardStreams = false) {
  LinkRequest request;
  request.door32 = true;
  request.door32Handle = handle;
  request.standardStreams = standardStreams;
  return request;
}

// A descriptor number that is surely not open in this process.
int UnusedDescriptor() {
  int fd = 900;
  while (::fcntl(fd, F_GETFD) >= 0) ++fd;
  return fd;
}

TEST(Door32Link, AHandleThatCannotBeTheCallersIsAFailureNamingIt) {
  const int unused = UnusedDescriptor();
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    LinkRequest request;
    std::string message;
  };
  LinkRequest notDoor32;
  notDoor32.comPort = 1;
  const Case cases[] = {
      {"no handle line", std::nullopt, Door32Request(std::nullopt),
       "ERROR: DOOR32.SYS names no handle for the caller's link!"},
      {"a negative handle", std::nullopt, Door32Request(-5),
       "ERROR: The caller's link DOOR32.SYS handle -5 is no descriptor!"},
      {"a handle too large for a descriptor", std::nullopt, Door32Request(99999999999),
       "ERROR: The caller's link DOOR32.SYS handle 99999999999 is no descriptor!"},
      {"a handle that is not open", std::nullopt, Door32Request(unused),
       "ERROR: The caller's link DOOR32.SYS handle " + std::to_string(unused) + " is not open!"},
      {"door32 forced on a local call's -1", "door32", Door32Request(-1, true),
       "ERROR: The caller's link DOOR32.SYS handle -1 is no descriptor!"},
      {"door32 without a DOOR32.SYS", "door32,telnet", notDoor32,
       "ERROR: The caller's link door32 needs the DOOR32 drop-file type!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opener = MakeLinkOpener(c.setting, -1);
    const Result<std::unique_ptr<Link>> opened = opener->Open(c.request);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.Error(), c.message);
  }
}

// What the door sends on the link it opened, as the caller receives it.
std::string SentThrough(Link& link, int caller, std::string_view bytes) {
  const std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
  EXPECT_EQ(link.Write(out).count, bytes.size());
  std::string received(64, '\0');
  const ssize_t n = ::read(caller, received.data(), received.size());
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return received;
}

TEST(Door32Link, TheHandleIsTheCallersDescriptor) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    bool standardStreams;  // what line 1 says: 0 local, else a remote call
    std::string expected;  // for "A\xff" sent
  };
  const Case cases[] = {
      {"unset, a telnet comm type", std::nullopt, false, "A\xff"},
      // "whatever line 1 says": WWIV's socket mode writes comm type 0 with the socket.
      {"door32 on a local comm type", "door32", true, "A\xff"},
      {"door32,telnet doubles 255", "door32,telnet", true, "A\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    ASSERT_GE(pair.Door(), 0);
    const auto opener = MakeLinkOpener(c.setting, -1);
    Result<std::unique_ptr<Link>> opened =
        opener->Open(Door32Request(pair.Door(), c.standardStreams));
    ASSERT_TRUE(opened) << opened.Error();
    const std::string received = SentThrough(**opened, pair.Caller(), "A\xff");
    // A telnet link opens with its own negotiation; the door's bytes come last.
    EXPECT_TRUE(received.ends_with(c.expected)) << received;
    (*opened)->Close();
    // The host's descriptor stays open for the host.
    EXPECT_GE(::fcntl(pair.Door(), F_GETFD), 0);
  }
}

}  // namespace
}  // namespace tallypay

// The whole output path of a remote call: DoorShowFile of a large ANSI screen file, through the
// local interpreter and the serial driver, to the door's fd:N link on a socket whose far end
// drains as fast as it can; beside it the same caller bytes written straight to the socket. And
// the number of write calls per screen line, on that link and on the counting fake link.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "ansi_corpus.h"
#include "bench_report.h"
#include "doorkit/door.h"
#include "platform/posix/headless_console.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_links.h"
#include "platform/posix/posix_waiter.h"
#include "support/door_fixture.h"
#include "support/temp_dir.h"

namespace tallypay::bench {

namespace {

using testing::DoorFixture;
using testing::SfDoorsFields;
using testing::TempDir;

constexpr std::size_t kScreenFileBytes = 1 << 20;
constexpr std::size_t kChunk = 4096;
constexpr const char* kScreenFile = "BIG.ANS";

const std::string& ScreenFile() {
  static const std::string file = AnsiArtText(kScreenFileBytes);
  return file;
}

std::size_t ScreenLines() {
  static const std::size_t lines = AnsiArtLines(kScreenFileBytes).size();
  return lines;
}

// The far end of a socket pair, read as fast as the kernel hands bytes over until it closes.
class Drain {
 public:
  Drain() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    doorEnd_ = pair[0];
    farEnd_ = pair[1];
    ::fcntl(doorEnd_, F_SETFL, ::fcntl(doorEnd_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] {
      std::array<char, 1 << 16> buffer{};
      for (;;) {
        const ssize_t n = ::read(farEnd_, buffer.data(), buffer.size());
        if (n > 0) {
          received_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
        } else if (n == 0 || errno != EINTR) {
          return;
        }
      }
    });
  }
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() {
    CloseDoorEnd();
    thread_.join();
    ::close(farEnd_);
  }
  // The non-blocking end the door writes to.
  [[nodiscard]] int DoorEnd() const { return doorEnd_; }
  void CloseDoorEnd() {
    if (doorEnd_ >= 0) ::close(doorEnd_);
    doorEnd_ = -1;
  }
  // Spins until the far end has read this many bytes in all.
  void WaitReceived(std::uint64_t total) const {
    while (received_.load(std::memory_order_acquire) < total) {
    }
  }

 private:
  int doorEnd_ = -1;
  int farEnd_ = -1;
  std::atomic<std::uint64_t> received_{0};
  std::thread thread_;
};

// The door's own link for an inherited descriptor (fd:N), with its write calls counted: each is
// one write system call.
class CountingLink final : public Link {
 public:
  explicit CountingLink(std::unique_ptr<Link> link) : link_(std::move(link)) {}
  LinkIo Read(std::span<std::uint8_t> into) override { return link_->Read(into); }
  LinkIo Write(std::span<const std::uint8_t> bytes) override {
    ++writes;
    const LinkIo wrote = link_->Write(bytes);
    written += wrote.count;
    return wrote;
  }
  bool Carrier() override { return link_->Carrier(); }
  bool CarrierNeedsPolling() const override { return link_->CarrierNeedsPolling(); }
  bool ClearToSend() override { return link_->ClearToSend(); }
  void SetRate(long rate) override { link_->SetRate(rate); }
  void SetLineFormat(int data, int parity, int stop) override {
    link_->SetLineFormat(data, parity, stop);
  }
  int PollFd() const override { return link_->PollFd(); }
  void Close() override { link_->Close(); }

  std::uint64_t writes = 0;
  std::uint64_t written = 0;

 private:
  std::unique_ptr<Link> link_;
};

// Opens TALLYPAY_LINK=fd:N on the socket as the real program does, and keeps an eye on it.
class CountingLinkOpener final : public LinkOpener {
 public:
  explicit CountingLinkOpener(int fd)
      : opener_(MakeLinkOpener("fd:" + std::to_string(fd), nullptr)) {}
  Result<std::unique_ptr<Link>> Open(const LinkRequest& request) override {
    auto opened = opener_->Open(request);
    if (!opened) return opened;
    auto link = std::make_unique<CountingLink>(std::move(*opened));
    this->opened = link.get();
    return link;
  }
  CountingLink* opened = nullptr;

 private:
  std::unique_ptr<LinkOpener> opener_;
};

void RemoteCallFiles(DoorFixture& fixture) {
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.dir.Write(kScreenFile, ScreenFile());
}

// What the caller receives for one showing of the screen file.
const std::string& CallerBytes() {
  static const std::string bytes = [] {
    DoorFixture fixture;
    RemoteCallFiles(fixture);
    std::string sent;
    (void)fixture.RunKit([&](Door& door) {
      door.Serial().Flush();
      fixture.link.output.clear();
      door.DoorShowFile(kScreenFile, false);
      door.Serial().Flush();
      sent = fixture.link.output;
    });
    return sent;
  }();
  return bytes;
}

// charset: TALLYPAY_CHARSET ("" for code page 437 as it stands, "utf8" translated).
void ShowFileSocket(benchmark::State& state, const char* charset) {
  // The screen file on disk, read as the door reads it.
  TempDir dir;
  PosixFiles files;
  DoorFixture fixture(files, dir);
  RemoteCallFiles(fixture);
  Drain drain;
  PosixClock clock;
  PosixWaiter waiter;
  HeadlessConsole console(-1);
  CountingLinkOpener opener(drain.DoorEnd());
  Platform platform{clock, console,          waiter,         fixture.shell,     opener,
                    files, fixture.commands, fixture.random, fixture.dir.Path()};
  Door door(platform, KitSettings{.charset = charset, .emulation = {}, .environment = {}},
            {"door.cfg"});
  door.DoorInit();
  door.Serial().Flush();
  CountingLink& link = *opener.opened;
  const std::uint64_t writesBefore = link.writes;
  for (auto _ : state) {
    door.DoorShowFile(kScreenFile, false);
    door.Serial().Flush();
    drain.WaitReceived(link.written);
  }
  const auto shows = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenFile().size()));
  state.counters["caller_bytes_per_second"] = benchmark::Counter(
      shows * static_cast<double>(CallerBytes().size()), benchmark::Counter::kIsRate);
  state.counters["writes_per_line"] = static_cast<double>(link.writes - writesBefore) /
                                      (shows * static_cast<double>(ScreenLines()));
}

void BM_ShowFileSocket(benchmark::State& state) {
  ShowFileSocket(state, "");
}
BENCHMARK(BM_ShowFileSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for a UTF-8 caller: every glyph translated on its way to the socket.
void BM_ShowFileSocketUtf8(benchmark::State& state) {
  ShowFileSocket(state, "utf8");
}
BENCHMARK(BM_ShowFileSocketUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The link's own ceiling: the caller bytes of one showing, written in chunks of the driver's
// size straight to the socket, waiting for room as the driver does.
void BM_SocketCeiling(benchmark::State& state) {
  const std::string& bytes = CallerBytes();
  Drain drain;
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const std::size_t size = std::min(kChunk, bytes.size() - sent);
      const ssize_t n = ::write(drain.DoorEnd(), bytes.data() + sent, size);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        pollfd room{drain.DoorEnd(), POLLOUT, 0};
        (void)::poll(&room, 1, 55);
      }
    }
    total += bytes.size();
    drain.WaitReceived(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenFile().size()));
  state.counters["caller_bytes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SocketCeiling)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same showing on the counting fake link: write calls per screen line, beside the fewest a
// link taking chunks of the driver's size could do with.
void BM_ShowFileCountingLink(benchmark::State& state) {
  DoorFixture fixture;
  RemoteCallFiles(fixture);
  std::size_t writes = 0;
  (void)fixture.RunKit([&](Door& door) {
    door.Serial().Flush();
    const std::size_t before = fixture.link.writes;
    for (auto _ : state) {
      fixture.link.output.clear();
      door.DoorShowFile(kScreenFile, false);
      door.Serial().Flush();
    }
    writes = fixture.link.writes - before;
  });
  const auto shows = static_cast<double>(state.iterations());
  const auto lines = static_cast<double>(ScreenLines());
  const auto fewest = static_cast<double>(CallerBytes().size()) / static_cast<double>(kChunk);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenFile().size()));
  state.counters["writes_per_line"] = static_cast<double>(writes) / (shows * lines);
  state.counters["fewest_writes_per_line"] = fewest / lines;
  state.counters["lines"] = lines;
}
BENCHMARK(BM_ShowFileCountingLink)->Unit(benchmark::kMillisecond);

const bool registered = [] {
  Figure throughput;
  throughput.name = "DoorShowFile to a draining socket, screen-file bytes/s";
  throughput.benchmark = "BM_ShowFileSocket/real_time";
  throughput.counter = "bytes_per_second";
  throughput.referenceName = "the same caller bytes written straight to the socket";
  throughput.reference = "BM_SocketCeiling/real_time";
  throughput.unit = "MB/s";
  throughput.scale = 1e-6;
  throughput.atLeast = 50;
  AddFigure(throughput);

  Figure utf8 = throughput;
  utf8.name = "DoorShowFile to a draining socket, UTF-8 caller, screen-file bytes/s";
  utf8.benchmark = "BM_ShowFileSocketUtf8/real_time";
  utf8.referenceName = "the same for a code page 437 caller";
  utf8.reference = "BM_ShowFileSocket/real_time";
  // Box drawing and blocks take three bytes each in UTF-8: the socket carries about 1.7 times
  // the bytes.
  utf8.atLeast = 30;
  utf8.ratioAtLeast = 0.4;
  AddFigure(utf8);

  Figure writes;
  writes.name = "write calls per screen line, counting fake link";
  writes.benchmark = "BM_ShowFileCountingLink";
  writes.counter = "writes_per_line";
  writes.referenceName = "fewest possible in 4096-byte chunks";
  writes.reference = "BM_ShowFileCountingLink";
  writes.referenceCounter = "fewest_writes_per_line";
  writes.unit = "writes/line";
  writes.atMost = 1;
  AddFigure(writes);

  writes.name = "write calls per screen line, socket link";
  writes.benchmark = "BM_ShowFileSocket/real_time";
  AddFigure(writes);
  return true;
}();

}  // namespace

}  // namespace tallypay::bench

#include "support/fakes.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tallypay::testing {

namespace {
constexpr std::uint64_t kSimulatedDay = 24ULL * 3600 * 1000;

// Forwards to a link the test keeps, so the door can own "its" link.
class LinkProxy final : public Link {
 public:
  explicit LinkProxy(FakeLink& link) : link_(link) {}
  LinkIo Read(std::span<std::uint8_t> into) override { return link_.Read(into); }
  LinkIo Write(std::span<const std::uint8_t> bytes) override { return link_.Write(bytes); }
  bool Carrier() override { return link_.Carrier(); }
  bool CarrierNeedsPolling() const override { return link_.CarrierNeedsPolling(); }
  bool ClearToSend() override { return link_.ClearToSend(); }
  void SetRate(long rate) override { link_.SetRate(rate); }
  void SetLineFormat(int d, int p, int s) override { link_.SetLineFormat(d, p, s); }
  int PollFd() const override { return link_.PollFd(); }
  void Close() override { link_.Close(); }

 private:
  FakeLink& link_;
};
}  // namespace

LocalTime FakeClock::Now() {
  using namespace std::chrono;
  const long total = start_.SecondsSinceMidnight() + static_cast<long>(milliseconds_ / 1000);
  const long days = total / 86400;
  const long seconds = total % 86400;
  const year_month_day date{sys_days{year{start_.year} / start_.month / start_.day} +
                            std::chrono::days{days}};
  return LocalTime{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(seconds / 3600),
                   static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60),
                   start_.utcOffsetSeconds};
}

LinkIo FakeLink::Read(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), incoming.size());
  std::copy_n(incoming.begin(), n, into.begin());
  incoming.erase(0, n);
  return LinkIo{n, false};
}

LinkIo FakeLink::Write(std::span<const std::uint8_t> bytes) {
  if (!carrier) return LinkIo{0, true};
  if (!drains) return LinkIo{0, false};
  ++writes;
  const std::string chunk(bytes.begin(), bytes.end());
  output += chunk;
  if (answerRip && chunk.find("\x1b[!") != std::string::npos) incoming += "RIPSCRIP015400";
  if (answerAnsi && chunk.find("\x1b[6n") != std::string::npos) incoming += "\x1b[12;40R";
  if (answer) incoming += answer(chunk);
  return LinkIo{bytes.size(), false};
}

std::uint8_t FakeConsole::ReadKey() {
  if (keys.empty()) throw std::logic_error("ReadKey with no key waiting");
  const auto key = static_cast<std::uint8_t>(keys.front());
  keys.erase(0, 1);
  return key;
}

void FakeConsole::Present(const CellBuffer& cells, int column, int row, bool visible) {
  presented = cells;
  cursorColumn = column;
  cursorRow = row;
  cursorVisible = visible;
  ++presentCount;
}

void FakeWaiter::Release(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::caller:
      link_.incoming += event.bytes;
      break;
    case ScriptEvent::Kind::sysop:
      console_.keys += event.bytes;
      break;
    case ScriptEvent::Kind::hangUp:
      link_.carrier = false;
      break;
    case ScriptEvent::Kind::carrierBack:
      link_.carrier = true;
      break;
    case ScriptEvent::Kind::signal:
      terminationRequested = true;
      break;
  }
}

void FakeWaiter::Wait(const WaitSet& set, int timeoutMilliseconds) {
  ++waits;
  if (onWait) onWait(waits);
  // Bytes already received, or a stream that has hung up, make poll return at once, as long as
  // the door waits on the link.
  const bool hungUp = !link_.carrier && !link_.carrierNeedsPolling;
  if (set.linkFd >= 0 && (hungUp || !link_.incoming.empty())) {
    if (++wakesAtOnce_ > 1000)
      throw std::runtime_error("the door waits on a ready link again and again");
    return;
  }
  wakesAtOnce_ = 0;
  const std::uint64_t now = clock_.Milliseconds();
  if (!script.empty()) {
    const ScriptEvent& event = script.front();
    const std::uint64_t due = lastRelease_ + event.delayMilliseconds;
    if (due <= now + static_cast<std::uint64_t>(timeoutMilliseconds)) {
      if (due > now) clock_.Advance(due - now);
      Release(event);
      lastRelease_ = clock_.Milliseconds();
      script.pop_front();
      return;
    }
  } else if (!scriptEnded) {
    scriptEnded = true;
    screenAtEnd = console_.presented;
    callerBytesAtEnd = link_.output.size();
  }
  clock_.Advance(static_cast<std::uint64_t>(std::max(timeoutMilliseconds, 1)));
  if (clock_.Milliseconds() > kSimulatedDay) {
    throw std::runtime_error("the door waited for more than a simulated day");
  }
}

Result<std::unique_ptr<Link>> FakeLinkOpener::Open(const LinkRequest& request) {
  openedPort = request.comPort;
  openedStandardStreams = request.standardStreams;
  lastRequest = request;
  ++opens;
  if (!failure.empty()) return Failure{failure};
  return std::make_unique<LinkProxy>(link_);
}

}  // namespace tallypay::testing

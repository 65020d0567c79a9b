// Receive ring, flow control and carrier on top of any link.
#include "doorkit/serial_driver.h"

#include <algorithm>
#include <array>

namespace tallypay {

namespace {
constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr int kTickMilliseconds = 55;
// Three idle periods of just over a minute, as a key wait allows.
constexpr std::uint64_t kLongestXoffHoldMilliseconds = 3 * 61 * 1000;
}  // namespace

void SerialDriver::SerialOpen(std::unique_ptr<Link> link) {
  if (link_ || !link) return;
  link_ = std::move(link);
  ring_.Clear();
  outputPaused_ = false;
  linkClosed_ = false;
}

void SerialDriver::SerialSetParams(long rate, int dataBits, int parity, int stopBits) {
  if (!link_) return;
  SerialSetRate(rate);
  SerialSetLine(dataBits, parity, stopBits);
}

void SerialDriver::SerialSetRate(long rate) {
  if (!link_ || rate <= 0) return;
  link_->SetRate(rate);
}

void SerialDriver::SerialSetLine(int dataBits, int parity, int stopBits) {
  if (!link_) return;
  if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2 || stopBits < 1 || stopBits > 2) {
    return;
  }
  link_->SetLineFormat(dataBits, parity, stopBits);
}

void SerialDriver::SerialSendByte(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  SerialSendText(std::string_view(&c, 1));
}

void SerialDriver::SerialSendText(std::string_view text) {
  if (!link_) return;
  if (charset_ == CallerCharset::utf8) {
    utf8Output_.Translate(text, pending_);
  } else {
    pending_.append(text);
  }
  if (pending_.size() >= kGatherLimit) Flush();
}

void SerialDriver::SetCharset(CallerCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  utf8Output_ = Utf8Output{};
  utf8Input_.Clear();
}

void SerialDriver::Pump() {
  if (!link_ || linkClosed_) return;
  std::array<std::uint8_t, ReceiveRing::kSize> buffer{};
  // A received byte gives at most one byte in the ring (XON, XOFF and the bytes of a UTF-8
  // character but its last give none), so reading no more than the room never overfills it.
  while (ring_.Room() > 0) {
    const LinkIo got = link_->Read(std::span(buffer.data(), ring_.Room()));
    if (got.closed) linkClosed_ = true;
    for (std::size_t i = 0; i < got.count; ++i) {
      const std::uint8_t b = buffer[i];
      if (b == kXoff) {
        outputPaused_ = true;
      } else if (b == kXon) {
        outputPaused_ = false;
      } else {
        outputPaused_ = false;  // any keystroke also resumes output
        if (charset_ == CallerCharset::cp437) {
          ring_.Put(b);
        } else if (const std::optional<std::uint8_t> character = utf8Input_.Receive(b)) {
          ring_.Put(*character);
        }
      }
    }
    if (got.count == 0 || got.closed) break;
  }
}

void SerialDriver::DiscardReceived() {
  Pump();
  ring_.Clear();
  utf8Input_.Clear();
}

bool SerialDriver::SerialCharReady() {
  Pump();
  return !ring_.Empty();
}

std::uint16_t SerialDriver::SerialReadByte() {
  if (ring_.Empty()) Pump();
  return ring_.Take();
}

bool SerialDriver::SerialCarrier() {
  if (!link_) return false;
  if (!linkClosed_) Pump();
  return !linkClosed_ && !waiter_.TerminationRequested() && link_->Carrier();
}

void SerialDriver::Flush() {
  if (!link_) {
    Discard();
    return;
  }
  std::size_t sent = 0;
  std::uint64_t budgetStart = clock_.Ticks();
  std::uint64_t pausedSince = clock_.Milliseconds();
  while (sent < pending_.size()) {
    if (!SerialCarrier()) break;  // nobody to send to: the rest is dropped
    if (outputPaused_) {
      // Held by XOFF until XON, any other byte, or loss of carrier. A caller who never sends
      // XON must not hold the node for ever: after the door's inactivity limit output resumes.
      if (clock_.Milliseconds() - pausedSince >= kLongestXoffHoldMilliseconds) {
        outputPaused_ = false;
        continue;
      }
      WaitWhileHeld(WaitSet{-1, PollFd(), false}, 1000);
      budgetStart = clock_.Ticks();
      continue;
    }
    pausedSince = clock_.Milliseconds();
    const bool budgetUsed = clock_.Ticks() - budgetStart >= kSendBudgetTicks;
    if (!link_->ClearToSend()) {
      if (budgetUsed) {
        ++sent;  // this byte could not be sent in time and is lost
        budgetStart = clock_.Ticks();
      } else {
        WaitWhileHeld(WaitSet{-1, PollFd(), false}, kTickMilliseconds);
      }
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(sent);
    const LinkIo wrote =
        link_->Write(std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()));
    if (wrote.closed) {
      linkClosed_ = true;
      break;
    }
    if (wrote.count > 0) {
      sent += wrote.count;
      budgetStart = clock_.Ticks();
    } else if (budgetUsed) {
      ++sent;
      budgetStart = clock_.Ticks();
    } else {
      WaitWhileHeld(WaitSet{-1, PollFd(), true}, kTickMilliseconds);
    }
  }
  Discard();
}

void SerialDriver::WaitWhileHeld(const WaitSet& set, int milliseconds) {
  if (heldOutputWait_) {
    heldOutputWait_(set, milliseconds);
  } else {
    waiter_.Wait(set, milliseconds);
  }
}

void SerialDriver::SerialClose() {
  if (!link_) return;
  Flush();
  link_->Close();
  link_.reset();
}

}  // namespace tallypay

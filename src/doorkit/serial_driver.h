// The caller's port: the receive ring fed from the link with XON/XOFF taken out, sending with CTS
// and XON/XOFF flow control and a per-byte time budget, and the carrier. Output is gathered and
// handed to the link in as few writes as flow control allows. For a caller whose terminal
// decodes UTF-8 the port translates: the door's code page 437 on the way out, the caller's UTF-8
// on the way in (the ring holds code page 437). The port is where every byte between the door and
// the caller passes, above the link: a telnet link has taken its commands out of what arrives
// before it is decoded, so a character split by a command comes out whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_charset.h"
#include "doorkit/receive_ring.h"
#include "platform/clock.h"
#include "platform/link.h"
#include "platform/waiter.h"
#include "text/wiping.h"

namespace tallypay {

// 2160 ticks (about 119 seconds) for one byte to get past CTS and into the link.
inline constexpr std::uint64_t kSendBudgetTicks = 2160;

// How the port waits while flow control holds its output (the caller's XOFF, CTS down, a full
// link): given the link to wait on and the longest wait.
using HeldOutputWait = std::function<void(const WaitSet& set, int milliseconds)>;

class SerialDriver {
 public:
  SerialDriver(Clock& clock, Waiter& waiter) : clock_(clock), waiter_(waiter) {}

  // The door's own wait step, which keeps the sysop's screen, status line and keys alive while
  // output is held; without one the port waits on the link alone.
  void SetHeldOutputWait(HeldOutputWait wait) { heldOutputWait_ = std::move(wait); }
  // The door is leaving while output is held: what was gathered and not handed over yet is
  // dropped, and the hold with it, so that the last words go out without a wait.
  void AbandonOutput() {
    Discard();
    outputPaused_ = false;
  }

  // Takes the opened link for the port; a second open is ignored.
  void SerialOpen(std::unique_ptr<Link> link);
  [[nodiscard]] bool PortOpen() const { return link_ != nullptr; }
  void SerialSetParams(long rate, int dataBits, int parity, int stopBits);
  void SerialSetRate(long rate);
  void SerialSetLine(int dataBits, int parity, int stopBits);
  // The FIFO of a PC UART has no counterpart on a link.
  void SerialSetFifo(int) {}
  void SerialSendByte(std::uint8_t byte);
  void SerialSendText(std::string_view text);
  [[nodiscard]] bool SerialCharReady();
  [[nodiscard]] std::uint16_t SerialReadByte();
  [[nodiscard]] bool SerialCarrier();
  void SerialClose();
  // No DOS multitasker here: waiting is a poll, which already gives the processor back.
  [[nodiscard]] int DetectMultitasker() const { return 0; }
  void ReleaseTimeSlice() {}

  // Hands gathered output to the link, waiting on flow control as needed.
  void Flush();
  // Moves what the link has received into the ring (never more than it holds).
  void Pump();
  // Drops what has been received and not read yet: the ring, what the link holds now, and a
  // character half decoded.
  void DiscardReceived();
  // What the link carries from now on. UTF-8 translates both ways; code page 437 (the start)
  // sends and takes the bytes as they are.
  void SetCharset(CallerCharset charset);
  [[nodiscard]] CallerCharset Charset() const { return charset_; }
  // The link's descriptor to wait on, or -1. A wait on it also wakes for input; with the ring
  // full that input stays in the link, so such a wait would return at once, again and again:
  // then there is none, and only the time-out ends the wait.
  [[nodiscard]] int PollFd() const { return link_ && ring_.Room() > 0 ? link_->PollFd() : -1; }
  // A wait on PollFd would miss the carrier going: the link has to be looked at now and then.
  [[nodiscard]] bool CarrierNeedsPolling() const { return link_ && link_->CarrierNeedsPolling(); }
  [[nodiscard]] bool OutputPaused() const { return outputPaused_; }
  [[nodiscard]] const ReceiveRing& Ring() const { return ring_; }

 private:
  // Output is handed over once this much has gathered, and whenever the door waits.
  static constexpr std::size_t kGatherLimit = 4096;
  // What was sent is wiped, not only forgotten: it may hold the numbers the caller typed. Output
  // is only ever appended and then discarded whole, so the room past it is zero already.
  void Discard() {
    WipeBytes(pending_.data(), pending_.size());
    pending_.clear();
  }
  void WaitWhileHeld(const WaitSet& set, int milliseconds);

  Clock& clock_;
  Waiter& waiter_;
  HeldOutputWait heldOutputWait_;
  std::unique_ptr<Link> link_;
  ReceiveRing ring_;
  bool outputPaused_ = false;
  bool linkClosed_ = false;
  std::string pending_;
  CallerCharset charset_ = CallerCharset::cp437;
  Utf8Output utf8Output_;
  Utf8Input utf8Input_;
};

}  // namespace tallypay

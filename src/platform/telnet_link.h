// Telnet over a link: the caller's raw telnet connection carries commands and option
// negotiations among the bytes. They are taken out of the input and answered soberly (the door
// offers to echo and to suppress go-ahead, agrees to exactly that and to the caller suppressing
// go-ahead, refuses the rest once, and never answers an answer), IAC IAC is a data 255, CR NUL and
// CR LF arrive as CR, and a 255 in the output is doubled. Answers the caller does not take are
// owed per option, not queued per request, so a caller who negotiates without reading costs a
// fixed amount of memory. No system calls of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/link.h"

namespace tallypay {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSubnegotiation = 250;
inline constexpr std::uint8_t kSubnegotiationEnd = 240;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
// The most control bytes the link ever holds for the caller: one answer for each side of each
// option, and the rest of one that went out in part.
inline constexpr std::size_t kMostHeldBytes = 2 * 256 * 3 + 3;
}  // namespace telnet

class TelnetLink final : public Link {
 public:
  // Sends the door's offers (WILL ECHO, WILL SUPPRESS-GO-AHEAD) at once.
  explicit TelnetLink(std::unique_ptr<Link> inner);

  LinkIo Read(std::span<std::uint8_t> into) override;
  LinkIo Write(std::span<const std::uint8_t> bytes) override;
  bool Carrier() override { return !closed_ && inner_->Carrier(); }
  bool CarrierNeedsPolling() const override { return inner_->CarrierNeedsPolling(); }
  bool ClearToSend() override { return inner_->ClearToSend(); }
  void SetRate(long bitsPerSecond) override { inner_->SetRate(bitsPerSecond); }
  void SetLineFormat(int dataBits, int parity, int stopBits) override {
    inner_->SetLineFormat(dataBits, parity, stopBits);
  }
  int PollFd() const override { return inner_->PollFd(); }
  void Close() override { inner_->Close(); }

 private:
  enum class State { data, carriageReturn, command, will, wont, doOption, dontOption, sub, subIac };
  // Where an option stands, on the door's side ("us") and the caller's ("him").
  struct Option {
    bool us = false;          // the door does it
    bool usOffered = false;   // WILL sent, no answer yet
    bool him = false;         // the caller does it
    bool refusedUs = false;   // WONT sent once already
    bool refusedHim = false;  // DONT sent once already
  };

  enum class Side : std::uint8_t { us, him };

  // Takes one received byte; data goes to into[count++].
  void Receive(std::uint8_t byte, std::span<std::uint8_t> into, std::size_t& count);
  void Negotiate(State verb, std::uint8_t option);
  // Notes that the caller is owed word on where one side of an option stands. What the answer
  // says is settled when it goes out: requests that flip the option back and forth meanwhile
  // leave one answer, the one for the caller's latest request.
  void Owe(Side side, std::uint8_t option);
  // Hands the begun bytes and the owed answers to the inner link; true when none are left.
  bool SendQueued();

  std::unique_ptr<Link> inner_;
  State state_ = State::data;
  std::array<Option, 256> options_{};
  // Owed answers in the order they were first owed, each (side, option) at most once.
  std::array<std::uint16_t, 2 * 256> owed_{};
  std::size_t owedCount_ = 0;
  std::array<bool, 2 * 256> isOwed_{};
  // The rest of an answer, or the second half of an IAC IAC, that the inner link took in part:
  // sent before anything else.
  std::string begun_;
  bool linkFull_ = false;  // the inner link took no more in this read
  bool closed_ = false;
};

}  // namespace tallypay

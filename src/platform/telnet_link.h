// Telnet over a link: the caller's raw telnet connection carries commands and option
// negotiations among the bytes. They are taken out of the input and answered soberly (the door
// offers to echo and to suppress go-ahead, agrees to exactly that and to the caller suppressing
// go-ahead, refuses the rest once, and never answers an answer), IAC IAC is a data 255, CR NUL and
// CR LF arrive as CR, and a 255 in the output is doubled. No system calls of its own.
#pragma once

#include <array>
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

  // Takes one received byte; data goes to into[count++].
  void Receive(std::uint8_t byte, std::span<std::uint8_t> into, std::size_t& count);
  void Negotiate(State verb, std::uint8_t option);
  void Reply(std::uint8_t verb, std::uint8_t option);
  // Hands queued control bytes to the inner link; true when none are left.
  bool SendQueued();

  std::unique_ptr<Link> inner_;
  State state_ = State::data;
  std::array<Option, 256> options_{};
  std::string queued_;  // replies, and the second half of a split IAC IAC, sent before data
  bool closed_ = false;
};

}  // namespace tallypay

// Telnet framing and option negotiation on top of another link.
#include "platform/telnet_link.h"

#include <algorithm>

namespace tallypay {

using namespace telnet;

TelnetLink::TelnetLink(std::unique_ptr<Link> inner) : inner_(std::move(inner)) {
  for (const std::uint8_t option : {kEcho, kSuppressGoAhead}) {
    options_[option].usOffered = true;
    Reply(kWill, option);
  }
  (void)SendQueued();
}

void TelnetLink::Reply(std::uint8_t verb, std::uint8_t option) {
  queued_.push_back(static_cast<char>(kIac));
  queued_.push_back(static_cast<char>(verb));
  queued_.push_back(static_cast<char>(option));
}

bool TelnetLink::SendQueued() {
  while (!queued_.empty() && !closed_) {
    const LinkIo wrote = inner_->Write(
        std::span(reinterpret_cast<const std::uint8_t*>(queued_.data()), queued_.size()));
    if (wrote.closed) closed_ = true;
    if (wrote.count == 0) break;
    queued_.erase(0, wrote.count);
  }
  return queued_.empty();
}

// The door does ECHO and SUPPRESS-GO-AHEAD; of the caller it accepts SUPPRESS-GO-AHEAD only.
// Answers go out only when a request changes where an option stands, so two sides that both
// follow this never answer each other's answers.
void TelnetLink::Negotiate(State verb, std::uint8_t option) {
  Option& o = options_[option];
  const bool ours = option == kEcho || option == kSuppressGoAhead;
  const bool theirs = option == kSuppressGoAhead;
  switch (verb) {
    case State::doOption:
      if (!ours) {
        if (!o.refusedUs) Reply(kWont, option);
        o.refusedUs = true;
      } else if (!o.us) {
        if (!o.usOffered) Reply(kWill, option);  // else this is the answer to our offer
        o.us = true;
        o.usOffered = false;
      }
      break;
    case State::dontOption:
      if (o.us) Reply(kWont, option);
      o.us = false;
      o.usOffered = false;  // a refused offer needs no answer
      break;
    case State::will:
      if (!theirs) {
        if (!o.refusedHim) Reply(kDont, option);
        o.refusedHim = true;
      } else if (!o.him) {
        Reply(kDo, option);
        o.him = true;
      }
      break;
    case State::wont:
      if (o.him) Reply(kDont, option);
      o.him = false;
      break;
    default:
      break;
  }
}

void TelnetLink::Receive(std::uint8_t byte, std::span<std::uint8_t> into, std::size_t& count) {
  switch (state_) {
    case State::carriageReturn:
      state_ = State::data;
      if (byte == 0 || byte == '\n') return;  // CR NUL and CR LF are one CR
      [[fallthrough]];
    case State::data:
      if (byte == kIac) {
        state_ = State::command;
      } else {
        into[count++] = byte;
        if (byte == '\r') state_ = State::carriageReturn;
      }
      return;
    case State::command:
      switch (byte) {
        case kIac:
          into[count++] = byte;
          state_ = State::data;
          return;
        case kWill:
          state_ = State::will;
          return;
        case kWont:
          state_ = State::wont;
          return;
        case kDo:
          state_ = State::doOption;
          return;
        case kDont:
          state_ = State::dontOption;
          return;
        case kSubnegotiation:
          state_ = State::sub;
          return;
        default:
          state_ = State::data;  // NOP, go-ahead, break, are-you-there...: nothing to pass on
          return;
      }
    case State::will:
    case State::wont:
    case State::doOption:
    case State::dontOption:
      Negotiate(state_, byte);
      state_ = State::data;
      return;
    case State::sub:
      if (byte == kIac) state_ = State::subIac;
      return;
    case State::subIac:
      if (byte == kSubnegotiationEnd) {
        state_ = State::data;
      } else if (byte == kIac) {
        state_ = State::sub;  // a 255 inside the subnegotiation
      } else {
        // A subnegotiation cut short by another command: take that command.
        state_ = State::command;
        Receive(byte, into, count);
      }
      return;
  }
}

LinkIo TelnetLink::Read(std::span<std::uint8_t> into) {
  (void)SendQueued();
  std::size_t count = 0;
  bool ended = closed_;
  // Each received byte gives at most one data byte, so reading no more than the room left never
  // overfills the caller's buffer.
  std::array<std::uint8_t, 1024> raw;
  while (!ended && count < into.size()) {
    const LinkIo got =
        inner_->Read(std::span(raw.data(), std::min(raw.size(), into.size() - count)));
    for (std::size_t i = 0; i < got.count; ++i) Receive(raw[i], into, count);
    if (got.closed) ended = closed_ = true;
    if (got.count == 0) break;
  }
  (void)SendQueued();
  return {count, ended};
}

LinkIo TelnetLink::Write(std::span<const std::uint8_t> bytes) {
  if (!SendQueued()) return {0, closed_};
  std::string escaped;
  escaped.reserve(bytes.size() + 8);
  for (const std::uint8_t byte : bytes) {
    escaped.push_back(static_cast<char>(byte));
    if (byte == kIac) escaped.push_back(static_cast<char>(kIac));
  }
  const LinkIo wrote = inner_->Write(
      std::span(reinterpret_cast<const std::uint8_t*>(escaped.data()), escaped.size()));
  if (wrote.closed) {
    closed_ = true;
    return {0, true};
  }
  // Count the data bytes that went out whole; half of a doubled 255 is finished later.
  std::size_t sent = wrote.count;
  std::size_t consumed = 0;
  for (const std::uint8_t byte : bytes) {
    const std::size_t cost = byte == kIac ? 2 : 1;
    if (sent >= cost) {
      sent -= cost;
      ++consumed;
    } else {
      if (sent == 1) {
        queued_.push_back(static_cast<char>(kIac));
        ++consumed;
      }
      break;
    }
  }
  return {consumed, false};
}

}  // namespace tallypay

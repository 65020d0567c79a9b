// Telnet framing and option negotiation on top of another link.
#include "platform/telnet_link.h"

#include <algorithm>

namespace tallypay {

using namespace telnet;

namespace {
// A flood of commands that carry no data must not keep the door inside one read: past this many
// raw bytes a read returns what it has, and the door's checks run before the next.
constexpr std::size_t kMostRawBytesPerRead = 16384;
}  // namespace

TelnetLink::TelnetLink(std::unique_ptr<Link> inner) : inner_(std::move(inner)) {
  for (const std::uint8_t option : {kEcho, kSuppressGoAhead}) {
    options_[option].usOffered = true;
    Owe(Side::us, option);
  }
  (void)SendQueued();
}

void TelnetLink::Owe(Side side, std::uint8_t option) {
  const std::size_t key = static_cast<std::size_t>(side) * 256 + option;
  // A second change before the first answer went out: send that answer first where the link
  // takes it (once a read, so a flood does not cost a write call per request), else the one
  // answer now stands for both.
  if (isOwed_[key] && !linkFull_ && !SendQueued()) linkFull_ = true;
  if (isOwed_[key]) return;
  isOwed_[key] = true;
  owed_[owedCount_++] = static_cast<std::uint16_t>(key);
}

bool TelnetLink::SendQueued() {
  while (!begun_.empty() && !closed_) {
    const LinkIo wrote = inner_->Write(
        std::span(reinterpret_cast<const std::uint8_t*>(begun_.data()), begun_.size()));
    if (wrote.closed) closed_ = true;
    if (wrote.count == 0) return false;
    begun_.erase(0, wrote.count);
  }
  if (owedCount_ == 0 || closed_) return begun_.empty() && owedCount_ == 0;

  // Every owed answer in one write; those the link did not take stay owed, still unsettled.
  std::array<std::uint8_t, 3 * 2 * 256> answers;
  for (std::size_t i = 0; i < owedCount_; ++i) {
    const Option& o = options_[owed_[i] % 256];
    const bool aboutUs = owed_[i] < 256;
    answers[3 * i] = kIac;
    answers[3 * i + 1] = aboutUs ? (o.us || o.usOffered ? kWill : kWont) : (o.him ? kDo : kDont);
    answers[3 * i + 2] = static_cast<std::uint8_t>(owed_[i] % 256);
  }
  const LinkIo wrote = inner_->Write(std::span(answers.data(), 3 * owedCount_));
  if (wrote.closed) closed_ = true;
  const std::size_t whole = wrote.count / 3;
  const std::size_t part = wrote.count % 3;
  // An answer begun is settled: its rest goes out as it is.
  const std::size_t done = whole + (part != 0 ? 1 : 0);
  if (part != 0) {
    begun_.assign(reinterpret_cast<const char*>(answers.data()) + wrote.count, 3 - part);
  }
  for (std::size_t i = 0; i < done; ++i) isOwed_[owed_[i]] = false;
  std::copy(owed_.begin() + static_cast<std::ptrdiff_t>(done),
            owed_.begin() + static_cast<std::ptrdiff_t>(owedCount_), owed_.begin());
  owedCount_ -= done;
  return begun_.empty() && owedCount_ == 0;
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
        if (!o.refusedUs) Owe(Side::us, option);
        o.refusedUs = true;
      } else if (!o.us) {
        if (!o.usOffered) Owe(Side::us, option);  // else this is the answer to our offer
        o.us = true;
        o.usOffered = false;
      }
      break;
    case State::dontOption:
      if (o.us) Owe(Side::us, option);
      o.us = false;
      o.usOffered = false;  // a refused offer needs no answer
      break;
    case State::will:
      if (!theirs) {
        if (!o.refusedHim) Owe(Side::him, option);
        o.refusedHim = true;
      } else if (!o.him) {
        Owe(Side::him, option);
        o.him = true;
      }
      break;
    case State::wont:
      if (o.him) Owe(Side::him, option);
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
  linkFull_ = !SendQueued();
  std::size_t count = 0;
  bool ended = closed_;
  // Each received byte gives at most one data byte, so reading no more than the room left never
  // overfills the caller's buffer.
  std::array<std::uint8_t, 1024> raw;
  std::size_t taken = 0;
  while (!ended && count < into.size() && taken < kMostRawBytesPerRead) {
    const LinkIo got =
        inner_->Read(std::span(raw.data(), std::min(raw.size(), into.size() - count)));
    for (std::size_t i = 0; i < got.count; ++i) Receive(raw[i], into, count);
    taken += got.count;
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
        begun_.push_back(static_cast<char>(kIac));
        ++consumed;
      }
      break;
    }
  }
  return {consumed, false};
}

}  // namespace tallypay

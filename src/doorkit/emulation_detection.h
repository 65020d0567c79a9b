// The caller's emulation: the three kinds, the setting that names one for a host that already
// knows it, and the reader of a terminal's answer to the queries that find it out. No system
// calls: pure byte work.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/result.h"

namespace tallypay {

enum class Emulation { rip, ansi, ascii };

// "RIP", "ANS" or "ASC": also the extension of every screen file the door shows.
[[nodiscard]] std::string_view EmulationName(Emulation emulation);

// TALLYPAY_EMULATION: unset, the terminal is asked; ansi, ascii or rip skip the queries.
enum class EmulationSetting { probe, ansi, ascii, rip };

// The setting as the environment gives it (empty: probe).
[[nodiscard]] Result<EmulationSetting> ParseEmulationSetting(std::string_view text);

// A terminal's answer to the queries, taken a byte at a time. Terminals answer in the order they
// were asked, so the first answer decides: one that starts with "R" is a RIP terminal's version
// (RIPSCRIP and six characters, no end mark), normally followed by the cursor report; one that
// starts with ESC is the cursor report, ESC "[" row ";" column "R". Bytes before either are
// somebody's typing and are passed over. The answer is complete at the report's final byte.
class TerminalAnswer {
 public:
  enum class Kind { none, rip, ansi };
  // ripAsked: the RIP query went out too (otherwise an "R" is no answer).
  explicit TerminalAnswer(bool ripAsked) : ripAsked_(ripAsked) {}

  void Take(std::uint8_t byte);
  [[nodiscard]] Kind Found() const { return kind_; }
  // Read to its final byte; more bytes belong to somebody else.
  [[nodiscard]] bool Complete() const { return state_ == State::complete; }

 private:
  enum class State {
    waiting,     // nothing of an answer yet
    ripVersion,  // after the "R" of a RIP answer
    escape,      // after the ESC of a report
    report,      // after ESC "[": parameters up to the final byte
    complete,
  };
  bool ripAsked_;
  Kind kind_ = Kind::none;
  State state_ = State::waiting;
  int length_ = 0;  // bytes of the present part, bounded
};

}  // namespace tallypay

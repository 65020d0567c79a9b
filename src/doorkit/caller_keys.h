// The caller's keys out of the bytes the caller's terminal sends. Today's terminals send cursor,
// editing and function keys as sequences (ESC "[" parameters and a final byte; ESC "O" and one
// byte), Meta keys as ESC and the character, and DOS terminal programs their cursor and function
// keys as NUL and a scan code: each arriving together is taken whole and dropped, so that it is
// never a menu choice, a stored character or an echo. A lone ESC stays ESC, DEL (what most
// terminals send for Backspace) is Backspace, and a sequence the terminal leaves unfinished is
// given up after a short pause. On a link that carries code page 437 the bytes of a UTF-8 character a terminal
// types are its code page 437 key (TypedUtf8). No clock or link of its own: the door says when
// each byte came.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "doorkit/caller_charset.h"

namespace tallypay {

class CallerKeys {
 public:
  // Bytes of one sequence arrive within this of each other; a key typed by hand after ESC
  // comes later than that.
  static constexpr std::uint64_t kSequencePauseMilliseconds = 250;

  // One received byte, at milliseconds `now` (any steady count).
  void Receive(std::uint8_t byte, std::uint64_t now);
  // Gives a partial sequence up once the pause after its last byte has passed: a lone ESC
  // becomes the ESC key, anything longer is dropped.
  void Expire(std::uint64_t now);
  // The oldest key completed, if any.
  [[nodiscard]] std::optional<std::uint8_t> Take();
  // Milliseconds from now until a partial sequence is given up (0: due now), or nothing when no
  // sequence is open.
  [[nodiscard]] std::optional<std::uint64_t> PauseLeft(std::uint64_t now) const;
  // Forgets the open sequence and every key not yet taken.
  void Clear();
  // Whether the bytes come as code page 437 from a terminal that may type UTF-8 (the port does
  // not translate): then a UTF-8 character's bytes become its code page 437 key.
  void DecodeUtf8(bool on) { decodeUtf8_ = on; }

 private:
  enum class State {
    keys,             // between keys
    escape,           // ESC
    controlSequence,  // ESC "[" and parameters so far
    consoleFunction,  // ESC "[" "[": the Linux console's F1-F5 take one more byte
    singleShift,      // ESC "O": one more byte
    scanCode,         // NUL: the scan code of a DOS key follows
  };
  // The byte as it stands between keys.
  void Key(std::uint8_t byte);
  void Put(std::uint8_t key);

  State state_ = State::keys;
  std::uint64_t lastByte_ = 0;
  bool afterReturn_ = false;  // the byte before was CR
  // At most five keys come of one byte: a lone ESC, the bytes of an unfinished UTF-8 character
  // and the byte after them.
  std::array<std::uint8_t, 6> keys_ = {};
  int count_ = 0;
  bool decodeUtf8_ = false;
  TypedUtf8 typed_;
};

}  // namespace tallypay

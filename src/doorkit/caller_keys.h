// The caller's keys out of the bytes the caller's terminal sends. Today's terminals send cursor,
// editing and function keys as sequences (ESC "[" parameters and a final byte; ESC "O" and one
// byte): one arriving together is taken whole and dropped, so that it is never a menu choice, a
// stored character or an echo. A lone ESC stays ESC, DEL (what most terminals send for
// Backspace) is Backspace, and a sequence the terminal leaves unfinished is given up after a
// short pause. No clock or link of its own: the door says when each byte came.
#pragma once

#include <cstdint>
#include <optional>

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
  // At most two keys come of one byte: a lone ESC and the byte after it.
  std::uint8_t keys_[2] = {};
  int count_ = 0;
};

}  // namespace tallypay

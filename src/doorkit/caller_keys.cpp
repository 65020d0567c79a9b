// Key sequences of the caller's terminal taken whole and dropped.
#include "doorkit/caller_keys.h"

namespace tallypay {

namespace {
constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 127;

// ECMA-48: parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F run on, a byte
// 0x40-0x7E ends the sequence.
bool RunsOn(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool Final(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
}  // namespace

void CallerKeys::Put(std::uint8_t key) {
  if (count_ < static_cast<int>(keys_.size())) keys_[static_cast<std::size_t>(count_++)] = key;
}

void CallerKeys::Key(std::uint8_t byte) {
  afterReturn_ = byte == kReturn;
  if (decodeUtf8_) {
    const TypedUtf8::Released released = typed_.Receive(byte);
    for (int i = 0; i < released.count; ++i) Put(released.bytes[static_cast<std::size_t>(i)]);
    if (released.taken) return;
  }
  if (byte == kEscape) {
    state_ = State::escape;
    return;
  }
  if (byte == kNul) {
    state_ = State::scanCode;
    return;
  }
  state_ = State::keys;
  Put(byte == kDelete ? kBackspace : byte);
}

void CallerKeys::Receive(std::uint8_t byte, std::uint64_t now) {
  // A telnet client ends a line with CR NUL: that NUL is no key and starts none.
  const bool lineEndNul = byte == kNul && state_ == State::keys && afterReturn_ &&
                          now - lastByte_ < kSequencePauseMilliseconds;
  Expire(now);
  lastByte_ = now;
  if (lineEndNul) {
    afterReturn_ = false;
    return;
  }
  switch (state_) {
    case State::keys:
      Key(byte);
      return;
    case State::escape:
      if (byte == '[') {
        state_ = State::controlSequence;
      } else if (byte == 'O') {
        state_ = State::singleShift;
      } else if (byte >= 0x20 && byte <= 0x7E) {
        // A Meta key (Alt+x on an xterm): one key, dropped like the others.
        state_ = State::keys;
      } else {
        // ESC and a control byte or one past 127: both are keys.
        Put(kEscape);
        Key(byte);
      }
      return;
    case State::controlSequence:
      if (byte == '[') {
        state_ = State::consoleFunction;
      } else if (RunsOn(byte)) {
        // Parameters are not kept: the sequence is dropped whatever it says.
      } else if (Final(byte)) {
        state_ = State::keys;
      } else {
        // A control byte or a character in the middle: the sequence is broken off and the byte
        // is the next key.
        Key(byte);
      }
      return;
    case State::consoleFunction:
    case State::singleShift:
      if (byte >= 0x20 && byte <= 0x7E) {
        state_ = State::keys;
      } else {
        Key(byte);
      }
      return;
    case State::scanCode:
      // Any byte: scan codes run from 1 to well past 127.
      state_ = State::keys;
      return;
  }
}

void CallerKeys::Expire(std::uint64_t now) {
  if (now - lastByte_ < kSequencePauseMilliseconds) return;
  if (typed_.Holding()) {
    // The rest of the character never came: the bytes are code page 437 after all.
    const TypedUtf8::Released released = typed_.Release();
    for (int i = 0; i < released.count; ++i) Put(released.bytes[static_cast<std::size_t>(i)]);
  }
  if (state_ == State::keys) return;
  // A lone NUL is dropped with the rest: no caller types it to mean anything.
  if (state_ == State::escape) Put(kEscape);
  state_ = State::keys;
}

std::optional<std::uint8_t> CallerKeys::Take() {
  if (count_ == 0) return std::nullopt;
  const std::uint8_t key = keys_[0];
  for (int i = 1; i < count_; ++i)
    keys_[static_cast<std::size_t>(i - 1)] = keys_[static_cast<std::size_t>(i)];
  --count_;
  return key;
}

std::optional<std::uint64_t> CallerKeys::PauseLeft(std::uint64_t now) const {
  if (state_ == State::keys && !typed_.Holding()) return std::nullopt;
  const std::uint64_t due = lastByte_ + kSequencePauseMilliseconds;
  return due > now ? due - now : 0;
}

void CallerKeys::Clear() {
  state_ = State::keys;
  afterReturn_ = false;
  count_ = 0;
  typed_.Clear();
}

}  // namespace tallypay

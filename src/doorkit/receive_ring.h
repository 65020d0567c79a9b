// The 1024-byte receive ring: head is the next byte to take, tail the next place to fill, head =
// tail means empty, so at most 1023 bytes wait unread. Bytes that do not fit are never taken from
// the link, so nothing stored is ever overwritten. A byte taken is wiped from the ring: the
// caller's keys include payment numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tallypay {

class ReceiveRing {
 public:
  static constexpr std::size_t kSize = 1024;
  static constexpr std::uint16_t kEmpty = 0xFFFF;

  [[nodiscard]] bool Empty() const { return head_ == tail_; }
  [[nodiscard]] std::size_t Count() const { return (tail_ + kSize - head_) % kSize; }
  [[nodiscard]] std::size_t Room() const { return kSize - 1 - Count(); }

  // False when the ring is full; the byte is then not stored.
  bool Put(std::uint8_t byte) {
    if (Room() == 0) return false;
    bytes_[tail_] = byte;
    tail_ = static_cast<std::uint16_t>((tail_ + 1) % kSize);
    return true;
  }
  // The oldest byte, or 0xFFFF when the ring is empty.
  [[nodiscard]] std::uint16_t Take() {
    if (Empty()) return kEmpty;
    const std::uint8_t byte = bytes_[head_];
    bytes_[head_] = 0;
    head_ = static_cast<std::uint16_t>((head_ + 1) % kSize);
    return byte;
  }
  void Clear() {
    bytes_.fill(0);
    head_ = tail_ = 0;
  }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
  std::uint16_t head_ = 0;
  std::uint16_t tail_ = 0;
};

}  // namespace tallypay

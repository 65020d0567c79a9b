// Bounded byte texts and the small text helpers every room uses. Texts are bytes in code page
// 437; a Text<N> holds at most N of them and cuts what does not fit when it is stored.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallypay {

template <std::size_t N>
class Text {
 public:
  static constexpr std::size_t kCapacity = N;

  constexpr Text() = default;
  constexpr Text(std::string_view text) {
    Assign(text);
  }                                                   // NOLINT: cutting assignment is the point
  constexpr Text(const char* text) { Assign(text); }  // NOLINT

  constexpr Text& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  constexpr Text& operator=(const char* text) {
    Assign(text);
    return *this;
  }

  constexpr void Assign(std::string_view text) {
    size_ = std::min(text.size(), N);
    std::copy_n(text.data(), size_, bytes_.data());
  }
  constexpr void Append(std::string_view text) {
    const std::size_t room = N - size_;
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.data(), count, bytes_.data() + size_);
    size_ += count;
  }
  constexpr void PushBack(char c) {
    if (size_ < N) bytes_[size_++] = c;
  }
  constexpr void PopBack() {
    if (size_ > 0) --size_;
  }
  constexpr void Clear() { size_ = 0; }

  [[nodiscard]] constexpr std::size_t Size() const { return size_; }
  [[nodiscard]] constexpr bool Empty() const { return size_ == 0; }
  [[nodiscard]] constexpr bool Full() const { return size_ == N; }
  [[nodiscard]] constexpr char operator[](std::size_t i) const { return bytes_[i]; }
  [[nodiscard]] constexpr std::string_view View() const { return {bytes_.data(), size_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT
  [[nodiscard]] std::string Str() const { return std::string(View()); }

  friend constexpr bool operator==(const Text& a, const Text& b) { return a.View() == b.View(); }
  friend constexpr bool operator==(const Text& a, std::string_view b) { return a.View() == b; }
  friend constexpr bool operator==(const Text& a, const char* b) {
    return a.View() == std::string_view(b);
  }

 private:
  std::array<char, N> bytes_{};
  std::size_t size_ = 0;
};

// The longest text the system stores anywhere.
inline constexpr std::size_t kMaxTextLength = 255;
using LongText = Text<kMaxTextLength>;

// a..z become A..Z; every other byte stays.
[[nodiscard]] std::string UpperCase(std::string_view text);
[[nodiscard]] constexpr char UpperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Blanks (the space character only) removed from the front, then from the end.
[[nodiscard]] std::string TrimBlanks(std::string_view text);

// A copy of text fit for a log or a terminal line: each control byte (0-31 and 127) becomes its
// escaped form \xNN, so that outside input can neither move the cursor nor start a line.
[[nodiscard]] std::string EscapeControlBytes(std::string_view text);

// A copy of text with every c removed.
[[nodiscard]] std::string StripChar(std::string_view text, char c);

// The decimal text of n, with a "0" before a single digit: 7 -> "07", 123 -> "123".
[[nodiscard]] std::string TwoDigitText(std::uint16_t n);

// Decimal text of a whole number, no padding.
[[nodiscard]] std::string DecimalText(long value);

// Decimal text right-aligned in width columns (wider values are not cut).
[[nodiscard]] std::string RightAligned(long value, std::size_t width);

[[nodiscard]] inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// BS, space, BS for each of count characters: erases them before the cursor, on a terminal and
// on the local screen alike.
[[nodiscard]] inline std::string Erasing(std::size_t count) {
  return Repeat("\b \b", count);
}

[[nodiscard]] constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace tallypay

// Code page 437 to UTF-8 for the caller's terminal and back.
#include "doorkit/caller_charset.h"

#include <array>

#include "text/cp437.h"

namespace tallypay {

namespace {

constexpr std::uint8_t kEscape = 27;

// The UTF-8 form of every code page 437 glyph, worked out once.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

constexpr Utf8Glyph EncodeGlyph(char32_t c) {
  Utf8Glyph glyph;
  if (c < 0x80) {
    glyph.bytes[0] = static_cast<char>(c);
    glyph.size = 1;
  } else if (c < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.size = 2;
  } else {
    // Every glyph of the code page lies below U+10000.
    glyph.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.size = 3;
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t b = 0; b < 256; ++b) glyphs[b] = EncodeGlyph(kCp437Glyphs[b]);
  return glyphs;
}();

// The control bytes that act on the caller's terminal as they do on the local screen: NUL
// (ignored), bell, backspace, tab, line feed, form feed, carriage return, ESC and DEL. Every
// other byte below 32 shows as its glyph locally, and so it does on the caller's screen.
constexpr bool Acts(std::uint8_t byte) {
  switch (byte) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case kEscape:
    case 127:
      return true;
    default:
      return false;
  }
}

constexpr bool LineEnd(std::uint8_t byte) {
  return byte == '\r' || byte == '\n';
}

}  // namespace

Result<CharsetSetting> ParseCharsetSetting(std::string_view text) {
  if (text.empty() || text == "cp437") return CharsetSetting::cp437;
  if (text == "utf8") return CharsetSetting::utf8;
  if (text == "auto") return CharsetSetting::automatic;
  return Failure{"ERROR: TALLYPAY_CHARSET must be cp437, utf8 or auto, not '" + std::string(text) +
                 "'!"};
}

void Utf8Output::Translate(std::string_view bytes, std::string& out) {
  // Room for the longest translation (three bytes a glyph), written in place, then cut to size.
  const std::size_t start = out.size();
  out.resize(start + 3 * bytes.size());
  char* to = out.data() + start;
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::escape:
        if (byte == '[') {
          state_ = State::sequence;
          *to++ = ch;
          continue;
        }
        state_ = State::text;
        break;
      case State::sequence:
        if (byte >= 0x20 && byte <= 0x3F) {
          *to++ = ch;
          continue;
        }
        state_ = State::text;
        if (byte >= 0x40 && byte <= 0x7E) {
          *to++ = ch;
          continue;
        }
        break;  // broken off: the byte is text
      case State::ripStart:
        state_ = State::text;
        if (byte == '|') {
          state_ = State::ripLine;
          ripContinued_ = false;
          *to++ = ch;
          continue;
        }
        break;
      case State::ripLine:
        // A RIP terminal takes its script as the bytes stand.
        *to++ = ch;
        if (LineEnd(byte)) {
          if (!ripContinued_) {
            state_ = State::text;
            lineStart_ = true;
          }
        } else {
          ripContinued_ = byte == '\\';
        }
        continue;
      case State::text:
        break;
    }

    // Text.
    if (byte == kEscape) {
      state_ = State::escape;
      *to++ = ch;
    } else if (Acts(byte)) {
      *to++ = ch;
      if (LineEnd(byte)) lineStart_ = true;
    } else {
      if (lineStart_ && byte == '!') state_ = State::ripStart;
      lineStart_ = false;
      const Utf8Glyph& glyph = kUtf8Glyphs[byte];
      to[0] = glyph.bytes[0];
      to[1] = glyph.bytes[1];
      to[2] = glyph.bytes[2];
      to += glyph.size;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::optional<std::uint8_t> Utf8Input::Receive(std::uint8_t byte) {
  if (needed_ > 0) {
    if (byte >= lowest_ && byte <= highest_) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      lowest_ = 0x80;
      highest_ = 0xBF;
      if (--needed_ > 0) return std::nullopt;
      const unsigned char mapped = Cp437FromUnicode(codePoint_);
      // Only characters of the upper half: a glyph of a control byte would act as that key.
      if (mapped < 0x80) return std::nullopt;
      return mapped;
    }
    needed_ = 0;  // broken off: this byte starts afresh
  }
  if (byte < 0x80) return byte;
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    codePoint_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    codePoint_ = byte & 0x0F;
    if (byte == 0xE0) lowest_ = 0xA0;   // no overlong forms
    if (byte == 0xED) highest_ = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    codePoint_ = byte & 0x07;
    if (byte == 0xF0) lowest_ = 0x90;   // no overlong forms
    if (byte == 0xF4) highest_ = 0x8F;  // nothing past U+10FFFF
  }
  // C0, C1, F5-FF and a continuation byte nobody asked for are no part of any character.
  return std::nullopt;
}

namespace {

// The first byte of a character of two to four bytes: how many follow and the range the next one
// must be in (narrower after some, which rules out overlong forms, surrogates and code points past
// U+10FFFF).
struct LeadByte {
  int following = 0;
  std::uint8_t lowest = 0x80;
  std::uint8_t highest = 0xBF;
};
std::optional<LeadByte> Lead(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return LeadByte{1};
  if (byte == 0xE0) return LeadByte{2, 0xA0, 0xBF};
  if (byte == 0xED) return LeadByte{2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return LeadByte{2};
  if (byte == 0xF0) return LeadByte{3, 0x90, 0xBF};
  if (byte == 0xF4) return LeadByte{3, 0x80, 0x8F};
  if (byte >= 0xF1 && byte <= 0xF3) return LeadByte{3};
  return std::nullopt;
}

}  // namespace

TypedUtf8::Released TypedUtf8::Release() {
  Released released;
  for (int i = 0; i < held_; ++i) released.bytes[static_cast<std::size_t>(i)] = bytes_[i];
  released.count = held_;
  held_ = 0;
  return released;
}

TypedUtf8::Released TypedUtf8::Receive(std::uint8_t byte) {
  Released released;
  if (held_ > 0) {
    if (byte >= lowest_ && byte <= highest_) {
      bytes_[static_cast<std::size_t>(held_++)] = byte;
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      lowest_ = 0x80;
      highest_ = 0xBF;
      released.taken = true;
      if (--needed_ > 0) return released;
      held_ = 0;
      // Only characters of the upper half: a glyph of a control byte would act as that key.
      if (const unsigned char mapped = Cp437FromUnicode(codePoint_); mapped >= 0x80) {
        released.bytes[0] = mapped;
        released.count = 1;
      }
      return released;
    }
    released = Release();  // broken off: the bytes stand as they are
  }
  if (const std::optional<LeadByte> lead = Lead(byte)) {
    bytes_[0] = byte;
    held_ = 1;
    needed_ = lead->following;
    codePoint_ = byte & (lead->following == 1 ? 0x1F : lead->following == 2 ? 0x0F : 0x07);
    lowest_ = lead->lowest;
    highest_ = lead->highest;
    released.taken = true;
  }
  return released;
}

}  // namespace tallypay

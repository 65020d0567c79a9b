// Conversions between code page 437 and Unicode at run time.
#include "text/cp437.h"

namespace tallypay {

// The size of c picks one to four bytes: the lead byte holds the top bits, each later byte six
// more. U+2554 becomes E2 95 94.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes, bool glyphs) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Plain char may be signed; without the cast, bytes 128-255 could index the table negatively.
    const auto b = static_cast<unsigned char>(ch);
    // Byte 13 stays a carriage return here, but with glyphs true it becomes U+266A.
    if (!glyphs && (b < 32 || b == 127)) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, kCp437Glyphs[b]);
    }
  }
  return out;
}

unsigned char Cp437FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  // Starting at 128 leaves out the glyphs of control bytes, so U+263A gives 0 rather than byte 1.
  // U+0000 also gives 0.
  for (int b = 128; b < 256; ++b) {
    if (kCp437Glyphs[b] == codePoint) return static_cast<unsigned char>(b);
  }
  return 0;
}

}  // namespace tallypay

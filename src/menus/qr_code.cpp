// QR codes by libqrencode, drawn with half blocks.
#include "menus/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace tallypay {
namespace {

constexpr char kUpperHalf = '\xDF';  // 223
constexpr char kLowerHalf = '\xDC';  // 220
constexpr char kFullBlock = '\xDB';  // 219

struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using CodePointer = std::unique_ptr<QRcode, FreeCode>;

CodePointer Encode(const std::string& text, int version, QRecLevel level) {
  return CodePointer(QRcode_encodeString(text.c_str(), version, level, QR_MODE_8, 1));
}

// Cells a code of size modules takes with its quiet zone: columns, rows.
std::pair<int, int> CellsOf(int size) {
  const int modules = size + 2 * kQuietModules;
  return {modules, (modules + 1) / 2};
}

}  // namespace

std::optional<QrModules> EncodeQrCode(std::string_view text) {
  // A NUL would end libqrencode's text early: such a text is not the link it was given.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  CodePointer code = Encode(copy, 0, QR_ECLEVEL_L);
  if (!code) return std::nullopt;
  // The same size holds more error correction for a short text: a smudged screen still reads.
  for (const QRecLevel level : {QR_ECLEVEL_H, QR_ECLEVEL_Q, QR_ECLEVEL_M}) {
    CodePointer stronger = Encode(copy, code->version, level);
    if (stronger && stronger->version == code->version) {
      code = std::move(stronger);
      break;
    }
  }
  QrModules modules{.size = code->width, .dark = {}};
  modules.dark.resize(static_cast<std::size_t>(code->width * code->width));
  for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
  return modules;
}

std::vector<std::string> HalfBlockRows(const QrModules& code) {
  const auto [columns, rows] = CellsOf(code.size);
  auto dark = [&](int column, int row) {
    const int x = column - kQuietModules;
    const int y = row - kQuietModules;
    return x >= 0 && y >= 0 && x < code.size && y < code.size && code.Dark(x, y);
  };
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      const bool upper = dark(column, 2 * row);
      const bool lower = dark(column, 2 * row + 1);
      line += upper ? (lower ? kFullBlock : kUpperHalf) : (lower ? kLowerHalf : ' ');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::vector<std::string>> DrawQrCode(std::string_view link, int columns, int rows) {
  const std::optional<QrModules> code = EncodeQrCode(link);
  if (!code) return std::nullopt;
  const auto [needColumns, needRows] = CellsOf(code->size);
  if (needColumns > columns || needRows > rows) return std::nullopt;
  return HalfBlockRows(*code);
}

std::size_t LongestDrawnLink(int columns, int rows) {
  // Lower-case letters are the worst case, byte mode throughout: any other text of that length
  // can only make a smaller code. The longest that draws is found by halving.
  std::size_t drawn = 0;
  std::size_t refused = 3000;  // more than any QR code holds
  while (refused - drawn > 1) {
    const std::size_t length = (drawn + refused) / 2;
    (DrawQrCode(std::string(length, 'x'), columns, rows) ? drawn : refused) = length;
  }
  return drawn;
}

}  // namespace tallypay

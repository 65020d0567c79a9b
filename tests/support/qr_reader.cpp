// Pictures of cells for zbar.
#include "support/qr_reader.h"

#include <zbar.h>

#include <cstdint>
#include <cstdlib>

namespace tallypay::testing {
namespace {

using namespace zbar;

// Pixels a module is wide and high: a picture a phone would see sharp.
constexpr int kModulePixels = 4;

// The grey a PC colour shows in (the VGA palette's brightness).
std::uint8_t Grey(int color) {
  static constexpr std::uint8_t kGrey[16] = {0,  23,  99,  122, 46,  69,  82,  170,
                                             85, 108, 184, 207, 131, 154, 237, 255};
  return color >= 0 && color < 16 ? kGrey[color] : 128;
}

// A picture of columns x rows cells; shade(column, row, lower) gives the grey of each half.
template <typename Shade>
std::vector<std::string> Decode(int columns, int rows, const Shade& shade) {
  const int width = columns * kModulePixels;
  const int height = rows * 2 * kModulePixels;
  // zbar frees the data it is given with free().
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width * height)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int module = y / kModulePixels;
      pixels[y * width + x] = shade(x / kModulePixels, module / 2, module % 2 == 1);
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  zbar_image_set_data(image, pixels, static_cast<unsigned long>(width * height),
                      zbar_image_free_data);
  std::vector<std::string> texts;
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
      texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

}  // namespace

std::vector<std::string> QrCodesOnScreen(const VtermScreen& screen) {
  return Decode(screen.Columns(), screen.Rows(), [&](int column, int row, bool lower) {
    const char32_t glyph = screen.GlyphAt(column + 1, row + 1);
    const bool filled = glyph == U'\u2588' || (lower ? glyph == U'\u2584' : glyph == U'\u2580');
    return Grey(filled ? screen.ForegroundAt(column + 1, row + 1)
                       : screen.BackgroundAt(column + 1, row + 1));
  });
}

std::vector<std::string> QrCodesInRows(const std::vector<std::string>& rows) {
  const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
  // A margin of black around the rows, as a screen has around the code.
  constexpr int kMargin = 2;
  return Decode(columns + 2 * kMargin, static_cast<int>(rows.size()) + 2 * kMargin,
                [&](int column, int row, bool lower) -> std::uint8_t {
                  const int x = column - kMargin;
                  const int y = row - kMargin;
                  if (y < 0 || y >= static_cast<int>(rows.size()) || x < 0 || x >= columns) {
                    return 0;
                  }
                  const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                  const bool filled = c == '\xDB' || (lower ? c == '\xDC' : c == '\xDF');
                  return filled ? 0 : 170;
                });
}

}  // namespace tallypay::testing

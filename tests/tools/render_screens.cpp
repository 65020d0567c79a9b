// Renders the demo BBS's screens, as a caller sees them, to SVG pictures for the README: the door
// runs in-process on the demo directory as a remote ANSI call, and the bytes it sent are drawn by
// an 80x25 xterm-family terminal (libvterm) whose client shows code page 437.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/caller_screen.h"
#include "support/demo_call.h"
#include "support/door_fixture.h"
#include "text/cp437.h"

namespace {

using namespace tallypay;
using namespace tallypay::testing;

// The PC colours as a VGA shows them.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

std::string Escaped(char32_t c) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case ' ':
    case 0xA0:
      return "&#160;";
    default:
      return Cp437ToUtf8(std::string(1, static_cast<char>(Cp437FromUnicode(c))), true);
  }
}

std::string Svg(const CellBuffer& cells, int rows) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(kScreenColumns * kCellWidth) + "\" height=\"" +
                    std::to_string(rows * kCellHeight) +
                    "\" font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" "
                    "font-size=\"14\">\n<rect width=\"100%\" height=\"100%\" fill=\"#000\"/>\n";
  for (int row = 1; row <= rows; ++row) {
    const int y = (row - 1) * kCellHeight;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = cells.At(column, row);
      const int background = (cell.attribute >> 4) & 7;
      if (background != 0) {
        svg += "<rect x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
               std::to_string(y) + "\" width=\"" + std::to_string(kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + kPalette[background] + "\"/>\n";
      }
      const char32_t glyph = kCp437Glyphs[cell.character];
      if (glyph == ' ' || glyph == 0xA0) continue;
      svg += "<text x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
             std::to_string(y + 12) + "\" fill=\"" + kPalette[cell.attribute & 15] + "\">" +
             Escaped(glyph) + "</text>\n";
    }
  }
  return svg + "</svg>\n";
}

struct Shot {
  const char* name;
  std::vector<std::string> keys;  // what the caller types, one burst each
  bool online = false;            // with a checkout program for online payment
};

// A checkout program that gives a Stripe payment link and keeps it open.
void PayOnline(DoorFixture& fixture) {
  fixture.environment["TALLYPAY_CHECKOUT"] = "checkout/stripe";
  fixture.files.Write(fixture.dir.Path() / "checkout/stripe", "#!/bin/sh\n", 0755);
  fixture.commands.answer = [](const CommandRequest& request) {
    CommandCapture capture;
    capture.outcome = {CommandOutcome::Kind::exited, 0, 0};
    std::string order;
    for (const auto& [name, value] : request.variables) {
      if (name == "TALLYPAY_ORDER_ID") order = value;
    }
    capture.output = request.arguments.at(0) == "start"
                         ? "{\"protocol\":1,\"url\":\"https://buy.stripe.com/test_"
                           "5kA7sN2bR9xQ4gM000?client_reference_id=" +
                               order + "\",\"ref\":\"" + order + ".plink_1QzK\"}\n"
                         : "open\n";
    return capture;
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: render_screens DEMO_DIR OUTPUT_DIR\n";
    return 2;
  }
  const std::filesystem::path demo = argv[1];
  const std::filesystem::path output = argv[2];
  std::vector<std::string> toTheReview = {"\r", "c", "y"};
  for (const std::string& keys : DemoCardEntriesToTheReview()) toTheReview.push_back(keys);
  const std::vector<Shot> shots = {
      {"intro", {}},
      {"main-menu", {"\r"}},
      {"confirm", {"\r", "c"}},
      {"payment-menu", {"\r", "c", "y"}},
      {"review", toTheReview},
      {"online-payment", {"\r", "b", "y", "5", ""}, true},
  };
  for (const Shot& shot : shots) {
    DoorFixture fixture;
    SetUpDemoCall(fixture, demo);
    if (shot.online) PayOnline(fixture);
    // The first key waits until the emulation probes are over; an empty burst at the end lets
    // the screen settle before it is taken.
    double after = 10;
    for (const std::string& keys : shot.keys) {
      fixture.Caller(keys, after);
      after = 1;
    }
    fixture.Caller("", 5);
    const DoorRun run = fixture.Run();
    const VtermScreen caller = CallerTerminal(run.callerBytesAtEnd);
    // The pictures show the door window's rows; anything below them would be left out.
    for (int row = kWindowRows + 1; row <= caller.Rows(); ++row) {
      if (!caller.Row(row).empty()) {
        std::cerr << shot.name << ": the caller's row " << row << " holds \"" << caller.Row(row)
                  << "\"\n";
        return 1;
      }
    }
    std::ofstream(output / (std::string(shot.name) + ".svg")) << Svg(caller.Cells(), kWindowRows);
    std::cout << "docs/screens/" << shot.name << ".svg\n";
  }
  return 0;
}

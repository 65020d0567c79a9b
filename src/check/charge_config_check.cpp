// Checking TALLYPAY.DAT: the door's parser reads the file, and each finding says, by line, what
// the door will do with what it read there.
#include "check/charge_config_check.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "doorkit/host_text.h"
#include "orders/order_facts.h"
#include "orders/order_record.h"
#include "text/text.h"

namespace tallypay {
namespace {

using charge_file::kEndMarker;
using charge_file::kFirstItemLine;
using charge_file::kIntroOptionLine;
using charge_file::kOrderFileNameLine;
using charge_file::kSellerIdLine;
// Columns counted from 1, as the findings name them.
constexpr std::size_t kMinutesColumn = charge_file::kMinutesColumn + 1;
constexpr std::size_t kLevelColumn = charge_file::kLevelColumn + 1;
// The last column read.
constexpr std::size_t kDescriptionEnd =
    charge_file::kDescriptionColumn + decltype(SaleItem::description)::kCapacity;
// The order line's separator: a field that holds it cannot be told from two.
constexpr std::string_view kFieldSeparator = "\",\"";

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string WithoutChars(std::string text, std::string_view removed) {
  for (const char c : removed) text = StripChar(text, c);
  return text;
}

// A line that reads as an item: a price of digits with its point in columns 1-7 and something
// in the description's columns.
bool LooksLikeItemLine(std::string_view line) {
  const std::string price = TrimBlanks(line.substr(0, std::min<std::size_t>(line.size(), 7)));
  const std::string digits = WithoutChars(price, ".$");
  return !digits.empty() && AllDigits(digits) && price.find('.') != std::string::npos &&
         line.size() > charge_file::kDescriptionColumn;
}

// Whether text holds a character written in UTF-8 (a lead byte and its continuation bytes):
// code page 437 text of a few accented letters and box lines almost never does.
bool HoldsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                             : lead >= 0xE0 && lead <= 0xEF ? 2
                             : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                            : 0;
    if (more == 0 || i + more >= text.size()) continue;
    bool continued = true;
    for (std::size_t k = 1; k <= more; ++k) {
      continued = continued && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (continued) return true;
  }
  return false;
}

// The columns between the fields, which the door does not read: a digit right after a field is
// that field running on and cut (a level of 1000 read as 100); anything else there is dropped.
struct Gap {
  const char* field;
  std::size_t fieldStart;  // 0-based columns: the field's first, then the gap after it
  std::size_t first;
  std::size_t last;
};
constexpr Gap kGaps[] = {
    {"price", charge_file::kPriceColumn, 7, 10},
    {"minutes", charge_file::kMinutesColumn, 15, 19},
    {"security level", charge_file::kLevelColumn, 23, 26},
};

void CheckGaps(std::string_view line, std::size_t number, Findings& findings) {
  const std::string file(kChargeConfigName);
  for (const Gap& gap : kGaps) {
    if (line.size() <= gap.first) return;
    const std::string_view held = line.substr(gap.first, gap.last - gap.first + 1);
    if (TrimBlanks(held).empty()) continue;
    const std::string columns = std::to_string(gap.first + 1) + "-" + std::to_string(gap.last + 1);
    if (IsDigit(held.front()) && IsDigit(line[gap.first - 1])) {
      findings.Error(file, number,
                     "the " + std::string(gap.field) + " runs on into column " +
                         std::to_string(gap.first + 1) + ": the door reads only " +
                         Quoted(line.substr(gap.fieldStart, gap.first - gap.fieldStart)));
    } else {
      findings.Warning(file, number,
                       "columns " + columns + " hold " + Quoted(TrimBlanks(held)) +
                           ", which the door does not read");
    }
  }
}

void CheckItem(const SaleItem& item, std::string_view line, std::size_t number,
               Findings& findings) {
  const std::string file(kChargeConfigName);
  if (TrimBlanks(line).empty()) {
    findings.Error(file, number,
                   "an empty line before the end marker: the door offers it as an item with no "
                   "price, time or level");
    return;
  }
  if (line.find('\t') != std::string_view::npos) {
    findings.Warning(file, number,
                     "holds a tab: the columns are counted in characters, a tab is one");
  }

  const std::string price = TrimBlanks(item.price);
  const std::string recorded = OrderLinePrice(item.price);
  if (price.empty()) {
    findings.Error(file, number, "no price in columns 1-7");
  } else if (!AllDigits(recorded)) {
    findings.Error(file, number,
                   "the price " + Quoted(item.price) +
                       " is not a number: the order line would carry " + Quoted(recorded));
  } else if (!PriceCents(item.price)) {
    // The order line carries the price's digits without its point: they are cents only when
    // the price has two decimals.
    findings.Error(file, number,
                   "the price " + Quoted(item.price) +
                       " is not dollars and cents (such as 25.00): the merchant would see " +
                       Quoted(recorded) + " on the order line, read as " +
                       MoneyText(std::stoll(recorded)));
  } else if (price.find('$') != std::string::npos) {
    findings.Warning(file, number,
                     "the price " + Quoted(item.price) +
                         " carries its own $: the door's screens put one before it, and the "
                         "caller sees $" +
                         price);
  }

  const std::string_view minutes = item.minutes.View();
  if (line.size() < kMinutesColumn) {
    findings.Error(file, number,
                   "cut before the minutes column (12-15): the door would write an empty time "
                   "and an empty security level into the caller's account");
  } else if (minutes != kUnchangedMinutes) {
    const std::string value = TrimBlanks(minutes);
    if (value == "0") {
      // A line cut right after its 0 is reported as cut, below.
      if (line.size() >= kLevelColumn) {
        findings.Error(file, number,
                       "the minutes " + Quoted(minutes) +
                           " are not exactly 0 and three blanks: the door would write 0 as the "
                           "caller's time instead of leaving it unchanged");
      }
    } else if (!AllDigits(value)) {
      findings.Error(file, number, "the minutes " + Quoted(minutes) + " are not a whole number");
    }
  }

  const std::string_view level = item.securityLevel.View();
  if (line.size() >= kMinutesColumn && line.size() < kLevelColumn) {
    const bool zeroCut = minutes != kUnchangedMinutes && TrimBlanks(minutes) == "0";
    findings.Error(
        file, number,
        std::string("cut after the minutes column: the security level (columns "
                    "21-23) is empty, and the door would clear the buyer's level") +
            (zeroCut ? ", and write 0 as the caller's time, the 0 lacking its blanks" : ""));
  } else if (line.size() >= kLevelColumn && level != kUnchangedLevel) {
    const std::string value = TrimBlanks(level);
    if (value == "0") {
      findings.Error(file, number,
                     "the security level " + Quoted(level) +
                         " is not exactly 0 and two blanks: the door would set the buyer's "
                         "level to 0 instead of leaving it unchanged");
    } else if (!AllDigits(value) || std::stoi(value) < 1 || std::stoi(value) > 255) {
      findings.Error(file, number,
                     "the security level " + Quoted(level) + " is not a level from 1 to 255");
    }
  }

  if (TrimBlanks(item.description).empty()) {
    // A line cut short is reported above.
    if (line.size() >= kLevelColumn) {
      findings.Warning(file, number, "no description in columns 28-62");
    }
  } else if (line.size() > kDescriptionEnd && !TrimBlanks(line.substr(kDescriptionEnd)).empty()) {
    findings.Warning(
        file, number,
        "the description is longer than 35 characters: the door shows " + Quoted(item.description));
  }
  CheckGaps(line, number, findings);
  if (HoldsUtf8(item.description)) {
    findings.Warning(file, number,
                     "the description is written in UTF-8: callers see its bytes as code page "
                     "437 characters; save TALLYPAY.DAT in code page 437");
  }
  if (item.description.View().find(kFieldSeparator) != std::string_view::npos) {
    findings.Warning(file, number,
                     "the description holds \",\": order lines with it cannot be split back "
                     "into their fields");
  }
}

}  // namespace

ChargeFileContent CheckChargeConfig(std::string_view bytes, Findings& findings) {
  const std::string file(kChargeConfigName);
  // The door's own reading, and the lines it read it from.
  ChargeFileContent content = ParseChargeConfig(bytes);
  const std::vector<std::string> lines = SplitHostLines(bytes);
  const auto line = [&lines](std::size_t n) -> std::string_view {
    return n <= lines.size() ? std::string_view(lines[n - 1]) : std::string_view();
  };

  const std::string_view intro = content.chargeConfig.introOption.View();
  if (intro != "BYPASS" && UpperCase(TrimBlanks(intro)) == "BYPASS") {
    findings.Warning(file, kIntroOptionLine,
                     Quoted(intro) + " is not exactly BYPASS: the intro screen is shown");
  }
  const std::string_view orderFile = line(kOrderFileNameLine);
  if (TrimBlanks(orderFile).empty()) {
    findings.Error(file, kOrderFileNameLine, "names no order file: the door ends at start-up");
  } else if (orderFile.size() > content.chargeConfig.orderFileName.kCapacity) {
    findings.Warning(file, kOrderFileNameLine,
                     "the order file name is longer than 40 characters: the door writes to " +
                         Quoted(content.chargeConfig.orderFileName));
  }
  const std::string_view sellerId = content.chargeConfig.sellerId.View();
  if (sellerId.empty()) {
    findings.Warning(file, kSellerIdLine,
                     "no seller id: every order line starts with an empty field");
  } else if (sellerId.find(kFieldSeparator) != std::string_view::npos) {
    findings.Warning(file, kSellerIdLine,
                     "the seller id holds \",\": the order lines cannot be split back into their "
                     "fields");
  }

  // The item lines up to the end marker, as many as there are.
  std::size_t marker = 0;
  for (std::size_t n = kFirstItemLine; n <= lines.size(); ++n) {
    if (line(n).substr(0, kEndMarker.size()) == kEndMarker) {
      marker = n;
      break;
    }
  }
  const std::size_t itemLines =
      marker != 0 ? marker - kFirstItemLine
                  : (lines.size() >= kFirstItemLine ? lines.size() - kFirstItemLine + 1 : 0);

  // The items begin on line 16 whatever the lines above hold: a header line missing or one too
  // many moves every item to another letter.
  bool firstLineIsHeader = false;
  if (LooksLikeItemLine(line(kFirstItemLine - 1))) {
    findings.Error(file, kFirstItemLine - 1,
                   "an item line where the last of the 15 header lines belongs: a header line "
                   "is missing above, so the door skips this item and offers the next one under "
                   "[A]");
  } else if (lines.size() > kFirstItemLine && !LooksLikeItemLine(line(kFirstItemLine)) &&
             !TrimBlanks(line(kFirstItemLine)).empty() &&
             line(kFirstItemLine).substr(0, kEndMarker.size()) != kEndMarker &&
             LooksLikeItemLine(line(kFirstItemLine + 1))) {
    findings.Error(file, kFirstItemLine,
                   "the first item line holds no item: a header line too many above, so the "
                   "door offers this line as item [A] and every item one letter late");
    firstLineIsHeader = true;  // what else is wrong with it as an item is beside the point
  }
  for (int n = firstLineIsHeader ? 2 : 1; n <= content.itemTable.count; ++n) {
    const std::size_t number = kFirstItemLine + static_cast<std::size_t>(n) - 1;
    CheckItem(content.itemTable.Item(n), line(number), number, findings);
  }
  if (marker == 0) {
    if (itemLines == 0) {
      findings.Error(
          file, 0,
          "no item lines and no end marker (" + std::string(kEndMarker) + ") after line 15");
    } else {
      findings.Error(file, lines.size(),
                     "no end marker (" + std::string(kEndMarker) +
                         ") after the items: the door never offers this last line's item");
    }
  }
  if (itemLines > static_cast<std::size_t>(kMaxItems)) {
    findings.Warning(file, kFirstItemLine + kMaxItems,
                     "more than 25 items: only the first 25 are offered, this line's and the " +
                         std::to_string(itemLines - kMaxItems - 1) + " after it are not");
  }
  if (content.itemTable.count == 0 && itemLines == 0 && marker != 0) {
    findings.Warning(file, marker, "no items before the end marker: the door offers nothing");
  }
  return content;
}

}  // namespace tallypay

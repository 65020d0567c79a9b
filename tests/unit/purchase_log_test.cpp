#include "orders/purchase_log.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "orders/error_log.h"

namespace tallypay {
namespace {

constexpr std::string_view kHead =
    "User Name    : JOHN DOE\r\n"
    "Purchased    : Gold membership\r\n"
    "Today's Date : 7-4-1997\r\n"
    "Amount       :   25.00\r\n";
constexpr std::string_view kTail =
    "\r\n"
    "=================================================\r\n"
    "  \r\n";

struct EntryCase {
  const char* name;
  std::string_view methodCode;
  std::array<std::string_view, 5> note;
  std::string_view middle;       // between the amount line and the closing lines
  std::string_view typing = {};  // the line still being typed when the call ended
};

TEST(BuildChargeLogEntry, Layout) {
  const EntryCase cases[] = {
      {"card, no note", "P", {}, "Method       : Credit Card\r\n"},
      {"check", "C", {}, "Method       : Checking Withdraw\r\n"},
      {"savings", "S", {}, "Method       : Savings Withdraw\r\n"},
      {"no method line for another code", "X", {}, ""},
      {"note lines after an empty first line are not logged",
       "P",
       {"", "LATE"},
       "Method       : Credit Card\r\n"},
      {"three note lines, then the empty ones",
       "C",
       {"THANKS", "FOR THE", "UPGRADE"},
       "Method       : Checking Withdraw\r\n"
       "JOHN DOE left you this message:\r\n"
       "THANKS\r\nFOR THE\r\nUPGRADE\r\n\r\n\r\n"},
      {"control bytes in the note become blanks",
       "S",
       {"HI\x1b[2J\rUser Name    : X\x7f", "A\tB", "\a", "4", "5"},
       "Method       : Savings Withdraw\r\n"
       "JOHN DOE left you this message:\r\n"
       "HI [2J User Name    : X \r\nA B\r\n \r\n4\r\n5\r\n"},
      {"a line cut short by the end of the call is kept after the ended ones",
       "P",
       {"THANKS"},
       "Method       : Credit Card\r\n"
       "JOHN DOE left you this message:\r\n"
       "THANKS\r\nFOR TH\r\n\r\n\r\n\r\n",
       "FOR TH"},
      {"the first line cut short is a note too",
       "P",
       {},
       "Method       : Credit Card\r\n"
       "JOHN DOE left you this message:\r\n"
       "HEL\r\n\r\n\r\n\r\n\r\n",
       "HEL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.itemTable.Item(1) = {"  99.00", "10  ", "20 ", "Bronze"};
    session.itemTable.Item(2) = {"  25.00", "30  ", "100", "Gold membership"};
    session.itemTable.count = 2;
    session.selectedItem = 2;
    session.paymentRecord.methodCode = c.methodCode;
    PurchaseNote note;
    for (std::size_t i = 0; i < c.note.size(); ++i) note.lines[i] = c.note[i];
    note.typing = c.typing;
    const ClockStamp stamp = MakeClockStamp({.year = 1997, .month = 7, .day = 4});

    EXPECT_EQ(BuildChargeLogEntry(SelectedPurchase(session), "JOHN DOE", stamp, note),
              std::string(kHead) + std::string(c.middle) + std::string(kTail));
  }
}

TEST(ErrorLogLine, TimeOfDayThenMessage) {
  const struct {
    LocalTime now;
    std::string_view line;
  } cases[] = {
      {{.hour = 14, .minute = 5, .second = 9},
       "14:05:09: YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!\r\n"},
      {{.hour = 0, .minute = 0, .second = 0},
       "00:00:00: YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ErrorLogLine("YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!", c.now), c.line);
  }
}

}  // namespace
}  // namespace tallypay

// Laying out a CHARGE.LOG entry.
#include "orders/purchase_log.h"

#include "text/text.h"

namespace tallypay {
namespace {

std::string_view MethodText(std::string_view methodCode) {
  if (methodCode == "P") return "Credit Card";
  if (methodCode == "C") return "Checking Withdraw";
  if (methodCode == "S") return "Savings Withdraw";
  if (methodCode == "O") return "Paid Online";
  return {};
}

// The note is read when the sysop views the log: a control byte in it could forge a log line or
// send escape sequences to the sysop's terminal, so each becomes a blank.
std::string NoteText(std::string_view typed) {
  std::string line(typed);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return line;
}

void AddLine(std::string& entry, std::string_view line) {
  entry += line;
  entry += "\r\n";
}

}  // namespace

std::array<Text<75>, 5> NoteAsTyped(const PurchaseNote& purchaseNote) {
  std::array<Text<75>, 5> lines = purchaseNote.lines;
  // By index: g++ 12 at -O2 drops the store when this loop is a range-for that breaks.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].Empty()) {
      lines[n].Assign(purchaseNote.typing);
      break;
    }
  }
  return lines;
}

std::string BuildChargeLogEntry(const Purchase& purchase, std::string_view userName,
                                const ClockStamp& stamp, const PurchaseNote& purchaseNote) {
  const SaleItem& item = purchase.item;
  const std::array<Text<75>, 5> note = NoteAsTyped(purchaseNote);

  std::string entry;
  AddLine(entry, std::string("User Name    : ") + std::string(userName));
  AddLine(entry, "Purchased    : " + item.description.Str());
  AddLine(entry, "Today's Date : " + DateText(stamp));
  AddLine(entry, "Amount       : " + item.price.Str());
  if (const auto method = MethodText(purchase.paymentRecord.methodCode); !method.empty()) {
    AddLine(entry, "Method       : " + std::string(method));
  }
  if (!purchase.orderNumber.empty()) AddLine(entry, "Order Number : " + purchase.orderNumber);
  if (!note.front().Empty()) {
    AddLine(entry, std::string(userName) + " left you this message:");
    for (const auto& line : note) AddLine(entry, NoteText(line));
  }
  AddLine(entry, "");
  AddLine(entry, Repeat("=", 49));
  AddLine(entry, "  ");
  return entry;
}

}  // namespace tallypay

// The online payment screen: the item, the link's QR code beside it for ANSI callers (text only
// for ASCII and RIP callers, and for a link too long to draw), the link as text, and the waiting
// line counting down in place; then the wait, in rounds of the door kit's key wait and questions
// to the checkout program.
#include "menus/online_payment.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/colored_pieces.h"
#include "menus/qr_code.h"
#include "orders/error_log.h"
#include "text/text.h"

namespace tallypay {

using enum PcColor;

namespace {

// The window's rows 1-21 hold the code (a version 5 code, 106 bytes of link, with its quiet
// zone), row 23 the waiting line; the text beside the code needs 33 columns.
constexpr int kCodeColumns = 44;
constexpr int kCodeRows = 21;
constexpr int kWaitingRow = 23;
// Lines end before the last column: a terminal that wraps there would move on a row.
constexpr std::size_t kLineWidth = 79;
// How long "Payment received" stands before the thank-you screen.
constexpr std::int64_t kReceivedMilliseconds = 2000;

// Code page 437 has no ellipsis: three full stops stand for one.
constexpr std::string_view kWaiting = "Waiting for your payment... ";
constexpr std::string_view kCancelKey = " (Q = cancel)";

// The text in lines of at most width, broken between words (a word longer than a line is cut).
std::vector<std::string> WordWrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::exchange(line, {}));
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A link in pieces of width: a link has no place to break but where it must.
std::vector<std::string> LinkLines(std::string_view link, std::size_t width) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < link.size(); at += width) {
    lines.emplace_back(link.substr(at, width));
  }
  return lines;
}

std::string TimeText(long seconds) {
  const long minutes = seconds / 60;
  const long rest = seconds % 60;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// The waiting line as long as the longest one (60:00), so that each one covers the last.
std::string WaitingLine(long seconds) {
  std::string line = std::string(kWaiting) + TimeText(seconds) + std::string(kCancelKey);
  const std::size_t longest = kWaiting.size() + 5 + kCancelKey.size();
  line.resize(std::max(line.size(), longest), ' ');
  return line;
}

// Written over the waiting line, from its first column.
void OverWaitingLine(Door& door, std::string_view text) {
  std::string line(text);
  line.resize(std::max(line.size(), WaitingLine(0).size()), ' ');
  door.DoorWrite("\r");
  door.DoorWrite(line);
}

void WriteAt(Door& door, int column, int row, PcColor color, std::string_view text) {
  door.DoorGotoXY(column, row);
  door.DoorSetColor(color, black);
  door.DoorWrite(text);
}

std::string AmountText(const Purchase& purchase) {
  return "$" + TrimBlanks(purchase.item.price.View());
}

// The code and beside it the item, the order number, the words and the link; the waiting line
// is written below.
void DrawWithCode(Door& door, const Purchase& purchase, std::string_view link,
                  const std::vector<std::string>& code, std::string_view note) {
  door.DoorClrScr();
  for (std::size_t row = 0; row < code.size(); ++row) {
    door.DoorGotoXY(1, static_cast<int>(row) + 1);
    // Dark modules on a light ground, as a printed code is.
    door.DoorSetColor(black, lightGray);
    door.DoorWrite(code[row]);
  }
  const int column = static_cast<int>(code.front().size()) + 3;
  const std::size_t width = kLineWidth - static_cast<std::size_t>(column) + 1;
  int row = 2;
  WriteAt(door, column, row, yellow, "Pay online");
  row += 2;
  for (const std::string& line : WordWrap(TrimBlanks(purchase.item.description.View()), width)) {
    WriteAt(door, column, row++, yellow, line);
  }
  WriteAt(door, column, row, white, "Amount : ");
  door.DoorSetColor(lightRed, black);
  door.DoorWrite(AmountText(purchase));
  WriteAt(door, column, ++row, white, "Order  : " + purchase.orderNumber);
  row += 2;
  for (const std::string& line : WordWrap(
           "Scan the code with your phone's camera, or open this link in your browser:", width)) {
    WriteAt(door, column, row++, lightGray, line);
  }
  ++row;
  for (const std::string& line : LinkLines(link, width)) WriteAt(door, column, row++, white, line);
  ++row;
  for (const std::string& line : WordWrap(note, width)) WriteAt(door, column, row++, yellow, line);
  door.DoorSetColor(lightGray, black);
}

void DrawAsText(Door& door, const Purchase& purchase, std::string_view link,
                std::string_view note) {
  door.DoorClrScr();
  door.DoorWriteLn("");
  door.DoorSetColor(yellow, black);
  door.DoorWriteLn("Pay online with your phone or browser");
  door.DoorWriteLn("");
  WritePieces(door, {{yellow, purchase.item.description.View()}, {white, " Amount : "}});
  door.DoorSetColor(lightRed, black);
  door.DoorWriteLn(AmountText(purchase));
  door.DoorSetColor(white, black);
  door.DoorWriteLn("Order  : " + purchase.orderNumber);
  door.DoorWriteLn("");
  door.DoorSetColor(lightGray, black);
  door.DoorWriteLn("Open this link in your browser, or on your phone:");
  door.DoorWriteLn("");
  door.DoorSetColor(white, black);
  for (const std::string& line : LinkLines(link, kLineWidth)) door.DoorWriteLn(line);
  door.DoorWriteLn("");
  if (!note.empty()) {
    door.DoorSetColor(yellow, black);
    for (const std::string& line : WordWrap(note, kLineWidth)) door.DoorWriteLn(line);
    door.DoorWriteLn("");
  }
  door.DoorSetColor(lightGray, black);
}

// The payment screen with a note below the link, up to the line at its foot (the waiting line
// or the continuation prompt); the cursor is left at that line's start.
void DrawPaymentScreen(Door& door, const Session& session, const OnlineCheckout& checkout,
                       const Purchase& purchase, std::string_view link, std::string_view note) {
  if (session.emulation == "ANS") {
    if (const auto code = DrawQrCode(link, kCodeColumns, kCodeRows)) {
      DrawWithCode(door, purchase, link, *code, note);
      door.DoorGotoXY(1, kWaitingRow);
      return;
    }
    LogError(checkout.Desk(), "THE PAYMENT LINK OF ORDER " + purchase.orderNumber + " (" +
                                  std::to_string(link.size()) +
                                  " BYTES) IS TOO LONG FOR A QR CODE ON THE "
                                  "CALLER'S SCREEN, WHICH DRAWS " +
                                  std::to_string(LongestQrLink()) +
                                  " AT MOST: SHOWN AS TEXT ONLY!");
  }
  DrawAsText(door, purchase, link, note);
}

// A message, then back to the payment-method menu after the continuation prompt.
void Notice(Door& door, std::initializer_list<std::string_view> lines) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorSetColor(yellow, black);
  for (const std::string_view line : lines) door.DoorWriteLn("  " + std::string(line));
  door.WriteBlankLines(2);
  door.PressEnterPrompt();
}

constexpr std::string_view kLaterUpgrade =
    "Should it still go through, your account is upgraded on your next visit.";

std::optional<Purchase> Received(Door& door, OnlineCheckout& checkout) {
  checkout.waiting->paid = true;
  door.DoorSetColor(lightGreen, black);
  OverWaitingLine(door, "Payment received - thank you!");
  door.DoorSetColor(lightGray, black);
  (void)door.DoorGetKeyWithin(kReceivedMilliseconds);
  return checkout.waiting->purchase;
}

enum class Leaving { canceled, timeUp, programFailed };

// The caller leaves the wait, or the wait leaves the caller: the program cancels what it can,
// and is asked once more, since a payment may have gone through at that very moment.
std::optional<Purchase> Leave(Door& door, OnlineCheckout& checkout, Leaving why) {
  door.DoorSetColor(lightGray, black);
  OverWaitingLine(door, "Cancelling the payment...");
  door.Pause(0);
  const Purchase purchase = checkout.waiting->purchase;
  checkout.Cancel(purchase);
  const Result<PaymentState> state = checkout.State(purchase);
  if (state && *state == PaymentState::paid) return Received(door, checkout);
  // Neither paid nor over: kept, for the caller's next visit.
  const bool open = !state || *state == PaymentState::open;
  if (open) checkout.KeepPending(*checkout.waiting);
  checkout.waiting.reset();
  const std::string_view first = why == Leaving::timeUp ? "No payment came in time."
                                 : why == Leaving::programFailed
                                     ? "The payment could not be checked just now."
                                     : "The payment was cancelled.";
  if (open) {
    Notice(door, {first, kLaterUpgrade});
  } else {
    Notice(door, {first, "Nothing was charged."});
  }
  return std::nullopt;
}

std::optional<Purchase> WaitForPayment(Door& door, OnlineCheckout& checkout) {
  const CheckoutTimes& times = checkout.Times();
  const std::uint64_t begin = door.Milliseconds();
  const std::uint64_t waitEnd =
      begin + static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(times.wait).count());
  const auto poll = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(times.poll).count());
  std::uint64_t nextQuestion = begin + poll;
  long shown = -1;
  for (;;) {
    std::uint64_t now = door.Milliseconds();
    if (now >= waitEnd) return Leave(door, checkout, Leaving::timeUp);
    if (now >= nextQuestion) {
      const Result<PaymentState> state = checkout.State(checkout.waiting->purchase);
      now = door.Milliseconds();
      nextQuestion = now + poll;
      if (!state) return Leave(door, checkout, Leaving::programFailed);
      if (*state == PaymentState::paid) return Received(door, checkout);
      if (*state != PaymentState::open) {
        checkout.waiting.reset();
        if (*state == PaymentState::expired) {
          Notice(door, {"The payment link has expired.", "Nothing was charged."});
        } else {
          Notice(door, {"The payment was cancelled.", "Nothing was charged."});
        }
        return std::nullopt;
      }
      if (now >= waitEnd) continue;
    }
    // Never past the caller's time: the door ends then, and the payment is kept.
    const long seconds =
        std::min(static_cast<long>((waitEnd - now + 999) / 1000), std::max(0L, door.SecondsLeft()));
    if (seconds != shown) {
      door.DoorSetColor(lightCyan, black);
      door.DoorWrite("\r" + WaitingLine(seconds));
      door.DoorSetColor(lightGray, black);
      shown = seconds;
    }
    // Up to the countdown's next second, or the next question.
    const std::uint64_t intoSecond = (waitEnd - now) % 1000;
    const std::uint64_t nextSecond = now + (intoSecond == 0 ? 1000 : intoSecond);
    const std::uint64_t wake = std::min({nextSecond, nextQuestion, waitEnd});
    const std::optional<std::uint8_t> key =
        door.DoorGetKeyWithin(static_cast<std::int64_t>(wake - now));
    if (key && UpperCaseChar(static_cast<char>(*key)) == 'Q') {
      return Leave(door, checkout, Leaving::canceled);
    }
  }
}

}  // namespace

std::optional<Purchase> PayOnline(Door& door, const Session& session, OnlineCheckout& checkout) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorSetColor(lightGray, black);
  door.DoorWriteLn("  Asking for a payment link...");
  // The caller sees it while the program works.
  door.Pause(0);
  CheckoutStart reply;
  const Result<WaitedPayment> started = checkout.Start(SelectedPurchase(session), reply);
  if (!started) {
    Notice(door, {"Paying online is not possible just now.", "Please choose another way to pay."});
    return std::nullopt;
  }
  if (!started->waits) {
    // Confirmed by the merchant's own hand, later: nothing to wait for here.
    checkout.KeepPending(*started);
    DrawPaymentScreen(door, session, checkout, started->purchase, reply.url,
                      "Your account is upgraded on your next visit, once the merchant has your "
                      "payment.");
    door.PressEnterPrompt();
    EndDoor(0);
  }
  DrawPaymentScreen(door, session, checkout, started->purchase, reply.url, "");
  checkout.waiting = *started;
  return WaitForPayment(door, checkout);
}

std::size_t LongestQrLink() {
  return LongestDrawnLink(kCodeColumns, kCodeRows);
}

void ShowSettledPayment(Door& door, const Purchase& purchase) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorSetColor(lightGreen, black);
  door.DoorWriteLn("  Your online payment has come in - thank you!");
  door.DoorWriteLn("");
  door.DoorSetColor(yellow, black);
  door.DoorWriteLn("  " + TrimBlanks(purchase.item.description.View()) + "   " + AmountText(purchase) +
                   "   Order " + purchase.orderNumber);
  door.DoorWriteLn("");
  door.DoorSetColor(lightGray, black);
  door.DoorWriteLn("  Your account has been upgraded; the upgrade is yours when you are back on");
  door.DoorWriteLn("  the BBS.");
  door.WriteBlankLines(2);
  door.PressEnterPrompt();
}

}  // namespace tallypay

// The screens of a shop: each drawn once as coloured lines, then written in the three emulations.
#include "check/screen_set.h"

#include <algorithm>

#include "check/screen_art.h"
#include "menus/completion_screens.h"
#include "menus/payment_menu.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {
namespace {

using enum PcColor;

constexpr std::size_t kBoxWidth = 77;  // with the blank before it no line passes column 78
constexpr std::size_t kInner = kBoxWidth - 2;
constexpr std::size_t kDescriptionWidth = decltype(SaleItem::description)::kCapacity;
// Up to this many items the menu has its banner, up to the next one column.
constexpr int kBannerItems = 9;
constexpr int kOneColumnItems = 14;
constexpr std::size_t kTwoColumnDescription = 22;

// The line art, as constants: clang 14 cannot take a _cp437 literal in a local's initializer.
constexpr std::string_view kShadeIn = "░▒▓"_cp437;
constexpr std::string_view kShadeOut = "▓▒░"_cp437;
constexpr std::string_view kLowerHalf = "▄"_cp437;
constexpr std::string_view kUpperHalf = "▀"_cp437;
constexpr std::string_view kFullBlock = "█"_cp437;
constexpr std::string_view kCaptionOpen = "╡ "_cp437;
constexpr std::string_view kCaptionClose = " ╞"_cp437;
constexpr std::string_view kTopLeft = "╔═══"_cp437;
constexpr std::string_view kDouble = "═"_cp437;
constexpr std::string_view kTopRight = "╗"_cp437;
constexpr std::string_view kRuleLeft = "╟"_cp437;
constexpr std::string_view kSingle = "─"_cp437;
constexpr std::string_view kRuleRight = "╢"_cp437;
constexpr std::string_view kBottomLeft = "╚"_cp437;
constexpr std::string_view kBottomRight = "╝"_cp437;
constexpr std::string_view kSide = "║"_cp437;

std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  return out + Blanks(width - out.size());
}

std::size_t Width(const std::vector<ArtPiece>& pieces) {
  std::size_t width = 0;
  for (const ArtPiece& piece : pieces) width += piece.text.size();
  return width;
}

// The sysop's texts go into screen files: a control byte there would act on the caller's
// terminal.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return out;
}

// Words filled into lines of at most width characters; a word longer than that is cut.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, std::min(end - start, width));
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// "T H E   S H O P": capitals with a blank between letters and three between words.
std::string Spaced(std::string_view title) {
  std::string out;
  for (const char c : title) {
    if (c == ' ') {
      out += "   ";
    } else {
      if (!out.empty() && out.back() != ' ') out += ' ';
      out += UpperCaseChar(c);
    }
  }
  return out;
}

// ---- the pieces of every screen --------------------------------------------------------------

// Three rows: a shaded bar with the title in the middle, spaced out where it fits.
void Banner(ScreenArt& art, std::string_view title) {
  const std::string_view edge = kShadeIn;
  const std::string_view edgeBack = kShadeOut;
  const std::size_t room = kInner - 2 * edge.size() - 2;  // a blank either side of the title
  std::string label = Spaced(title);
  if (label.size() > room) label = std::string(title.substr(0, room));
  label = " " + label + " ";
  const std::size_t free = kInner - 2 * edge.size() - label.size();
  const std::size_t side = free / 2;
  const std::size_t rest = free - side;
  art.Decoration({{" "}, {Repeat(kLowerHalf, kBoxWidth), blue}});
  // A RIP scene has the title in its bar already.
  art.Decoration({{" "},
                  {std::string(kFullBlock), blue},
                  {Blanks(side), blue, blue},
                  {std::string(edge), lightBlue, blue},
                  {label, yellow, blue},
                  {std::string(edgeBack), lightBlue, blue},
                  {Blanks(rest), blue, blue},
                  {std::string(kFullBlock), blue}});
  art.Decoration({{" "}, {Repeat(kUpperHalf, kBoxWidth), blue}});
}

void Centred(ScreenArt& art, std::vector<ArtPiece> pieces) {
  const std::size_t used = std::min(Width(pieces), kBoxWidth);
  pieces.insert(pieces.begin(), ArtPiece{Blanks(1 + (kBoxWidth - used) / 2)});
  art.Line(std::move(pieces));
}

void BoxTop(ScreenArt& art, std::string_view caption) {
  std::string framed;
  if (!caption.empty()) {
    framed = std::string(kCaptionOpen) + std::string(caption.substr(0, kInner - 8)) +
             std::string(kCaptionClose);
  }
  const std::size_t fill = kBoxWidth - 2 - framed.size() - 3;
  art.Line({{" "},
            {std::string(kTopLeft), cyan},
            {framed, white},
            {Repeat(kDouble, fill) + std::string(kTopRight), cyan}},
           std::string(caption));
}

void BoxRule(ScreenArt& art) {
  art.Decoration(
      {{" "}, {std::string(kRuleLeft) + Repeat(kSingle, kInner) + std::string(kRuleRight), cyan}});
}

void BoxBottom(ScreenArt& art) {
  art.Decoration(
      {{" "},
       {std::string(kBottomLeft) + Repeat(kDouble, kInner) + std::string(kBottomRight), cyan}});
}

// A row inside the box, padded to its width (pieces past it cut).
void BoxRow(ScreenArt& art, std::vector<ArtPiece> pieces = {}) {
  std::string text;
  std::vector<ArtPiece> fitted;
  std::size_t used = 0;
  for (ArtPiece& piece : pieces) {
    piece.text = piece.text.substr(0, kInner - used);
    used += piece.text.size();
    text += piece.text;
    fitted.push_back(std::move(piece));
  }
  std::vector<ArtPiece> row = {{" "}, {std::string(kSide), cyan}};
  row.insert(row.end(), fitted.begin(), fitted.end());
  row.push_back({Blanks(kInner - used)});
  row.push_back({std::string(kSide), cyan});
  art.Line(std::move(row), text);
}

// A paragraph in the box, three blanks in from its left side.
void BoxParagraph(ScreenArt& art, std::string_view text, PcColor color) {
  for (const std::string& line : Wrapped(text, kInner - 6)) BoxRow(art, {{"   "}, {line, color}});
}

std::vector<ArtPiece> Key(std::string_view key) {
  return {{" [", lightBlue}, {std::string(key), lightRed}, {"]", lightBlue}};
}

std::vector<ArtPiece> Joined(std::vector<std::vector<ArtPiece>> parts) {
  std::vector<ArtPiece> all;
  for (std::vector<ArtPiece>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- what the items say ----------------------------------------------------------------------

std::string Letter(int n) {
  return std::string(1, kMenuAlphabet[static_cast<std::size_t>(n - 1)]);
}

// "$  10.00": the price right-aligned, as the menu's column shows it.
std::string Price(const SaleItem& item) {
  const std::string price = Printable(TrimBlanks(item.price));
  return "$" + Blanks(decltype(SaleItem::price)::kCapacity - price.size()) + price;
}

std::string Description(const SaleItem& item) {
  return Printable(TrimBlanks(item.description));
}

struct Gives {
  std::string level;    // empty when the item leaves it
  std::string minutes;  // empty when the item leaves them
};

Gives WhatItGives(const SaleItem& item) {
  Gives gives;
  if (item.securityLevel != kUnchangedLevel)
    gives.level = Printable(TrimBlanks(item.securityLevel));
  if (item.minutes != kUnchangedMinutes) gives.minutes = Printable(TrimBlanks(item.minutes));
  return gives;
}

// "level 80 + 90 min", for a column.
std::string ShortGives(const SaleItem& item) {
  const Gives gives = WhatItGives(item);
  std::string out = gives.level.empty() ? "" : "level " + gives.level;
  if (!gives.minutes.empty()) out += (out.empty() ? "" : " + ") + gives.minutes + " min";
  return out;
}

// "security level 80 and 90 more minutes online", for a sentence; empty for neither.
std::string LongGives(const SaleItem& item) {
  const Gives gives = WhatItGives(item);
  std::string out = gives.level.empty() ? "" : "security level " + gives.level;
  if (!gives.minutes.empty()) {
    out += (out.empty() ? "" : " and ") + gives.minutes + " more minutes online";
  }
  return out;
}

// ---- the screens -----------------------------------------------------------------------------

struct Screen {
  std::string base;
  ScreenArt art;
  std::string title;    // of the RIP scene
  bool clears = false;  // the door does not clear the screen before this one
};

std::string ShopName(const Merchant& merchant) {
  return merchant.name.empty() ? "Items for sale" : merchant.name;
}

// MAIN and EXTEND: every item in a box, its letter, price and description (and on the menu what
// it gives), in two columns when there are many.
Screen ItemTableScreen(const ScreenSetInput& input, std::string base, std::string_view title,
                       std::string_view caption, bool gives,
                       const std::vector<std::string>& instructions) {
  Screen screen{std::move(base), {}, std::string(title), true};
  ScreenArt& art = screen.art;
  const ItemTable& items = input.items;
  if (items.count <= kBannerItems) {
    Banner(art, title);
    art.Blank();
  } else {
    Centred(art, {{std::string(title), yellow}});
  }
  BoxTop(art, caption);
  if (items.count <= kOneColumnItems) {
    BoxRow(art, {{"  Key  " + Padded("Price", 8) + "  " +
                      (gives ? Padded("Item", kDescriptionWidth) + " You get" : "Item"),
                  white}});
    BoxRule(art);
    for (int n = 1; n <= items.count; ++n) {
      const SaleItem& item = items.Item(n);
      BoxRow(art, Joined({{{" "}},
                          Key(Letter(n)),
                          {{"  "},
                           {Price(item), yellow},
                           {"  "},
                           {Padded(Description(item), kDescriptionWidth), white},
                           {" "},
                           {gives ? ShortGives(item) : "", lightGreen}}}));
    }
  } else {
    const int rows = (items.count + 1) / 2;
    auto column = [&](int n) {
      const SaleItem& item = items.Item(n);
      return Joined({Key(Letter(n)),
                     {{" "},
                      {Price(item), yellow},
                      {" "},
                      {Padded(Description(item), kTwoColumnDescription), white}}});
    };
    for (int row = 1; row <= rows; ++row) {
      std::vector<ArtPiece> pieces = column(row);
      if (row + rows <= items.count) {
        pieces.push_back({" "});
        const std::vector<ArtPiece> second = column(row + rows);
        pieces.insert(pieces.end(), second.begin(), second.end());
      }
      BoxRow(art, std::move(pieces));
    }
  }
  BoxBottom(art);
  if (items.count <= kOneColumnItems) art.Blank();
  for (const std::string& line : instructions) art.Line({{"   "}, {line, lightGray}});
  return screen;
}

// What an item's screens say happens to the caller's account.
std::vector<std::string> AccountLines(const SaleItem& item, UpgradeReach reach,
                                      bool afterPurchase) {
  const std::string gives = LongGives(item);
  if (gives.empty()) return {};
  switch (reach) {
    case UpgradeReach::byDoor:
      if (afterPurchase) {
        // A purchase never lowers a level the caller has.
        return {"Your account now carries " +
                    std::string(WhatItGives(item).level.empty() ? "" : "at least ") + gives + ".",
                "It takes effect as soon as you are back in the BBS."};
      }
      return {"You get " + gives + ", on your account as soon as you are back in the BBS."};
    case UpgradeReach::byHand:
      if (afterPurchase) {
        return {"Your order for " + gives + " is recorded.",
                "This door does not change your account: the sysop sets it up by hand."};
      }
      return {"You get " + gives + ".",
              "This door does not change your account: the sysop sets it up by hand."};
    case UpgradeReach::unknown:
      if (afterPurchase) return {"Your order for " + gives + " is recorded."};
      return {"You get " + gives + "."};
  }
  return {};
}

Screen ItemScreen(const ScreenSetInput& input, int n) {
  const SaleItem& item = input.items.Item(n);
  Screen screen{"EXTEND_" + Letter(n), {}, "Item " + Letter(n)};
  ScreenArt& art = screen.art;
  Banner(art, "Item " + Letter(n));
  art.Blank();
  BoxTop(art, Description(item));
  BoxRow(art);
  BoxRow(art, {{"   Price:  "}, {Price(item), yellow}});
  BoxRow(art);
  for (const std::string& line : AccountLines(item, input.reach, false)) {
    BoxParagraph(art, line, lightGreen);
  }
  BoxRow(art);
  BoxParagraph(art, "Press " + Letter(n) + " at the menu to buy it.", lightGray);
  BoxRow(art);
  BoxBottom(art);
  return screen;
}

Screen PaymentScreen() {
  Screen screen{"TRANS", {}, "How would you like to pay?"};
  ScreenArt& art = screen.art;
  Banner(art, "How would you like to pay?");
  art.Blank();
  BoxTop(art, "Payment methods");
  BoxRow(art);
  const std::pair<std::string_view, std::string_view> methods[] = {
      {"Credit card", "charged to your card"},
      {"Personal check", "drawn on your checking account"},
      {"Savings withdrawal", "from your savings account"},
      {"Company check", "drawn on your business account"},
  };
  int number = 0;
  for (const auto& [method, note] : methods) {
    BoxRow(art, Joined({{{"  "}},
                        Key(std::to_string(++number)),
                        {{"  "}, {Padded(method, 22), white}, {std::string(note), lightGray}}}));
  }
  BoxRow(art);
  BoxBottom(art);
  art.Blank();
  art.Line({{"   "},
            {"A check or withdrawal needs your check book or deposit slip at hand;", lightGray}});
  art.Line(
      {{"   "}, {"every entry is shown again for review before the order is saved.", lightGray}});
  return screen;
}

// The merchant's contact lines, those given.
void ContactRows(ScreenArt& art, const Merchant& merchant) {
  for (const std::string* value : {&merchant.name, &merchant.address, &merchant.phone}) {
    if (!value->empty()) BoxRow(art, {{"      "}, {*value, lightCyan}});
  }
}

std::string StatementName(const Merchant& merchant) {
  return merchant.statementName.empty() ? merchant.name : merchant.statementName;
}

// The notices are followed by the door's own prompt, so they end by row 21.
void NoticeTitle(ScreenArt& art) {
  Centred(art, {{"Please Read Carefully", lightRed}});
  art.Blank();
}

Screen CardNoticeScreen(const Merchant& merchant) {
  Screen screen{std::string(kCardNoticeScreen), {}, "Please Read Carefully"};
  ScreenArt& art = screen.art;
  NoticeTitle(art);
  BoxTop(art, "Paying by card");
  BoxRow(art);
  BoxRow(art, {{"   All credit card purchases in this door are processed by:", yellow}});
  BoxRow(art, {{"      "}, {merchant.name, white}});
  BoxRow(art);
  BoxRow(art, {{"   They appear on your card statement as:"}});
  BoxRow(art, {{"      "}, {StatementName(merchant), white}});
  BoxRow(art);
  BoxRow(art, {{"   Should you have a problem with your billing, please contact us:"}});
  ContactRows(art, merchant);
  BoxRow(art);
  BoxParagraph(art,
               "Cards are accepted here only to pay for the item you have chosen. Using a card "
               "that is stolen, forged, revoked or cancelled, or one that is not yours to use, "
               "is fraud.",
               lightGray);
  BoxBottom(art);
  return screen;
}

Screen BankDraftNoticeScreen(const Merchant& merchant) {
  Screen screen{std::string(kBankDraftNoticeScreen), {}, "Please Read Carefully"};
  ScreenArt& art = screen.art;
  NoticeTitle(art);
  BoxTop(art, "Paying by check or from savings");
  BoxRow(art);
  BoxParagraph(art,
               "The payment for this purchase is drawn from your checking or savings account, "
               "with the account details you enter next, by:",
               yellow);
  BoxRow(art, {{"      "}, {merchant.name, white}});
  BoxRow(art);
  BoxRow(art, {{"   It appears on your bank statement as:"}});
  BoxRow(art, {{"      "}, {StatementName(merchant), white}});
  BoxRow(art);
  BoxRow(art, {{"   Should you have a problem, please contact us:"}});
  ContactRows(art, merchant);
  BoxRow(art);
  BoxParagraph(art,
               "Have your check book or deposit slip at hand and enter every number exactly as "
               "it is printed there. A check drawn on an account without the funds, or on one "
               "that is not yours, is fraud.",
               lightGray);
  BoxBottom(art);
  return screen;
}

// After a bank draft, before the thank-you screen.
Screen BankDraftCompletionScreen(const Merchant& merchant) {
  Screen screen{std::string(kBankDraftCompletionScreen), {}, "Your transaction is complete"};
  ScreenArt& art = screen.art;
  Centred(art, {{"Your transaction is now complete", lightGreen}});
  art.Blank();
  BoxTop(art, "Paid by check or from savings");
  BoxRow(art);
  BoxParagraph(
      art, "You do not need to mail your check: the amount is drawn from your account by:", yellow);
  BoxRow(art, {{"      "}, {merchant.name, white}});
  BoxRow(art);
  BoxRow(art, {{"   It appears on your next bank statement as:"}});
  BoxRow(art, {{"      "}, {StatementName(merchant), white}});
  BoxRow(art);
  BoxRow(art, {{"   Questions about your order? Please contact us:"}});
  ContactRows(art, merchant);
  BoxRow(art);
  BoxBottom(art);
  return screen;
}

Screen ThanksScreen(const ScreenSetInput& input, int n) {
  const SaleItem& item = input.items.Item(n);
  Screen screen{"THANKS_" + Letter(n), {}, "Thank you!"};
  ScreenArt& art = screen.art;
  Banner(art, "Thank you!");
  art.Blank();
  BoxTop(art, "Your order is in");
  BoxRow(art);
  BoxParagraph(art, "Thank you for buying " + Description(item) + "!", white);
  BoxRow(art);
  const std::vector<std::string> account = AccountLines(item, input.reach, true);
  for (const std::string& line : account) BoxParagraph(art, line, lightGreen);
  if (account.empty()) BoxParagraph(art, "Your order is recorded.", lightGreen);
  BoxRow(art);
  BoxParagraph(art, "With thanks from " + ShopName(input.merchant) + ".", lightCyan);
  BoxRow(art);
  BoxBottom(art);
  return screen;
}

std::vector<Screen> Screens(const ScreenSetInput& input) {
  std::vector<Screen> screens;
  screens.push_back(ItemTableScreen(
      input, "MAIN", ShopName(input.merchant), "Items for sale", true,
      input.items.count <= kOneColumnItems
          ? std::vector<std::string>{"Press the letter of an item to buy it, ? to read about "
                                     "each item,",
                                     "or Q to go back to the BBS."}
          : std::vector<std::string>{"Letter: buy it   ?: read about the items   Q: back to "
                                     "the BBS"}));
  screens.push_back(ItemTableScreen(input, "EXTEND", "Item details",
                                    "Read about an item before you buy", false,
                                    {"Press a letter to read about that item, Q to return to "
                                     "the shop."}));
  for (int n = 1; n <= input.items.count; ++n) screens.push_back(ItemScreen(input, n));
  screens.push_back(PaymentScreen());
  screens.push_back(CardNoticeScreen(input.merchant));
  screens.push_back(BankDraftNoticeScreen(input.merchant));
  screens.push_back(BankDraftCompletionScreen(input.merchant));
  for (int n = 1; n <= input.items.count; ++n) screens.push_back(ThanksScreen(input, n));
  return screens;
}

}  // namespace

std::vector<ScreenFile> MakeScreenSet(const ScreenSetInput& input) {
  std::vector<ScreenFile> files;
  for (const Screen& screen : Screens(input)) {
    files.push_back({screen.base + ".ANS", screen.art.Ansi(screen.clears)});
    files.push_back({screen.base + ".ASC", screen.art.Plain(screen.clears)});
    files.push_back({screen.base + ".RIP", RipScene(screen.title, screen.art.Text())});
  }
  return files;
}

std::vector<std::string> ScreenSetBases(int itemCount) {
  const int count = std::clamp(itemCount, 0, kMaxItems);
  std::vector<std::string> bases = {"MAIN", "EXTEND"};
  for (int n = 1; n <= count; ++n) bases.push_back("EXTEND_" + Letter(n));
  bases.insert(bases.end(),
               {"TRANS", std::string(kCardNoticeScreen), std::string(kBankDraftNoticeScreen),
                std::string(kBankDraftCompletionScreen)});
  for (int n = 1; n <= count; ++n) bases.push_back("THANKS_" + Letter(n));
  return bases;
}

}  // namespace tallypay

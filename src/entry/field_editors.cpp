// The eight field editors: one screen per attempt (prompt, example, input line, confirmation box),
// an input phase with the editor's own key filter, and the decision rules on the answer key.
#include "entry/field_editors.h"

#include <array>
#include <initializer_list>
#include <string>

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {

using enum PcColor;

namespace {

// How an editor treats its answer: values shorter than minimum are never accepted, and for some
// editors the length rule comes first, so that Q is not honoured on a too-short value.
struct DecisionRules {
  std::size_t minimum = 0;
  bool lengthBeforeQuit = false;
};

[[nodiscard]] char Decide(char answer, std::size_t length, DecisionRules rules) {
  if (rules.lengthBeforeQuit && length < rules.minimum) return 'N';
  if (answer == 'Q') EndDoor(1);
  if (length < rules.minimum) return 'N';
  return answer;
}

// Attempts until the caller answers Y; every attempt starts from an empty value.
template <typename InputPhase>
[[nodiscard]] std::string Edit(Door& door, std::string_view line1, std::string_view line2,
                               std::string_view example, DecisionRules rules, InputPhase input) {
  for (;;) {
    DrawEntryPrompt(door, line1, line2, example, "        >  ");
    const std::string value = input();
    const char answer = AskConfirmation(door, value);
    if (Decide(answer, value.size(), rules) == 'Y') return value;
  }
}

using KeyFilter = bool (*)(char);

bool IsLetterKey(char c) {
  return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-';
}
bool IsLetterOrDigitKey(char c) {
  return IsLetterKey(c) || IsDigit(c);
}
bool IsDigitKey(char c) {
  return IsDigit(c) || c == '-';
}

// Keys upper-cased and filtered; ends at the maximum count or on Enter, which is never stored.
// What was typed past the maximum is dropped, so that it cannot answer the box.
[[nodiscard]] std::string CountedInput(Door& door, KeyFilter accepts, std::int16_t maximum) {
  LongText value;
  std::int16_t count = 0;
  for (;;) {
    const char key = ReadUpperKey(door);
    if (key == static_cast<char>(kBackspace)) {
      if (count > 0) {
        value.PopBack();
        door.DoorWrite(Erasing(1));
        --count;
      }
    } else if (accepts(key) && !value.Full()) {
      value.PushBack(key);
      door.DoorWrite(std::string_view(&key, 1));
      ++count;
    }
    if (count == maximum) {
      door.DropWaitingKeys();
      return value.Str();
    }
    if (key == static_cast<char>(kEnter)) return value.Str();
  }
}

// A fixed layout of digits with separators put in by the editor after the trigger lengths.
struct FixedFormat {
  char separator;
  std::array<std::size_t, 2> triggers;
  std::size_t fullLength;

  [[nodiscard]] bool IsTrigger(std::size_t length) const {
    return length == triggers[0] || length == triggers[1];
  }
};

constexpr FixedFormat kPhoneFormat{'-', {3, 7}, 12};
constexpr FixedFormat kExpiryFormat{'/', {2, 2}, 5};
constexpr FixedFormat kSsnFormat{'-', {3, 6}, 11};

// Digits only; the caller cannot end the input before the layout is full, and what was typed past
// it is dropped.
[[nodiscard]] std::string FixedInput(Door& door, const FixedFormat& format) {
  std::string working;
  while (working.size() < format.fullLength) {
    const char key = static_cast<char>(door.DoorGetKey());
    if (IsDigit(key)) {
      door.DoorWrite(std::string_view(&key, 1));
      working.push_back(key);
      if (format.IsTrigger(working.size())) {
        door.DoorWrite(std::string_view(&format.separator, 1));
        working.push_back(format.separator);
      }
    } else if (key == static_cast<char>(kBackspace) && !working.empty()) {
      // A backspace right after a separator takes the digit before it as well.
      door.DoorWrite(Erasing(1));
      working.pop_back();
      if (format.IsTrigger(working.size())) {
        door.DoorWrite(Erasing(1));
        working.pop_back();
      }
    }
  }
  door.DropWaitingKeys();
  return working;
}

constexpr DecisionRules kNeedsText{1, false};
constexpr DecisionRules kNeedsTwo{2, false};
constexpr DecisionRules kNeedsTwoFirst{2, true};
constexpr DecisionRules kMayBeEmpty{0, false};

}  // namespace

void DrawEntryPrompt(Door& door, std::string_view line1, std::string_view line2,
                     std::string_view example, std::string_view marker) {
  door.DoorClrScr();
  door.WriteBlankLines(6);
  door.DoorSetColor(lightRed, black);
  door.DoorWriteLn(line1);
  door.DoorWriteLn(line2);
  door.WriteBlankLines(1);
  door.DoorWrite("EXAMPLE : ");
  door.DoorSetColor(green, black);
  door.DoorWriteLn(example);
  door.DoorSetColor(lightRed, black);
  door.DoorWrite(marker);
  door.DoorSetColor(lightGray, black);
}

char AskConfirmation(Door& door, std::string_view value) {
  door.WriteBlankLines(2);
  door.DoorSetColor(lightRed, black);
  ConfirmEntry(door, value);
  door.DoorSetColor(lightGray, black);
  return ReadAcceptedKey(door, "YNQ");
}

void ConfirmEntry(Door& door, std::string_view value) {
  WriteConfirmationBox(
      door,
      {BarText(" Is This Correct?  ["), BarKey("Y"), BarText("] = Yes   ["), BarKey("N"),
       BarText("]=No   ["), BarKey("Q"), BarText("]"), BarText(" = Quit Back To BBS ")},
      0, value);
}

void WriteConfirmationBox(Door& door, std::initializer_list<Piece> question,
                          std::size_t cornerIndent, std::string_view text) {
  WritePieces(door, {{lightMagenta, "╔═>"_cp437}});
  WritePieces(door, question);
  const std::string corner = std::string(cornerIndent, ' ') + std::string("<═╗"_cp437);
  WritePieces(door, {{lightMagenta, corner}});
  door.DoorWriteLn("");
  door.DoorSetColor(lightMagenta, black);
  door.DoorWriteLn(std::string("╠"_cp437) + Repeat("═"_cp437, 67) + std::string("╝"_cp437));
  door.DoorSetColor(lightMagenta, black);
  door.DoorWriteLn("║"_cp437);
  WritePieces(door, {{lightMagenta, "╚══> "_cp437}, BarText(text), {lightMagenta, " <══> "_cp437}});
}

std::string EditFreeText(Door& door, std::string_view line1, std::string_view line2,
                         std::string_view example) {
  return Edit(door, line1, line2, example, kNeedsText, [&] { return door.DoorReadLine(); });
}

std::string EditLetters(Door& door, std::string_view line1, std::string_view line2,
                        std::string_view example, std::int16_t maximum) {
  return Edit(door, line1, line2, example, kNeedsTwo,
              [&] { return CountedInput(door, IsLetterKey, maximum); });
}

std::string EditLettersDigits(Door& door, std::string_view line1, std::string_view line2,
                              std::string_view example, std::int16_t maximum) {
  return Edit(door, line1, line2, example, kNeedsTwoFirst,
              [&] { return CountedInput(door, IsLetterOrDigitKey, maximum); });
}

std::string EditOptionalLetters(Door& door, std::string_view line1, std::string_view line2,
                                std::string_view example, std::int16_t maximum) {
  return Edit(door, line1, line2, example, kMayBeEmpty,
              [&] { return CountedInput(door, IsLetterKey, maximum); });
}

std::string EditDigits(Door& door, std::string_view line1, std::string_view line2,
                       std::string_view example, std::int16_t maximum) {
  return Edit(door, line1, line2, example, kNeedsTwoFirst,
              [&] { return CountedInput(door, IsDigitKey, maximum); });
}

std::string EditPhone(Door& door, std::string_view line1, std::string_view line2,
                      std::string_view example) {
  return Edit(door, line1, line2, example, kNeedsText,
              [&] { return FixedInput(door, kPhoneFormat); });
}

std::string EditExpiry(Door& door, std::string_view line1, std::string_view line2,
                       std::string_view example) {
  return Edit(door, line1, line2, example, kNeedsText,
              [&] { return FixedInput(door, kExpiryFormat); });
}

std::string EditSsn(Door& door, std::string_view line1, std::string_view line2,
                    std::string_view example) {
  return Edit(door, line1, line2, example, kNeedsText,
              [&] { return FixedInput(door, kSsnFormat); });
}

}  // namespace tallypay

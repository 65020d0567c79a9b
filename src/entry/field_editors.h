// The field editors: every payment field is typed on a screen of its own under per-key rules and
// confirmed in an "Is This Correct?" box. An editor returns the confirmed value or ends the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "doorkit/colored_pieces.h"
#include "doorkit/door.h"

namespace tallypay {

// The top of every entry screen: cleared, six empty lines, the two prompt lines, the example and
// the input marker; the cursor is left on the input line in the input colour.
void DrawEntryPrompt(Door& door, std::string_view line1, std::string_view line2,
                     std::string_view example, std::string_view marker);

// The box around the value, then the answer: Y, N or Q (upper-cased), none of them echoed.
[[nodiscard]] char AskConfirmation(Door& door, std::string_view value);

// The four-line confirmation box with the value in its last line.
void ConfirmEntry(Door& door, std::string_view value);

// A yes/no question in its four-line box: the question's bar between the top corners (the right
// one after cornerIndent blanks of its own), the box's side, and text in the last line.
void WriteConfirmationBox(Door& door, std::initializer_list<Piece> question,
                          std::size_t cornerIndent, std::string_view text);

[[nodiscard]] std::string EditFreeText(Door& door, std::string_view line1, std::string_view line2,
                                       std::string_view example);
[[nodiscard]] std::string EditLetters(Door& door, std::string_view line1, std::string_view line2,
                                      std::string_view example, std::int16_t maximum);
[[nodiscard]] std::string EditLettersDigits(Door& door, std::string_view line1,
                                            std::string_view line2, std::string_view example,
                                            std::int16_t maximum);
[[nodiscard]] std::string EditOptionalLetters(Door& door, std::string_view line1,
                                              std::string_view line2, std::string_view example,
                                              std::int16_t maximum);
[[nodiscard]] std::string EditDigits(Door& door, std::string_view line1, std::string_view line2,
                                     std::string_view example, std::int16_t maximum);
[[nodiscard]] std::string EditPhone(Door& door, std::string_view line1, std::string_view line2,
                                    std::string_view example);
[[nodiscard]] std::string EditExpiry(Door& door, std::string_view line1, std::string_view line2,
                                     std::string_view example);
[[nodiscard]] std::string EditSsn(Door& door, std::string_view line1, std::string_view line2,
                                  std::string_view example);

}  // namespace tallypay

// What the card form and the three bank-draft forms share: one loop over a table of review
// lines (draw, key, retype, check, accept), the command line, the error screen and the accept
// sequence.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "platform/clock.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// One line of a review form: its key (a blank for a line that is only shown), its label (the
// colon last), the value it shows and how the caller retypes it. A line with a condition is drawn
// only when it holds; its key is taken either way.
struct ReviewItem {
  char key;
  std::string_view label;
  std::string (*value)(const Door&, const Session&);
  void (*edit)(Door&, Session&) = nullptr;
  bool (*shown)(const PaymentRecord&) = nullptr;
};

// The value of one field of the payment record, as its review line shows it.
template <auto field>
[[nodiscard]] std::string RecordField(const Door&, const Session& session) {
  return (session.paymentRecord.*field).Str();
}

// True when every label is width characters long and ends in its colon.
[[nodiscard]] constexpr bool LabelsAreWide(std::span<const ReviewItem> lines, std::size_t width) {
  for (const ReviewItem& line : lines) {
    if (line.label.size() != width || line.label.back() != ':') return false;
  }
  return true;
}

// The FINAL banner every review form opens with, on a cleared screen.
void FinalHeader(Door& door);
// One review line: "[" key "] " label value in the review colours.
void ReviewLine(Door& door, std::string_view key, std::string_view label, std::string_view value);

// The card form's error screen ends in yellow on grey with one more empty line; the bank-draft
// forms' keeps the colour of the command line.
enum class ErrorScreenEnd { cardForm, draftForm };

struct ReviewForm {
  std::span<const ReviewItem> lines;
  std::int16_t blankLines;                          // between the lines and the form's error line
  std::string_view editKeys;                        // as the command line names them ("1-0", "A-L")
  void (*check)(Session&, const LocalTime& today);  // sets formError
  ErrorScreenEnd errorEnd;
  void (*beforeAccept)(PaymentRecord&) = nullptr;
};

// The form drawn under the FINAL banner with its check's message, then a line key (the line is
// retyped and the form drawn again), Q (the door ends, 0) or S: the checks, then the error
// screen (the door ends, 0) or the accepted purchase, returned.
[[nodiscard]] Purchase RunReviewForm(Door& door, Session& session, const ReviewForm& form);

// The form's command line, without line end; keys names the edit keys.
void FormCommandLine(Door& door, std::string_view keys);

// S on a form whose check failed: formError and the try-again text, then the door ends (0).
[[noreturn]] void FormErrorScreen(Door& door, const Session& session, ErrorScreenEnd end);

}  // namespace tallypay

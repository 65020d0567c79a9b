// How the tests print the door's value records when a comparison fails: every field by its name.
// Each printer takes its record apart field by field, so a field added to a record stops the
// build until the printer shows it too.
#pragma once

#include <ostream>

#include "doorkit/caller_info.h"
#include "orders/account_update.h"
#include "session/purchase.h"
#include "session/session.h"
#include "text/text.h"

namespace tallypay {

template <std::size_t N>
void PrintTo(const Text<N>& text, std::ostream* out) {
  *out << '"' << EscapeControlBytes(text.View()) << '"';
}

void PrintTo(const CallerInfo& info, std::ostream* out);
void PrintTo(const SaleItem& item, std::ostream* out);
void PrintTo(const PaymentRecord& record, std::ostream* out);
void PrintTo(const Purchase& purchase, std::ostream* out);
void PrintTo(const AccountUpgrade& upgrade, std::ostream* out);

}  // namespace tallypay

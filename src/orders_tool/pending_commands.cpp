// The merchant's word on the door's pending online payments.
#include "orders/order_facts.h"
#include "orders/pending_payments.h"
#include "orders_tool/tool_run.h"
#include "platform/io_failure.h"
#include "text/text.h"

namespace tallypay {

int Confirm(ToolRun& run, const ToolOptions& options) {
  const std::string order = UpperCase(options.operands[0]);
  if (!IsOrderNumber(order)) {
    return run.Usage(options, order + " is no order number (XXXXX-XXXXX)");
  }
  const std::string path = options.pending.value_or(std::string(kPendingFileName));
  Files& files = run.TheFiles();
  if (!files.Exists(path)) {
    return run.Trouble("no " + path +
                       " here: run confirm in the door's directory, or give --pending FILE");
  }
  const Result<PendingRead, FileFault> read = ReadPendingPayments(
      files, path, [&](const PendingPayment& payment) { return payment.orderNumber == order; });
  if (!read) return run.Trouble("cannot read " + path + ": " + read.Error().detail);
  if (read->payments.empty()) return run.Trouble("order " + order + " is not pending in " + path);
  const PendingPayment& payment = read->payments.front();
  const std::string what = "order " + order + " (item " + payment.letter.Str() + ", " +
                           TrimBlanks(payment.item.description.View()) + ", " +
                           TrimBlanks(payment.item.price.View()) + ", user " + payment.userNumber +
                           ")";
  if (payment.end == PendingEnd::paid) {
    run.Out() << what << " is recorded already\n";
    return run.Status();
  }
  if (payment.confirmed) {
    run.Out() << what << " is confirmed already: the door upgrades the caller at the next visit\n";
    return run.Status();
  }
  // The time as the door's lines have it, without the zone.
  const std::string now = run.Now().substr(0, 19);
  try {
    files.AppendRecord(path, ConfirmedLine(order, now), Privacy::ownerOnly);
  } catch (const IoFailure& failure) {
    return run.Trouble("cannot write " + path + ": " + failure.detail);
  }
  run.Out() << what << " confirmed: the door upgrades the caller at the next visit\n";
  return run.Status();
}

}  // namespace tallypay

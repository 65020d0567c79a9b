// Running the checkout program's verbs and taking their replies.
#include "orders/checkout_program.h"

#include <cerrno>
#include <cstring>

#include "orders/error_log.h"
#include "orders/order_facts.h"
#include "text/text.h"

namespace tallypay {
namespace {

// Far more than any reply the door takes; a program that prints more is not answering.
constexpr std::size_t kReplyLimit = 4096;
// What ERROR.LOG quotes of the program's own words.
constexpr std::size_t kQuoteLimit = 200;

// A whole number setting in its range, or the line for ERROR.LOG.
Result<long> WholeSetting(const std::optional<std::string>& value, std::string_view name,
                          long fallback, long low, long high, std::string_view unit) {
  if (!value) return fallback;
  long number = 0;
  const bool digits = !value->empty() && value->size() <= 6 &&
                      value->find_first_not_of("0123456789") == std::string::npos;
  if (digits) number = std::stol(*value);
  if (!digits || number < low || number > high) {
    return Failure{std::string(name) + " '" + *value + "' IS NO NUMBER OF " + std::string(unit) +
                   " FROM " + std::to_string(low) + " TO " + std::to_string(high) + "!"};
  }
  return number;
}

std::string Quote(std::string_view text) {
  std::string quoted(text.substr(0, kQuoteLimit));
  if (text.size() > kQuoteLimit) quoted += "...";
  return quoted;
}

// The last line a program wrote to its standard error: what a program that fails says why.
std::string_view LastLine(std::string_view errors) {
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) {
    errors.remove_suffix(1);
  }
  const std::size_t start = errors.find_last_of('\n');
  return start == std::string_view::npos ? errors : errors.substr(start + 1);
}

}  // namespace

Result<CheckoutTimes> ReadCheckoutTimes(const CheckoutSettings& settings) {
  const Result<long> poll =
      WholeSetting(settings.poll, "TALLYPAY_CHECKOUT_POLL", 3, 1, 60, "SECONDS");
  if (!poll) return poll.AsFailure();
  const Result<long> wait =
      WholeSetting(settings.wait, "TALLYPAY_CHECKOUT_WAIT", 10, 1, 60, "MINUTES");
  if (!wait) return wait.AsFailure();
  return CheckoutTimes{.poll = std::chrono::seconds(*poll), .wait = std::chrono::minutes(*wait)};
}

CommandVariables CheckoutVariables(const Purchase& purchase, const HostAccount& account,
                                   std::string_view currency) {
  const std::optional<std::int64_t> cents = PriceCents(purchase.item.price.View());
  std::string description = purchase.item.description.Str();
  description.erase(description.find_last_not_of(' ') + 1);
  return {
      {"TALLYPAY_CHECKOUT_PROTOCOL", std::to_string(kCheckoutProtocol)},
      {"TALLYPAY_ORDER_ID", purchase.orderNumber},
      {"TALLYPAY_ITEM", purchase.letter.Str()},
      {"TALLYPAY_DESCRIPTION", description},
      {"TALLYPAY_AMOUNT_CENTS", cents ? std::to_string(*cents) : ""},
      {"TALLYPAY_AMOUNT", cents ? MoneyText(*cents) : ""},
      {"TALLYPAY_CURRENCY", std::string(currency)},
      {"TALLYPAY_USER_NUMBER", account.userNumber.Str()},
      {"TALLYPAY_NODE", std::to_string(account.caller.nodeNumber)},
  };
}

Failure<std::string> CheckoutProgram::Fail(const Purchase& purchase, std::string_view verb,
                                           const std::string& why, std::string_view errors) {
  std::string line = "CHECKOUT PROGRAM " + program_ + " " + std::string(verb) + " FOR ORDER " +
                     purchase.orderNumber + " FAILED: it " + why;
  if (const std::string_view said = LastLine(errors); !said.empty()) {
    line += " (it said: " + Quote(said) + ")";
  }
  LogError(desk_, line);
  return Failure{why};
}

Result<std::string> CheckoutProgram::RunVerb(const Purchase& purchase, const HostAccount& account,
                                             std::string_view verb,
                                             std::chrono::milliseconds limit) {
  std::vector<std::string> arguments{std::string(verb)};
  if (verb != "start") arguments.push_back(purchase.processorReference);
  const CommandCapture capture = desk_.commands.RunCapturing(
      {.program = desk_.ConfiguredPath(program_),
       .arguments = std::move(arguments),
       .variables = CheckoutVariables(purchase, account, desk_.settings.currency),
       .directory = desk_.doorDirectory,
       .limit = limit,
       .outputLimit = kReplyLimit});
  const CommandOutcome& outcome = capture.outcome;
  switch (outcome.kind) {
    case CommandOutcome::Kind::exited:
      if (outcome.code != 0) {
        return Fail(purchase, verb, "ended with exit code " + std::to_string(outcome.code),
                    capture.errors);
      }
      break;
    case CommandOutcome::Kind::signalled:
      return Fail(purchase, verb, "was ended by signal " + std::to_string(outcome.code),
                  capture.errors);
    case CommandOutcome::Kind::timedOut:
      return Fail(purchase, verb,
                  "did not finish within " + std::to_string(limit.count() / 1000) +
                      " seconds and was stopped",
                  capture.errors);
    case CommandOutcome::Kind::notStarted:
      return Fail(purchase, verb,
                  "could not be started (" + std::string(std::strerror(outcome.error)) + ")",
                  capture.errors);
    case CommandOutcome::Kind::interrupted:
      return Fail(purchase, verb,
                  "was stopped: the door was told to end (a hang-up or a termination signal)",
                  capture.errors);
  }
  if (capture.outputCut) {
    return Fail(purchase, verb, "printed more than " + std::to_string(kReplyLimit) + " bytes",
                capture.errors);
  }
  return capture.output;
}

Result<CheckoutStart> CheckoutProgram::Start(const Purchase& purchase, const HostAccount& account) {
  if (!PriceCents(purchase.item.price.View())) {
    LogError(desk_, "ITEM " + purchase.letter.Str() + " CANNOT BE PAID ONLINE: ITS PRICE '" +
                        TrimBlanks(purchase.item.price.View()) +
                        "' IS NO AMOUNT OF DOLLARS AND CENTS!");
    return Failure{"the price is no amount"};
  }
  Result<std::string> output = RunVerb(purchase, account, "start", kCheckoutStartLimit);
  if (!output) return output.AsFailure();
  Result<CheckoutStart> start = ReadStartReply(*output);
  if (!start) return Fail(purchase, "start", start.Error() + ": " + Quote(*output), {});
  if (start->reference.size() > kStoredReferenceLimit) {
    return Fail(purchase, "start",
                "gave a ref of " + std::to_string(start->reference.size()) +
                    " bytes, more than the order line's card number field holds (50)",
                {});
  }
  if (start->reference.find('"') != std::string::npos) {
    return Fail(purchase, "start",
                "gave a ref with a double quote, which would end the order line's field", {});
  }
  return start;
}

Result<PaymentState> CheckoutProgram::State(const Purchase& purchase, const HostAccount& account) {
  Result<std::string> output = RunVerb(purchase, account, "state", kCheckoutStateLimit);
  if (!output) return output.AsFailure();
  Result<PaymentState> state = ReadStateReply(*output);
  if (!state) return Fail(purchase, "state", state.Error() + ": " + Quote(*output), {});
  return state;
}

Result<void> CheckoutProgram::Cancel(const Purchase& purchase, const HostAccount& account) {
  Result<std::string> output = RunVerb(purchase, account, "cancel", kCheckoutStateLimit);
  if (!output) return output.AsFailure();
  return {};
}

}  // namespace tallypay

// One check per setting, each by the rules the door applies when it starts.
#include "check/settings_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "check/charge_config_check.h"
#include "doorkit/caller_charset.h"
#include "doorkit/door_config.h"
#include "doorkit/door_files.h"
#include "doorkit/emulation_detection.h"
#include "menus/online_payment.h"
#include "orders/account_channels.h"
#include "orders/checkout_program.h"
#include "orders/order_facts.h"
#include "orders/order_record.h"
#include "platform/link_form.h"

namespace tallypay {
namespace {

constexpr std::string_view kFamily = "TALLYPAY_";

void CheckLink(const SettingContext& context, std::string_view value, Findings& findings) {
  const std::string name = "TALLYPAY_LINK";
  const std::string_view base = WithoutTelnet(value);
  if (base == "stdio" || base == kDoor32 || DescriptorNumber(base)) return;
  if (base.starts_with("tcp:")) {
    if (!TcpHostPort(base.substr(4))) {
      findings.Error(name, 0, std::string(base) + " needs the form tcp:HOST:PORT");
    }
    return;
  }
  if (base.empty() || base.starts_with("fd:")) {
    findings.Error(
        name, 0,
        "'" + std::string(base) + "' is no terminal, stdio, fd:N, door32 or tcp:HOST:PORT");
    return;
  }
  // A terminal device, opened by the door as given; looking for it opens nothing.
  if (!context.files.Exists(std::filesystem::path(std::string(base)))) {
    findings.Error(name, 0, "no device " + std::string(base));
  }
}

void CheckConsole(const SettingContext& context, std::string_view value, Findings& findings) {
  if (value == "none" || value == "tty") return;
  if (!context.files.Exists(std::filesystem::path(std::string(value)))) {
    findings.Error("TALLYPAY_CONSOLE", 0,
                   "no terminal " + std::string(value) + ": give none, tty or a terminal device");
  }
}

void CheckModUser(const SettingContext&, std::string_view value, Findings& findings) {
  if (value != "1") {
    findings.Warning(
        "TALLYPAY_MODUSER", 0,
        "'" + std::string(value) + "' leaves MODUSER.DAT unwritten: only 1 turns it on");
  }
}

void CheckAccount(const SettingContext& context, std::string_view value, Findings& findings) {
  const Result<std::vector<AccountChannel>> channels = ParseAccountChannels(value);
  if (!channels) {
    // The door's message names the setting itself.
    std::string_view message = channels.Error();
    if (message.starts_with("TALLYPAY_ACCOUNT: ")) message.remove_prefix(18);
    findings.Error("TALLYPAY_ACCOUNT", 0, std::string(message));
    return;
  }
  for (const AccountChannel& channel : *channels) {
    if (channel.kind != AccountChannel::Kind::command) continue;
    const std::filesystem::path program = ConfiguredPath(context.workDir, channel.program);
    if (!context.files.Exists(program)) {
      findings.Error("TALLYPAY_ACCOUNT", 0,
                     "no program " + channel.program +
                         ": every purchase's upgrade would fail after its order");
    } else if (!context.files.Executable(program)) {
      findings.Error("TALLYPAY_ACCOUNT", 0,
                     channel.program +
                         " is no program the door may run: every purchase's upgrade would fail "
                         "after its order");
    }
  }
}

// Synchronet, the host that reads MODUSER.DAT and DOOR.SYS back, takes a level from them only
// below 90, its sysop level: such an item is paid for and raises nobody's level.
void CheckLevelsForReadBack(const SettingContext& context, std::string_view file,
                            Findings& findings) {
  if (context.items == nullptr) return;
  constexpr std::int64_t kSysopLevel = 90;
  for (int number = 1; number <= context.items->count; ++number) {
    const SaleItem& item = context.items->Item(number);
    if (item.securityLevel.View() == kUnchangedLevel) continue;
    const std::optional<std::int64_t> level = LeadingWholeNumber(item.securityLevel.View());
    if (!level || *level < kSysopLevel) continue;
    findings.Warning(std::string(kChargeConfigName),
                     charge_file::kFirstItemLine + static_cast<std::size_t>(number) - 1,
                     "level " + std::to_string(*level) + " goes to " + std::string(file) +
                         ", and Synchronet takes levels below 90 only: this item raises no "
                         "level there");
  }
}

// The file of the settings' channels that Synchronet reads back, MODUSER.DAT or DOOR.SYS; empty
// when neither is in use.
std::string_view ReadBackFile(const SettingContext& context, const OrderSettings& orders) {
  if (context.channels != nullptr) {
    if (UsesChannel(*context.channels, AccountChannel::Kind::moduser)) return "MODUSER.DAT";
    if (UsesChannel(*context.channels, AccountChannel::Kind::doorsys)) return "DOOR.SYS";
    return {};
  }
  if (orders.writeModUser) return "MODUSER.DAT";
  if (!orders.accountChannels) return {};
  const Result<std::vector<AccountChannel>> channels =
      ParseAccountChannels(*orders.accountChannels);
  if (!channels) return {};
  if (UsesChannel(*channels, AccountChannel::Kind::moduser)) return "MODUSER.DAT";
  if (UsesChannel(*channels, AccountChannel::Kind::doorsys)) return "DOOR.SYS";
  return {};
}

void CheckOrderKey(const SettingContext& context, std::string_view value, Findings& findings) {
  const Result<OrderKeyBytes> key =
      ReadOrderKey(context.files, ConfiguredPath(context.workDir, value));
  if (!key) {
    findings.Error("TALLYPAY_ORDER_KEY", 0,
                   std::string(value) + " " + key.Error() + ": the door ends at start-up");
  }
}

void CheckCurrency(const SettingContext&, std::string_view value, Findings& findings) {
  if (!IsCurrencyCode(value)) {
    findings.Error("TALLYPAY_CURRENCY", 0,
                   "'" + std::string(value) +
                       "' is no currency code (three capital letters, such as USD or EUR): the "
                       "door ends at start-up");
  }
}

void CheckCharset(const SettingContext&, std::string_view value, Findings& findings) {
  if (!ParseCharsetSetting(value)) {
    findings.Error(
        "TALLYPAY_CHARSET", 0,
        "'" + std::string(value) + "' is none of cp437, utf8 and auto: the door ends at start-up");
  }
}

void CheckEmulation(const SettingContext&, std::string_view value, Findings& findings) {
  if (!ParseEmulationSetting(value)) {
    findings.Error(
        "TALLYPAY_EMULATION", 0,
        "'" + std::string(value) + "' is none of ansi, ascii and rip: the door ends at start-up");
  }
}

// The checkout program as the door runs it.
void CheckCheckout(const SettingContext& context, std::string_view value, Findings& findings) {
  const std::filesystem::path program = ConfiguredPath(context.workDir, value);
  if (!context.files.Exists(program)) {
    findings.Error("TALLYPAY_CHECKOUT", 0,
                   "no program " + std::string(value) + ": online payment is not offered");
  } else if (!context.files.Executable(program)) {
    findings.Error(
        "TALLYPAY_CHECKOUT", 0,
        std::string(value) + " is no program the door may run: online payment is not offered");
  }
}

template <std::optional<std::string> CheckoutSettings::*kTime>
void CheckCheckoutTime(const SettingContext&, std::string_view value, Findings& findings) {
  CheckoutSettings settings;
  settings.*kTime = std::string(value);
  if (const Result<CheckoutTimes> times = ReadCheckoutTimes(settings); !times) {
    const std::string name =
        kTime == &CheckoutSettings::poll ? "TALLYPAY_CHECKOUT_POLL" : "TALLYPAY_CHECKOUT_WAIT";
    findings.Error(
        name, 0,
        "'" + std::string(value) + "' is no whole number of " +
            (kTime == &CheckoutSettings::poll ? "seconds from 1 to 60" : "minutes from 1 to 60") +
            ": with TALLYPAY_CHECKOUT set, the door ends at start-up");
  }
}

void CheckStripeKeyFile(const SettingContext& context, std::string_view value, Findings& findings) {
  const std::filesystem::path key = ConfiguredPath(context.workDir, value);
  if (!context.files.Exists(key)) {
    findings.Error("TALLYPAY_STRIPE_KEY_FILE", 0,
                   "no file " + std::string(value) + ": the stripe program refuses to run");
  } else if (context.files.ReadableByOthers(key)) {
    findings.Error("TALLYPAY_STRIPE_KEY_FILE", 0,
                   std::string(value) +
                       " can be read by others than its owner: the stripe program refuses to run "
                       "(chmod 600 it)");
  }
}

// Read by the checkout program itself; the door passes it on and checks nothing.
void ForTheProgram(const SettingContext&, std::string_view, Findings&) {}

// How long the manual program's link is for an item: each placeholder's value URL-encoded whole
// (a byte beyond ASCII taken at its longest, three bytes of UTF-8).
std::size_t ManualLinkLength(std::string_view link, const SaleItem& item) {
  auto encoded = [](std::string_view value) {
    std::size_t length = 0;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      const bool plain = std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
      length += plain ? 1 : byte < 128 ? 3 : 9;
    }
    return length;
  };
  const std::optional<std::int64_t> cents = PriceCents(item.price);
  const std::string amount = cents ? std::to_string(*cents / 100) + "." +
                                         TwoDigitText(static_cast<std::uint16_t>(*cents % 100))
                                   : TrimBlanks(item.price);
  const std::pair<std::string_view, std::size_t> values[] = {
      {"{order}", 11},
      {"{amount}", encoded(amount)},
      {"{cents}", cents ? std::to_string(*cents).size() : 0},
      {"{currency}", 3},
      {"{item}", 1},
      {"{description}", encoded(TrimBlanks(item.description))},
      {"{user}", 10},
      {"{node}", 5},
  };
  std::size_t length = link.size();
  for (const auto& [name, size] : values) {
    for (std::size_t at = link.find(name); at != std::string_view::npos;
         at = link.find(name, at + name.size())) {
      length = length - name.size() + size;
    }
  }
  return length;
}

void CheckManualLink(const SettingContext& context, std::string_view value, Findings& findings) {
  if (!value.starts_with("https://") && !value.starts_with("http://")) {
    findings.Error("TALLYPAY_MANUAL_URL", 0,
                   "'" + std::string(value) +
                       "' does not start with https:// or http://: the manual program refuses it");
    return;
  }
  if (context.items == nullptr) return;
  const std::size_t longest = LongestQrLink();
  for (int number = 1; number <= context.items->count; ++number) {
    const std::size_t length = ManualLinkLength(value, context.items->Item(number));
    if (length <= longest) continue;
    findings.Warning("TALLYPAY_MANUAL_URL", 0,
                     "item " + std::string(1, kMenuAlphabet[static_cast<std::size_t>(number - 1)]) +
                         "'s link comes to as many as " + std::to_string(length) +
                         " bytes, more than the " + std::to_string(longest) +
                         " a QR code on the caller's screen holds: ANSI callers get it as text "
                         "only (a shorter link draws)");
  }
}

// A setting the door holds as text, nothing when unset.
std::optional<std::string> Given(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

const std::vector<SettingCheck>& SettingChecks() {
  static const std::vector<SettingCheck> checks = {
      {"TALLYPAY_LINK", [](const DoorSettings& s) { return s.link; }, CheckLink},
      {"TALLYPAY_CONSOLE", [](const DoorSettings& s) { return s.console; }, CheckConsole},
      // The door reads 1 as on and anything else as off; a value that is neither 1 nor empty is
      // what the sysop is told of.
      {"TALLYPAY_MODUSER",
       [](const DoorSettings& s) { return Variable(s.kit.environment, "TALLYPAY_MODUSER"); },
       CheckModUser},
      {"TALLYPAY_ACCOUNT", [](const DoorSettings& s) { return s.orders.accountChannels; },
       CheckAccount},
      {"TALLYPAY_ORDER_KEY", [](const DoorSettings& s) { return Given(s.orders.orderKeyPath); },
       CheckOrderKey},
      {"TALLYPAY_CHARSET", [](const DoorSettings& s) { return Given(s.kit.charset); },
       CheckCharset},
      {"TALLYPAY_CURRENCY",
       [](const DoorSettings& s) { return Variable(s.kit.environment, "TALLYPAY_CURRENCY"); },
       CheckCurrency},
      {"TALLYPAY_EMULATION", [](const DoorSettings& s) { return Given(s.kit.emulation); },
       CheckEmulation},
      {"TALLYPAY_CHECKOUT", [](const DoorSettings& s) { return s.checkout.program; },
       CheckCheckout},
      {"TALLYPAY_CHECKOUT_POLL", [](const DoorSettings& s) { return s.checkout.poll; },
       CheckCheckoutTime<&CheckoutSettings::poll>},
      {"TALLYPAY_CHECKOUT_WAIT", [](const DoorSettings& s) { return s.checkout.wait; },
       CheckCheckoutTime<&CheckoutSettings::wait>},
      // The settings of the checkout programs that come with the door, set where the door's are.
      {"TALLYPAY_STRIPE_KEY_FILE",
       [](const DoorSettings& s) {
         return Variable(s.kit.environment, "TALLYPAY_STRIPE_KEY_FILE");
       },
       CheckStripeKeyFile},
      {"TALLYPAY_STRIPE_STATE",
       [](const DoorSettings& s) { return Variable(s.kit.environment, "TALLYPAY_STRIPE_STATE"); },
       ForTheProgram},
      {"TALLYPAY_STRIPE_API",
       [](const DoorSettings& s) { return Variable(s.kit.environment, "TALLYPAY_STRIPE_API"); },
       ForTheProgram},
      {"TALLYPAY_MANUAL_URL",
       [](const DoorSettings& s) { return Variable(s.kit.environment, "TALLYPAY_MANUAL_URL"); },
       CheckManualLink},
  };
  return checks;
}

void CheckSettings(const SettingContext& context, const DoorSettings& settings,
                   Findings& findings) {
  const std::vector<SettingCheck>& checks = SettingChecks();
  for (const auto& variable : settings.kit.environment) {
    const std::string& name = variable.first;
    if (!name.starts_with(kFamily)) continue;
    const auto known = std::find_if(checks.begin(), checks.end(),
                                    [&](const SettingCheck& c) { return c.name == name; });
    if (known == checks.end()) {
      findings.Warning(name, 0, "not a setting the door reads (misspelt?)");
    } else if (const std::optional<std::string> held = known->value(settings)) {
      known->check(context, *held, findings);
    }
  }
  if (const std::string_view file = ReadBackFile(context, settings.orders); !file.empty()) {
    CheckLevelsForReadBack(context, file, findings);
  }
  if (settings.checkout.program) {
    const Result<CheckoutTimes> times = ReadCheckoutTimes(settings.checkout);
    std::string line = "Online payment through the program " + *settings.checkout.program;
    if (times) {
      line += ", asked every " + std::to_string(times->poll.count()) + " seconds for up to " +
              std::to_string(times->wait.count() / 60) + " minutes";
    }
    findings.Sells(line + "; a link of up to " + std::to_string(LongestQrLink()) +
                   " bytes shows as a QR code, a longer one as text only");
  }
  if (settings.orders.orderKeyPath.empty()) {
    findings.Warning("TALLYPAY_ORDER_KEY", 0,
                     "unset: the order file keeps card numbers and expiry dates, bank account and "
                     "routing numbers, driver's licence and social security numbers in clear "
                     "text, and its plain lines carry no order number, time or buyer's account "
                     "(tallypay-orders keygen makes a key to seal them)");
  }
}

}  // namespace tallypay

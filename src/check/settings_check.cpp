// One check per setting, each by the rules the door applies when it starts.
#include "check/settings_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "check/charge_config_check.h"
#include "doorkit/caller_charset.h"
#include "doorkit/door_config.h"
#include "doorkit/door_files.h"
#include "doorkit/emulation_detection.h"
#include "orders/account_channels.h"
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
  if (settings.orders.orderKeyPath.empty()) {
    findings.Warning("TALLYPAY_ORDER_KEY", 0,
                     "unset: the order file keeps card numbers and expiry dates, bank account and "
                     "routing numbers, driver's licence and social security numbers in clear "
                     "text, and its plain lines carry no order number, time or buyer's account "
                     "(tallypay-orders keygen makes a key to seal them)");
  }
}

}  // namespace tallypay

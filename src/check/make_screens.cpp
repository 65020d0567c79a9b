// Making the screens: the options, the merchant's details, TALLYPAY.DAT, and the files written.
#include "check/make_screens.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "app/charge_config.h"
#include "check/charge_config_check.h"
#include "check/merchant_file.h"
#include "check/screen_set.h"
#include "doorkit/door_files.h"
#include "orders/account_channels.h"
#include "platform/io_failure.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {
namespace {

struct Options {
  std::optional<std::string> dir;
  bool force = false;
  bool help = false;
  std::map<std::string, std::string> values;  // by MERCHANT.TXT's setting names
};

constexpr std::pair<std::string_view, std::string_view> kValueOptions[] = {
    {"--name", "name"},           {"--address", "address"}, {"--phone", "phone"},
    {"--statement", "statement"}, {"--account", "account"},
};

Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--force" || argument == "--help") {
      (argument == "--force" ? options.force : options.help) = true;
      continue;
    }
    if (!argument.starts_with("-")) {
      if (options.dir) return Failure{"one directory at most, not also '" + argument + "'"};
      options.dir = argument;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto* option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                      [&](const auto& o) { return o.first == name; });
    if (option == std::end(kValueOptions)) {
      return Failure{"unknown option '" + EscapeControlBytes(argument) + "'"};
    }
    if (equals != std::string::npos) {
      options.values[std::string(option->second)] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      options.values[std::string(option->second)] = arguments[++i];
    } else {
      return Failure{name + " needs a value"};
    }
  }
  return options;
}

std::string Shown(std::string_view cp437) {
  return Cp437ToUtf8(EscapeControlBytes(cp437));
}

class ScreenMaker {
 public:
  ScreenMaker(const MakeScreensInput& input, std::ostream& out, std::ostream& err)
      : input_(input), files_(input.files), out_(out), err_(err) {}

  int Run() {
    Result<Options> options = ParseOptions(input_.arguments);
    if (!options) {
      err_ << "tallypay --make-screens: " << options.Error() << "\n" << kMakeScreensUsage;
      return 2;
    }
    options_ = std::move(*options);
    if (options_.help) {
      out_ << kMakeScreensUsage;
      return 0;
    }
    dir_ = options_.dir ? ConfiguredPath(input_.workDir, *options_.dir) : input_.workDir;
    shownDir_ = options_.dir ? *options_.dir : std::string(".");

    std::optional<Merchant> merchant = ReadMerchant();
    if (!merchant) return 1;
    std::optional<UpgradeReach> reach = Reach(*merchant);
    if (!reach) return 1;
    std::optional<ItemTable> items = ReadItems();
    if (!items) return 1;
    return Write(MakeScreenSet({*items, *merchant, *reach}), *merchant, *reach);
  }

 private:
  std::string InDir(std::string_view name) const {
    return (std::filesystem::path(shownDir_) / std::string(name)).string();
  }

  int Fail(const std::string& message) {
    err_ << "tallypay --make-screens: " << message << "\n";
    return 1;
  }

  std::optional<Merchant> ReadMerchant() {
    Merchant merchant;
    const std::filesystem::path path = files_.Locate(dir_, kMerchantFileName);
    const std::string shown = InDir(path.filename().string());
    if (files_.Exists(path)) {
      const FileResult<std::string> bytes = files_.ReadWhole(path, kTextFileLimit);
      if (!bytes) {
        Fail(shown + ": " + bytes.Error().detail);
        return std::nullopt;
      }
      Result<Merchant> parsed = ParseMerchantFile(*bytes);
      if (!parsed) {
        Fail(shown + ": " + parsed.Error());
        return std::nullopt;
      }
      merchant = std::move(*parsed);
    }
    for (const auto& [setting, value] : options_.values) {
      if (setting == "account") {
        merchant.account = value;
        continue;
      }
      const Result<std::string> checked = MerchantValue(setting, value);
      if (!checked) {
        Fail("--" + checked.Error());
        return std::nullopt;
      }
      std::string* field = setting == "name"      ? &merchant.name
                           : setting == "address" ? &merchant.address
                           : setting == "phone"   ? &merchant.phone
                                                  : &merchant.statementName;
      *field = *checked;
    }
    if (merchant.name.empty()) {
      Fail(
          "the merchant's name is needed, the firm that charges the callers: --name NAME, or "
          "name: in " +
          InDir(kMerchantFileName));
      return std::nullopt;
    }
    return merchant;
  }

  std::optional<UpgradeReach> Reach(const Merchant& merchant) {
    std::optional<std::string> setting = merchant.account;
    std::string from = options_.values.contains("account") ? "--account" : "account:";
    if (!setting && input_.settings.accountChannels) {
      setting = input_.settings.accountChannels;
      from = "TALLYPAY_ACCOUNT";
    }
    const bool modUser = input_.settings.writeModUser;
    if (!setting) return modUser ? UpgradeReach::byDoor : UpgradeReach::unknown;
    const Result<std::vector<AccountChannel>> channels = ParseAccountChannels(*setting);
    if (!channels) {
      Fail(from + ": " + channels.Error());
      return std::nullopt;
    }
    return channels->empty() && !modUser ? UpgradeReach::byHand : UpgradeReach::byDoor;
  }

  std::optional<ItemTable> ReadItems() {
    const std::filesystem::path path = files_.Locate(dir_, kChargeConfigName);
    const std::string shown = InDir(path.filename().string());
    const FileResult<std::string> bytes = files_.ReadWhole(path, kChargeConfigLimit);
    if (!bytes) {
      Fail(shown + ": " + bytes.Error().detail +
           (bytes.Error().kind == FileFaultKind::notOpened
                ? ": the screens are made from its items; write it first"
                : ""));
      return std::nullopt;
    }
    const ChargeFileContent content = ParseChargeConfig(*bytes);
    if (content.itemTable.count == 0) {
      Fail(shown + ": offers no item (item lines follow line 15, up to the end marker " +
           std::string(charge_file::kEndMarker) + ")");
      return std::nullopt;
    }
    return content.itemTable;
  }

  int Write(const std::vector<ScreenFile>& screens, const Merchant& merchant, UpgradeReach reach) {
    int written = 0;
    int kept = 0;
    for (const ScreenFile& screen : screens) {
      const std::filesystem::path there = files_.Locate(dir_, screen.name);
      const std::string shown = InDir(there.filename().string());
      try {
        if (files_.Exists(there)) {
          if (!options_.force) {
            out_ << "kept     " << shown << " (it is there already; --force replaces it)\n";
            ++kept;
            continue;
          }
          // The sysop's own screen, as it stands now (through a link of theirs, as the door
          // rewrites a host's file); one swapped in by another user is refused.
          const std::optional<FileStatus> now = files_.Examine(there, Links::followed);
          const FileIdentity standing =
              now ? FileIdentity{now->device, now->inode, now->owner} : FileIdentity{};
          if (const Result<void, FileFault> replaced =
                  files_.ReplaceWhole(there, screen.bytes, standing);
              !replaced) {
            return Fail("cannot replace " + shown + ": " + replaced.Error().detail);
          }
          out_ << "replaced " << shown << "\n";
          ++written;
          continue;
        }
        const Result<void, FileFault> created =
            files_.CreateNew(dir_ / screen.name, screen.bytes, Privacy::shared);
        if (!created && created.Error().error == EEXIST) {
          out_ << "kept     " << shown << " (it is there already; --force replaces it)\n";
          ++kept;
          continue;
        }
        if (!created) return Fail("cannot write " + shown + ": " + created.Error().detail);
        out_ << "wrote    " << shown << "\n";
        ++written;
      } catch (const IoFailure& failure) {
        return Fail("cannot write " + shown + ": " + failure.detail);
      }
    }
    out_ << written << (written == 1 ? " screen file" : " screen files") << " written, " << kept
         << " kept, for " << Shown(merchant.name) << "\n";
    if (reach == UpgradeReach::unknown) {
      out_ << "note: the thank-you screens promise no account upgrade: give --account as "
              "TALLYPAY_ACCOUNT is set for the door (or account: in "
           << kMerchantFileName << ") and run again with --force\n";
    }
    if (merchant.phone.empty() && merchant.address.empty()) {
      out_ << "note: no --phone or --address: the notices give the callers no way to reach "
           << Shown(merchant.name) << "\n";
    }
    return 0;
  }

  const MakeScreensInput& input_;
  Files& files_;
  std::ostream& out_;
  std::ostream& err_;
  Options options_;
  std::filesystem::path dir_;
  std::string shownDir_;
};

}  // namespace

int MakeScreens(const MakeScreensInput& input, std::ostream& out, std::ostream& err) {
  return ScreenMaker(input, out, err).Run();
}

}  // namespace tallypay

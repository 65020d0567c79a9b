// TALLYPAY.DAT, the sysop's offer: three settings in a fixed block of header lines, then one line
// per item in fixed columns up to an end marker. Also the menu letters the items are offered under.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "session/session.h"
#include "text/result.h"
#include "text/text.h"

namespace tallypay {

// Where TALLYPAY.DAT holds what: header lines by number (1-based), item columns 0-based.
namespace charge_file {
inline constexpr std::size_t kIntroOptionLine = 6;
inline constexpr std::size_t kOrderFileNameLine = 12;
inline constexpr std::size_t kSellerIdLine = 14;
inline constexpr std::size_t kFirstItemLine = 16;
// A line whose first seven characters are these ends the item list.
inline constexpr std::string_view kEndMarker = "!@!@!@!";
// Price 1-7, minutes 12-15, level 21-23, description 28-62 (counted from 1).
inline constexpr std::size_t kPriceColumn = 0;
inline constexpr std::size_t kMinutesColumn = 11;
inline constexpr std::size_t kLevelColumn = 20;
inline constexpr std::size_t kDescriptionColumn = 27;
}  // namespace charge_file

struct ChargeFileContent {
  ChargeConfig chargeConfig;
  ItemTable itemTable;
};

// The settings and items of a TALLYPAY.DAT held in bytes. Never fails: missing lines read empty.
[[nodiscard]] ChargeFileContent ParseChargeConfig(std::string_view bytes);

// The first count letters of kMenuAlphabet.
[[nodiscard]] Text<25> BuildMenuLetters(int count);

// When the door's directory has no TALLYPAY.DAT but the configuration file's directory has one, the
// door was started in the wrong place (a host that cannot give a start-up directory starts it in
// its own): what to tell the sysop, naming both directories. Nothing otherwise.
[[nodiscard]] std::optional<std::string> ChargeConfigElsewhere(
    Files& files, const std::filesystem::path& doorDirectory,
    const std::filesystem::path& configurationFile);

// TALLYPAY.DAT at path. A missing file, or one that names no order file (line 12 empty or blank),
// is the failure, the line for ERROR.LOG. One that cannot be read (a directory, a device, one far
// too long) throws IoFailure, which ends the door with the error number.
[[nodiscard]] Result<ChargeFileContent> ReadChargeConfig(Files& files,
                                                         const std::filesystem::path& path);

}  // namespace tallypay

// Reading TALLYPAY.DAT: header lines whole, item lines by columns.
#include "app/charge_config.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "doorkit/door_files.h"
#include "doorkit/host_text.h"
#include "text/text.h"

namespace tallypay {
namespace {

using namespace charge_file;

// Up to width characters from column on; nothing once the line has ended before it.
std::string_view Columns(std::string_view line, std::size_t column, std::size_t width) {
  if (column >= line.size()) return {};
  return line.substr(column, width);
}

SaleItem ParseItemLine(std::string_view line) {
  SaleItem item;
  item.price = Columns(line, kPriceColumn, decltype(item.price)::kCapacity);
  item.minutes = Columns(line, kMinutesColumn, decltype(item.minutes)::kCapacity);
  item.securityLevel = Columns(line, kLevelColumn, decltype(item.securityLevel)::kCapacity);
  item.description = Columns(line, kDescriptionColumn, decltype(item.description)::kCapacity);
  return item;
}

}  // namespace

ChargeFileContent ParseChargeConfig(std::string_view bytes) {
  const std::vector<std::string> lines = SplitHostLines(bytes);
  // Line n, 1-based; past the end of the file a line reads empty.
  const auto line = [&lines](std::size_t n) -> std::string_view {
    return n <= lines.size() ? std::string_view(lines[n - 1]) : std::string_view();
  };

  ChargeFileContent content;
  content.chargeConfig.introOption = line(kIntroOptionLine);
  content.chargeConfig.orderFileName = line(kOrderFileNameLine);
  content.chargeConfig.sellerId = line(kSellerIdLine);

  // The item read together with the end of the file is not counted, nor is the marker; a file
  // without a marker therefore loses its last item line. More than 25 items: the first 25 count.
  ItemTable& table = content.itemTable;
  for (std::size_t number = kFirstItemLine; table.count < kMaxItems; ++number) {
    const SaleItem item = ParseItemLine(line(number));
    if (number >= lines.size() || item.price == kEndMarker) break;
    table.Item(table.count + 1) = item;
    ++table.count;
  }
  return content;
}

Text<25> BuildMenuLetters(int count) {
  const auto letters = static_cast<std::size_t>(std::clamp(count, 0, kMaxItems));
  return Text<25>(kMenuAlphabet.substr(0, letters));
}

std::optional<std::string> ChargeConfigElsewhere(Files& files,
                                                 const std::filesystem::path& doorDirectory,
                                                 const std::filesystem::path& configurationFile) {
  const std::filesystem::path beside = configurationFile.parent_path().lexically_normal();
  const std::filesystem::path here = doorDirectory.lexically_normal();
  if (beside.empty() || beside == here) return std::nullopt;
  if (files.Exists(files.Locate(here, "TALLYPAY.DAT"))) return std::nullopt;
  if (!files.Exists(files.Locate(beside, "TALLYPAY.DAT"))) return std::nullopt;
  return "TALLYPAY.DAT is not in " + here.string() + " but beside " +
         configurationFile.filename().string() + " in " + beside.string() +
         ": start the door there (or give --door-dir " + beside.string() + ")";
}

Result<ChargeFileContent> ReadChargeConfig(Files& files, const std::filesystem::path& path) {
  FileResult<std::string> content = files.ReadWhole(path, kChargeConfigLimit);
  if (!content && content.Error().kind == FileFaultKind::notOpened) {
    return Failure{"YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!"};
  }
  // There, but not a file the door can read its offer from.
  if (!content) FailOnFault(content.Error());
  ChargeFileContent parsed = ParseChargeConfig(*content);
  // Found now, not once a caller has typed a whole card: there is nowhere to keep an order.
  if (TrimBlanks(parsed.chargeConfig.orderFileName.View()).empty()) {
    return Failure{"NO ORDER FILE NAMED ON LINE 12 OF TALLYPAY.DAT !!"};
  }
  return parsed;
}

}  // namespace tallypay

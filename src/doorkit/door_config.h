// The five-line door configuration file, the interrupt-line parameter of the command line, and
// the whole-number rule that host text files share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"
#include "text/text.h"

namespace tallypay {

// The host BBS kinds, each with its own drop file.
enum class BbsType { gap, pcb, sf, rbbs, wc, tribbs, wwiv, door32 };

// The BBS kind of a type code, compared in capitals ("gap" is GAP); nothing for an unknown code.
[[nodiscard]] std::optional<BbsType> BbsTypeFromCode(std::string_view code);
// The type code of a BBS kind, in capitals.
[[nodiscard]] std::string_view BbsTypeCode(BbsType type);

struct DoorConfig {
  LongText bbsTypeCode;  // as written; compare with BbsTypeFromCode
  LongText dropPath;     // as written, without the separator WithSeparator adds
  LongText bbsName;
  LongText sysopName;
  std::int32_t lockedRate = 0;  // 0: the port is not locked
};

// The five lines of the configuration file; later lines are ignored and text lines are taken
// whole. Lines missing at the end read as empty, a missing or empty line 5 as 0. A line 5 that
// is not a whole number, or one beyond a 32-bit rate, gives the configuration-error message
// naming parameter1 as typed.
[[nodiscard]] Result<DoorConfig> ParseDoorConfig(std::string_view bytes,
                                                 std::string_view parameter1);

// The second command-line parameter as an interrupt line: text that is not a whole number
// ("/L", "abc") gives 0; a number outside 0..15, however long, gives nothing.
[[nodiscard]] std::optional<std::int16_t> ParseIrqParameter(std::string_view parameter);

// The variable a drop-file directory line names when it is "$NAME" as a whole (NAME of letters,
// digits and underscores, not starting with a digit), so one configuration serves every node;
// nothing for any other line, which is a directory as written.
[[nodiscard]] std::optional<std::string> DropPathVariable(std::string_view line);

// The directory with the separator "/" at its end; an empty text becomes "/".
[[nodiscard]] std::string WithSeparator(std::string_view dropPath);

// Why a host text line gives no number: its first word is no whole number, or one that does
// not fit 64 bits.
enum class NumberFault { notWhole, tooLarge };

// The whole number at the start of a host text line: leading blanks skipped, an optional sign,
// digits up to the first blank or the line end, the rest ignored. A line of blanks only is 0.
[[nodiscard]] Result<std::int64_t, NumberFault> ReadLeadingWholeNumber(std::string_view line);
// The same, nothing for either fault.
[[nodiscard]] std::optional<std::int64_t> LeadingWholeNumber(std::string_view line);

}  // namespace tallypay

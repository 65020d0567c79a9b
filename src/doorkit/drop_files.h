// The readers of the eight host drop files: each finds its file in the configured drop-file
// directory and fills CallerInfo from the lines or byte offsets that host writes. The parsers
// below them take the bytes and touch no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "doorkit/caller_info.h"
#include "doorkit/door_config.h"
#include "platform/files.h"
#include "text/result.h"

namespace tallypay {

struct DropDirectory {
  std::filesystem::path workDir;  // the door's directory; a relative dropPath starts here
  std::string dropPath;           // as configured, ending in "/"; shown so in messages
};

// A text drop file (every kind but PCB) parsed on top of info. Lines missing at the end read as
// empty and 0; a number field that is not a whole number, or too large for its field, fails the
// read: its line number.
[[nodiscard]] Result<CallerInfo, std::size_t> ParseTextDropFile(BbsType type,
                                                                std::string_view bytes,
                                                                CallerInfo info);

inline constexpr std::size_t kPcboardSize = 128;
inline constexpr std::size_t kUsersSize = 400;
// PCBOARD.SYS's record (kPcboardSize bytes at least): the caller's record number in USERS,
// counted from 1.
[[nodiscard]] std::int64_t PcboardUserRecord(std::string_view pcboard);
// PCBOARD.SYS's record and the caller's USERS record (kUsersSize bytes at least) on top of info.
[[nodiscard]] CallerInfo ParsePcboard(std::string_view pcboard, std::string_view user,
                                      CallerInfo info);

// The readers: CallerInfo filled from info and the file, or the message to end the door with.
[[nodiscard]] Result<CallerInfo> ReadDropDoorSys(Files& files, const DropDirectory& where,
                                                 const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropPcboard(Files& files, const DropDirectory& where,
                                                 const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropSfdoors(Files& files, const DropDirectory& where,
                                                 const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropDorinfo(Files& files, const DropDirectory& where,
                                                 const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropCallinfo(Files& files, const DropDirectory& where,
                                                  const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropTribbs(Files& files, const DropDirectory& where,
                                                const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropChain(Files& files, const DropDirectory& where,
                                               const CallerInfo& info);
[[nodiscard]] Result<CallerInfo> ReadDropDoor32(Files& files, const DropDirectory& where,
                                                const CallerInfo& info);

// The name of the host kind's drop file: DOOR.SYS, PCBOARD.SYS (read with USERS), SFDOORS.DAT...
[[nodiscard]] std::string_view DropFileName(BbsType type);
// Whether the host kind's drop file has a line of the caller's alias of its own (DOOR.SYS,
// TRIBBS.SYS, CHAIN.TXT, DOOR32.SYS); the others' alias is the name again.
[[nodiscard]] bool DropFileHasAlias(BbsType type);
// Where the readers look for their files: the configured directory, from the door's directory.
[[nodiscard]] std::filesystem::path DropFileDirectory(const DropDirectory& where);

// The reader of the host kind.
[[nodiscard]] Result<CallerInfo> ReadDropFile(Files& files, BbsType type,
                                              const DropDirectory& where, const CallerInfo& info);

}  // namespace tallypay

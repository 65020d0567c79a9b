// tallypay-orders, the merchant's tool for the door's order file: keygen, open, list, export and
// verify, run as one call with the command line's arguments.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallypay {

// What the tool needs of files. The program hands it the real ones, the tests their own.
class ToolFiles {
 public:
  struct Problem {
    std::string reason;  // why, as a short text ("No such file or directory")
  };

  virtual ~ToolFiles() = default;
  // Reads a regular file from its start, handing it to take a piece at a time; nothing when it
  // was read to its end.
  [[nodiscard]] virtual std::optional<Problem> ReadPieces(
      const std::string& path, const std::function<void(std::string_view)>& take) = 0;
  // The whole of a regular file of at most limit bytes.
  [[nodiscard]] virtual std::variant<std::string, Problem> ReadSmall(const std::string& path,
                                                                     std::size_t limit) = 0;
  // Creates a file that does not exist yet holding bytes, flushed to disk, readable by its owner
  // alone when secret; never replaces an existing file.
  [[nodiscard]] virtual std::optional<Problem> CreateNew(const std::string& path,
                                                         std::string_view bytes, bool secret) = 0;
  [[nodiscard]] virtual bool Exists(const std::string& path) = 0;
  // Takes back a file this run created.
  virtual void Remove(const std::string& path) = 0;
};

// Exit codes.
inline constexpr int kToolSound = 0;       // done; every line sound
inline constexpr int kToolBadRecords = 1;  // bad lines, records that did not open
inline constexpr int kToolTrouble = 2;     // usage, a file or key that cannot be read or made

// arguments: the command line after the program name. Data goes to out, messages to err.
[[nodiscard]] int RunOrdersTool(ToolFiles& files, std::ostream& out, std::ostream& err,
                                const std::vector<std::string>& arguments);

}  // namespace tallypay

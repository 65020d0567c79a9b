// The door's directory as a test lays it out and reads it back, on the fake file system or on
// disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tallypay::testing {

class DoorDirectory {
 public:
  virtual ~DoorDirectory() = default;
  [[nodiscard]] virtual const std::filesystem::path& Path() const = 0;
  // Writes a file (bytes as given) below the directory, its directories with it, and returns its
  // path.
  virtual std::filesystem::path Write(std::string_view name, std::string_view bytes) const = 0;
  // The bytes of a file below the directory, or an empty text when it is missing.
  [[nodiscard]] virtual std::string Read(std::string_view name) const = 0;
  [[nodiscard]] virtual bool Has(std::string_view name) const = 0;
  // The names of the directory's own entries.
  [[nodiscard]] virtual std::vector<std::string> Names() const = 0;
};

}  // namespace tallypay::testing

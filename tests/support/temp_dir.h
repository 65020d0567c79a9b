// A scratch directory for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tallypay::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  // Writes a file (bytes as given) below the directory and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
  // The bytes of a file below the directory, or an empty text when it is missing.
  [[nodiscard]] std::string Read(std::string_view name) const;
  [[nodiscard]] bool Has(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tallypay::testing

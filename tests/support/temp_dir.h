// A scratch directory for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_directory.h"

namespace tallypay::testing {

// Owns the directory on disk from construction to destruction. Copying is deleted because the
// destructor removes path_: a copy going out of scope would delete the files under the other
// object. The methods are const since they leave path_ alone.
class TempDir final : public DoorDirectory {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() override;
  [[nodiscard]] const std::filesystem::path& Path() const override { return path_; }
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const override;
  [[nodiscard]] std::string Read(std::string_view name) const override;
  [[nodiscard]] bool Has(std::string_view name) const override;
  [[nodiscard]] std::vector<std::string> Names() const override;

 private:
  std::filesystem::path path_;
};

}  // namespace tallypay::testing

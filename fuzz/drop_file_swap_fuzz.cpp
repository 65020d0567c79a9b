// Another user who may write the node's directory, moving in any order: links of hers with any
// target text, files of hers, renames, hard links, removals. Then the door writes the purchase
// back as it does (SFDOORS.DAT and DOOR.SYS into the very files it read, MODUSER.DAT as its own)
// and asks beforehand whether it could. Nothing outside the node's directory may change, and a
// file the door read is written only where it still stands under its name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fake_files.h"

namespace {

using tallypay::FileIdentity;
using tallypay::FileResult;
using tallypay::FileContent;
using tallypay::IoFailure;
using tallypay::testing::FakeFiles;

constexpr std::uint32_t kDoor = 1000;
constexpr std::uint32_t kStranger = 4242;
constexpr const char* kVictim = "ssh-ed25519 AAAA the door's user's key\n";
constexpr std::string_view kNames[] = {"SFDOORS.DAT", "DOOR.SYS", "MODUSER.DAT", "a", "b",
                                       "SFDOORS.DAT.tallypay-000001", "sub"};

// Reads bytes of the input, one at a time or up to a NUL.
class Moves {
 public:
  explicit Moves(std::string_view input) : input_(input) {}
  [[nodiscard]] bool Done() const { return input_.empty(); }
  std::uint8_t Byte() {
    if (input_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(input_.front());
    input_.remove_prefix(1);
    return byte;
  }
  std::string Name() { return "/node/" + std::string(kNames[Byte() % std::size(kNames)]); }
  std::string Text() {
    const std::size_t end = input_.find('\0');
    std::string text(input_.substr(0, end));
    input_.remove_prefix(end == std::string_view::npos ? input_.size() : end + 1);
    return text;
  }

 private:
  std::string_view input_;
};

FileIdentity ReadForRewrite(FakeFiles& files, const char* path) {
  const FileResult<FileContent> read = files.ReadForRewrite(path, 1 << 16);
  if (!read) std::abort();
  return read->identity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeFiles files;
  files.user = tallypay::ProcessUser{kDoor, kDoor, {}};
  files.MakeDirectory("/home");
  files.Write("/home/victim", kVictim, 0600);
  files.MakeDirectory("/node");
  files.SetMode("/node", 02777);
  files.Write("/node/SFDOORS.DAT", "1\r\nCALLER\r\n", 0666);
  files.Write("/node/DOOR.SYS", "COM1:\r\n19200\r\n", 0644);
  const FileIdentity sfDoors = ReadForRewrite(files, "/node/SFDOORS.DAT");
  const FileIdentity doorSys = ReadForRewrite(files, "/node/DOOR.SYS");
  const std::uint64_t victimInode = files.StatusOf("/home/victim")->inode;

  Moves moves(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int count = 0; !moves.Done() && count < 64; ++count) {
    switch (moves.Byte() % 5) {
      case 0: {
        const std::string name = moves.Name();
        files.MakeLink(name, moves.Text());
        files.SetOwner(name, kStranger, kStranger);
        break;
      }
      case 1: {
        const std::string name = moves.Name();
        files.Write(name, moves.Text(), 0666);
        files.SetOwner(name, kStranger, kStranger);
        break;
      }
      case 2: {
        const std::string from = moves.Name();
        files.Rename(from, moves.Name());
        break;
      }
      case 3:
        files.Remove(moves.Name());
        break;
      case 4: {
        const std::string from = moves.Name();
        files.MakeHardLink(from, moves.Name());
        break;
      }
    }
  }
  // What stands under each name before the door writes.
  const auto sfDoorsThere = files.StatusOf("/node/SFDOORS.DAT");
  const auto doorSysThere = files.StatusOf("/node/DOOR.SYS");

  // Whether the write went through; a failure that ends the door counts as none.
  auto attempt = [](auto write) {
    try {
      return write().Ok();
    } catch (const IoFailure&) {
      return false;
    }
  };
  (void)files.CanReplace("/node/SFDOORS.DAT");
  (void)files.CanWriteWhole("/node/MODUSER.DAT");
  const bool sfDoorsWritten =
      attempt([&] { return files.ReplaceWhole("/node/SFDOORS.DAT", "1\r\nNEW\r\n", sfDoors); });
  const bool doorSysWritten =
      attempt([&] { return files.ReplaceWhole("/node/DOOR.SYS", "COM1:\r\nNEW\r\n", doorSys); });
  (void)attempt([&] { return files.WriteWhole("/node/MODUSER.DAT", "\r\n90\r\n"); });

  if (files.Read("/home/victim") != kVictim || files.StatusOf("/home/victim")->inode != victimInode ||
      files.Names("/home").size() != 1) {
    std::abort();
  }
  // A file read is rewritten only where it still stood under its name.
  if (sfDoorsWritten && !(sfDoorsThere && sfDoorsThere->inode == sfDoors.inode)) std::abort();
  if (doorSysWritten && !(doorSysThere && doorSysThere->inode == doorSys.inode)) std::abort();
  return 0;
}

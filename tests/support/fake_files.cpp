// The in-memory file system: directories of names bound to files, the primitives over them as
// the kernel gives them (permissions, links, O_EXCL and O_NOFOLLOW, rename over a name), the
// test's faults and the journal.
#include "support/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <deque>

namespace tallypay::testing {

namespace {

constexpr int kLinkLimit = 40;
constexpr std::uint64_t kDevice = 1;

}  // namespace

// An open file: the file itself (which a rename or an unlink leaves as it is), the name it was
// opened by (for the journal) and the name its faults are put on.
class FakeFiles::FakeHandle final : public Files::Handle {
 public:
  FakeHandle(FakeFiles& files, std::uint64_t node, std::string key, std::string subject,
             OpenRequest::Access access)
      : files_(files),
        node_(node),
        key_(std::move(key)),
        subject_(std::move(subject)),
        access_(access) {}

  [[nodiscard]] std::uint64_t Node() const { return node_; }
  [[nodiscard]] const std::string& Key() const { return key_; }

  SystemResult<std::size_t> Read(std::span<char> into) override {
    auto got = ReadAt(position_, into);
    if (got) position_ += *got;
    return got;
  }
  SystemResult<std::size_t> ReadAt(std::uint64_t offset, std::span<char> into) override {
    if (!Readable()) return Failure{EBADF};
    if (const int error = files_.FaultOf(Operation::read, subject_); error != 0) {
      return Failure{error};
    }
    const std::string& bytes = File().bytes;
    if (File().type != Type::regular || offset >= bytes.size()) return std::size_t{0};
    std::size_t count = std::min(into.size(), bytes.size() - static_cast<std::size_t>(offset));
    if (files_.readPiece != 0) count = std::min(count, files_.readPiece);
    std::copy_n(bytes.data() + offset, count, into.data());
    return count;
  }
  SystemResult<std::size_t> Write(std::string_view bytes) override {
    if (access_ == OpenRequest::Access::append) position_ = File().bytes.size();
    auto written =
        Put(position_, bytes, access_ == OpenRequest::Access::append ? "append " : "write ");
    if (written) position_ += *written;
    return written;
  }
  SystemResult<std::size_t> WriteAt(std::uint64_t offset, std::string_view bytes) override {
    return Put(offset, bytes, "write ");
  }
  SystemResult<void> Truncate(std::uint64_t size) override {
    if (!Writable()) return Failure{EINVAL};
    File().bytes.resize(static_cast<std::size_t>(size));
    return {};
  }
  SystemResult<void> Sync() override {
    if (const int error = files_.FaultOf(Operation::flush, subject_); error != 0) {
      return Failure{error};
    }
    files_.journal.push_back("flush " + key_);
    return {};
  }
  SystemResult<FileStatus> Status() override { return files_.StatusOfNode(node_); }
  SystemResult<void> Lock(bool, std::chrono::milliseconds) override {
    if (const int error = files_.FaultOf(Operation::lock, subject_); error != 0) {
      return Failure{error};
    }
    // Another process's lock, however long it is waited for.
    if (files_.locks_.contains(key_)) return Failure{EAGAIN};
    return {};
  }
  SystemResult<void> ChangeOwner(std::uint32_t owner, std::uint32_t group) override {
    if (const int error = files_.FaultOf(Operation::own, subject_); error != 0) {
      return Failure{error};
    }
    const ProcessUser& user = files_.user;
    if (!user.Privileged() &&
        (File().owner != user.id || owner != user.id || !user.InGroup(group))) {
      return Failure{EPERM};
    }
    File().owner = owner;
    File().group = group;
    return {};
  }
  SystemResult<void> ChangeMode(unsigned mode) override {
    if (!files_.user.Privileged() && File().owner != files_.user.id) return Failure{EPERM};
    File().mode = mode & 07777;
    return {};
  }
  SystemResult<void> Close() override {
    if (const int error = files_.FaultOf(Operation::close, subject_); error != 0) {
      return Failure{error};
    }
    if (written_) files_.journal.push_back("close " + key_);
    return {};
  }

 private:
  FakeFiles::Node& File() { return files_.nodes_.at(node_); }
  [[nodiscard]] bool Readable() const {
    return access_ == OpenRequest::Access::read || access_ == OpenRequest::Access::readWrite ||
           access_ == OpenRequest::Access::directory;
  }
  [[nodiscard]] bool Writable() const {
    return access_ == OpenRequest::Access::write || access_ == OpenRequest::Access::readWrite ||
           access_ == OpenRequest::Access::append;
  }
  SystemResult<std::size_t> Put(std::uint64_t offset, std::string_view bytes, const char* what) {
    if (!Writable()) return Failure{EBADF};
    if (const int error = files_.FaultOf(Operation::write, subject_); error != 0) {
      return Failure{error};
    }
    std::size_t count = bytes.size();
    if (files_.sizeLimit) {
      if (offset >= *files_.sizeLimit && count != 0) return Failure{EFBIG};
      count = std::min<std::uint64_t>(count, *files_.sizeLimit - offset);
    }
    std::string& file = File().bytes;
    if (file.size() < offset + count) file.resize(static_cast<std::size_t>(offset + count));
    std::copy_n(bytes.data(), count, file.data() + offset);
    files_.journal.push_back(what + key_);
    written_ = true;
    return count;
  }

  FakeFiles& files_;
  std::uint64_t node_;
  std::string key_;
  std::string subject_;
  OpenRequest::Access access_;
  std::uint64_t position_ = 0;
  bool written_ = false;
};

FakeFiles::FakeFiles() {
  root_ = NewNode(Node{Type::directory, {}, 0755, user.id, user.group, 2, {}, 0});
  nodes_.at(root_).parent = root_;
}

std::string FakeFiles::Key(const std::filesystem::path& path) {
  std::string key = path.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::string FakeFiles::KeyAt(const Handle* at, const std::filesystem::path& name) {
  if (at == nullptr || name.is_absolute()) return Key(name);
  return Key(std::filesystem::path(static_cast<const FakeHandle*>(at)->Key()) / name);
}

int FakeFiles::FaultOf(Operation operation, const std::string& key) const {
  if (const auto it = failures_.find({operation, key}); it != failures_.end()) return it->second;
  return fault ? fault(operation, key) : 0;
}

void FakeFiles::FailOn(Operation operation, const std::filesystem::path& path, int error) {
  failures_[{operation, Key(path)}] = error;
}

bool FakeFiles::Permits(const Node& node, unsigned want) const {
  if (user.Privileged()) {
    // Root passes every check but running a file that nobody may run.
    return (want & 1) == 0 || node.type == Type::directory || (node.mode & 0111) != 0;
  }
  const unsigned bits = node.owner == user.id      ? node.mode >> 6
                        : user.InGroup(node.group) ? node.mode >> 3
                                                   : node.mode;
  return (bits & want) == want;
}

std::uint64_t FakeFiles::NewNode(Node node) {
  const std::uint64_t id = nextNode_++;
  nodes_.emplace(id, std::move(node));
  return id;
}

SystemResult<FakeFiles::Lookup> FakeFiles::Walk(std::uint64_t start,
                                                const std::filesystem::path& path, bool followLast,
                                                bool checked) const {
  std::uint64_t at = path.is_absolute() ? root_ : start;
  std::deque<std::string> pending;
  for (const auto& part : path.relative_path()) pending.push_back(part.string());
  if (pending.empty()) pending.push_back(".");
  int hops = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    const Node& directory = nodes_.at(at);
    if (directory.type != Type::directory) return Failure{ENOTDIR};
    if (checked && !Permits(directory, 1)) return Failure{EACCES};
    if (part.empty() || part == "." || part == "..") {
      if (part == "..") at = directory.parent;
      if (last) return Lookup{nodes_.at(at).parent, ".", at};
      continue;
    }
    const auto entry = directory.entries.find(part);
    if (entry == directory.entries.end()) {
      if (last) return Lookup{at, part, std::nullopt};
      return Failure{ENOENT};
    }
    const Node& node = nodes_.at(entry->second);
    if (node.type == Type::link && (!last || followLast)) {
      if (++hops > kLinkLimit) return Failure{ELOOP};
      if (node.bytes.empty()) return Failure{ENOENT};
      const std::filesystem::path target(node.bytes);
      if (target.is_absolute()) at = root_;
      std::vector<std::string> parts;
      for (const auto& piece : target.relative_path()) parts.push_back(piece.string());
      pending.insert(pending.begin(), parts.begin(), parts.end());
      if (pending.empty()) pending.push_back(".");
      continue;
    }
    if (last) return Lookup{at, part, entry->second};
    at = entry->second;
  }
  return Failure{ENOENT};
}

std::optional<FakeFiles::Lookup> FakeFiles::Find(const std::filesystem::path& path,
                                                 bool followLast) const {
  auto found = Walk(root_, path, followLast, false);
  if (!found) return std::nullopt;
  return *found;
}

FileStatus FakeFiles::StatusOfNode(std::uint64_t id) const {
  const Node& node = nodes_.at(id);
  FileType type = FileType::regular;
  switch (node.type) {
    case Type::regular:
      type = FileType::regular;
      break;
    case Type::directory:
      type = FileType::directory;
      break;
    case Type::fifo:
      type = FileType::fifo;
      break;
    case Type::device:
      type = FileType::characterDevice;
      break;
    case Type::link:
      type = FileType::link;
      break;
  }
  return FileStatus{
      type,    node.mode, node.owner, node.group,
      kDevice, id,        node.links, node.type == Type::directory ? 0 : node.bytes.size()};
}

void FakeFiles::Bind(std::uint64_t directory, const std::string& name, std::uint64_t node) {
  Unbind(directory, name);
  nodes_.at(directory).entries[name] = node;
  Node& bound = nodes_.at(node);
  ++bound.links;
  if (bound.type == Type::directory) bound.parent = directory;
}

void FakeFiles::Unbind(std::uint64_t directory, const std::string& name) {
  auto& entries = nodes_.at(directory).entries;
  const auto entry = entries.find(name);
  if (entry == entries.end()) return;
  --nodes_.at(entry->second).links;
  entries.erase(entry);
}

std::pair<std::uint64_t, std::string> FakeFiles::Prepare(const std::filesystem::path& path) {
  std::uint64_t at = root_;
  const std::filesystem::path relative = path.lexically_normal().relative_path();
  std::vector<std::string> parts;
  for (const auto& part : relative) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  if (parts.empty()) return {root_, ""};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Node& directory = nodes_.at(at);
    const auto entry = directory.entries.find(parts[i]);
    if (entry != directory.entries.end() && nodes_.at(entry->second).type == Type::directory) {
      at = entry->second;
      continue;
    }
    const std::uint64_t made =
        NewNode(Node{Type::directory, {}, 0755, user.id, user.group, 1, {}, at});
    Bind(at, parts[i], made);
    at = made;
  }
  return {at, parts.back()};
}

// ---- Laying out

void FakeFiles::Write(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  const auto [directory, name] = Prepare(path);
  if (name.empty()) return;
  auto& entries = nodes_.at(directory).entries;
  if (const auto entry = entries.find(name);
      entry != entries.end() && nodes_.at(entry->second).type == Type::regular) {
    Node& file = nodes_.at(entry->second);
    file.bytes = std::string(bytes);
    file.mode = mode;
    return;
  }
  Bind(directory, name,
       NewNode(Node{Type::regular, std::string(bytes), mode, user.id, user.group, 0, {}, 0}));
}

void FakeFiles::MakeDirectory(const std::filesystem::path& path) {
  const auto [directory, name] = Prepare(path);
  if (name.empty()) return;
  const auto& entries = nodes_.at(directory).entries;
  if (const auto entry = entries.find(name);
      entry != entries.end() && nodes_.at(entry->second).type == Type::directory) {
    return;
  }
  Bind(directory, name,
       NewNode(Node{Type::directory, {}, 0755, user.id, user.group, 1, {}, directory}));
}

void FakeFiles::MakeSpecial(const std::filesystem::path& path, Kind kind) {
  const auto [directory, name] = Prepare(path);
  if (name.empty()) return;
  Bind(directory, name,
       NewNode(Node{kind == Kind::fifo ? Type::fifo : Type::device,
                    {},
                    0644,
                    user.id,
                    user.group,
                    0,
                    {},
                    0}));
}

void FakeFiles::MakeLink(const std::filesystem::path& path, std::string_view target) {
  const auto [directory, name] = Prepare(path);
  if (name.empty()) return;
  Bind(directory, name,
       NewNode(Node{Type::link, std::string(target), 0777, user.id, user.group, 0, {}, 0}));
}

void FakeFiles::MakeHardLink(const std::filesystem::path& existing,
                             const std::filesystem::path& path) {
  const std::optional<Lookup> found = Find(existing, false);
  if (!found || !found->node) return;
  const auto [directory, name] = Prepare(path);
  if (!name.empty()) Bind(directory, name, *found->node);
}

void FakeFiles::Remove(const std::filesystem::path& path) {
  if (const std::optional<Lookup> found = Find(path, false); found && found->node) {
    Unbind(found->directory, found->leaf);
  }
}

void FakeFiles::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::optional<Lookup> found = Find(from, false);
  if (!found || !found->node) return;
  const std::uint64_t moved = *found->node;
  ++nodes_.at(moved).links;  // held while it changes names
  Unbind(found->directory, found->leaf);
  const auto [directory, name] = Prepare(to);
  if (!name.empty()) Bind(directory, name, moved);
  --nodes_.at(moved).links;
}

void FakeFiles::SetMode(const std::filesystem::path& path, unsigned mode) {
  if (const std::optional<Lookup> found = Find(path, false); found && found->node) {
    nodes_.at(*found->node).mode = mode;
  }
}

void FakeFiles::SetOwner(const std::filesystem::path& path, std::uint32_t owner,
                         std::uint32_t group) {
  if (const std::optional<Lookup> found = Find(path, false); found && found->node) {
    nodes_.at(*found->node).owner = owner;
    nodes_.at(*found->node).group = group;
  }
}

std::string FakeFiles::Read(const std::filesystem::path& path) const {
  const std::optional<Lookup> found = Find(path, true);
  if (!found || !found->node) return {};
  const Node& node = nodes_.at(*found->node);
  return node.type == Type::regular ? node.bytes : std::string();
}

bool FakeFiles::Has(const std::filesystem::path& path) const {
  const std::optional<Lookup> found = Find(path, false);
  return found && found->node;
}

std::optional<unsigned> FakeFiles::Mode(const std::filesystem::path& path) const {
  const std::optional<Lookup> found = Find(path, false);
  if (!found || !found->node) return std::nullopt;
  return nodes_.at(*found->node).mode;
}

std::optional<FileStatus> FakeFiles::StatusOf(const std::filesystem::path& path) const {
  const std::optional<Lookup> found = Find(path, false);
  if (!found || !found->node) return std::nullopt;
  return StatusOfNode(*found->node);
}

std::vector<std::string> FakeFiles::Names(const std::filesystem::path& dir) const {
  const std::optional<Lookup> found = Find(dir.empty() ? std::filesystem::path(".") : dir, true);
  if (!found || !found->node) return {};
  const Node& node = nodes_.at(*found->node);
  std::vector<std::string> names;
  for (const auto& [name, id] : node.entries) names.push_back(name);
  return names;
}

// ---- The primitives

SystemResult<std::unique_ptr<Files::Handle>> FakeFiles::OpenAt(const Handle* at,
                                                               const std::filesystem::path& name,
                                                               const OpenRequest& request) {
  using Access = OpenRequest::Access;
  const std::string key = KeyAt(at, name);
  const std::uint64_t start = at == nullptr ? root_ : static_cast<const FakeHandle*>(at)->Node();
  // O_CREAT|O_EXCL never follows a link at the end, whatever else is asked.
  auto found = Walk(start, name, !request.noFollow && !request.exclusive, true);
  if (!found) return found.AsFailure();
  if (!found->node && !request.create) return Failure{ENOENT};
  // A directory is opened to look names up in, never failed by a fault.
  if (request.access != Access::directory) {
    if (const int error = FaultOf(request.exclusive ? Operation::create : Operation::open, key);
        error != 0) {
      return Failure{error};
    }
  }
  std::uint64_t node = 0;
  if (found->node) {
    if (request.create && request.exclusive) return Failure{EEXIST};
    const Node& file = nodes_.at(*found->node);
    if (file.type == Type::link) return Failure{ELOOP};
    if (request.access == Access::directory && file.type != Type::directory)
      return Failure{ENOTDIR};
    if (request.access != Access::read && request.access != Access::directory &&
        file.type == Type::directory) {
      return Failure{EISDIR};
    }
    const unsigned want = request.access == Access::read || request.access == Access::directory ? 4
                          : request.access == Access::readWrite                                 ? 6
                                                                                                : 2;
    if (!Permits(file, want)) return Failure{EACCES};
    node = *found->node;
  } else {
    const Node& directory = nodes_.at(found->directory);
    if (!Permits(directory, 3)) return Failure{EACCES};
    // A directory with its set-group-ID bit gives new files its own group.
    const std::uint32_t group = (directory.mode & 02000) != 0 ? directory.group : user.group;
    node = NewNode(
        Node{Type::regular, {}, request.mode & ~creationMask & 07777, user.id, group, 0, {}, 0});
    Bind(found->directory, found->leaf, node);
    if (request.exclusive) journal.push_back("create " + key);
  }
  return std::unique_ptr<Handle>(
      std::make_unique<FakeHandle>(*this, node, key, key, request.access));
}

SystemResult<FileStatus> FakeFiles::StatusAt(const Handle* at, const std::filesystem::path& name,
                                             Links links) {
  const std::uint64_t start = at == nullptr ? root_ : static_cast<const FakeHandle*>(at)->Node();
  auto found = Walk(start, name, links == Links::followed, true);
  if (!found) return found.AsFailure();
  if (!found->node) return Failure{ENOENT};
  return StatusOfNode(*found->node);
}

SystemResult<std::string> FakeFiles::LinkTargetAt(const Handle* at,
                                                  const std::filesystem::path& name) {
  const std::uint64_t start = at == nullptr ? root_ : static_cast<const FakeHandle*>(at)->Node();
  auto found = Walk(start, name, false, true);
  if (!found) return found.AsFailure();
  if (!found->node) return Failure{ENOENT};
  const Node& node = nodes_.at(*found->node);
  if (node.type != Type::link) return Failure{EINVAL};
  return node.bytes;
}

SystemResult<void> FakeFiles::RenameAt(const Handle& directory, const std::string& from,
                                       const std::string& to) {
  const auto& handle = static_cast<const FakeHandle&>(directory);
  const std::string fromKey = KeyAt(&directory, from);
  const std::string toKey = KeyAt(&directory, to);
  if (const int error = FaultOf(Operation::rename, toKey); error != 0) return Failure{error};
  Node& dir = nodes_.at(handle.Node());
  if (!Permits(dir, 3)) return Failure{EACCES};
  const auto source = dir.entries.find(from);
  if (source == dir.entries.end()) return Failure{ENOENT};
  const std::uint64_t moved = source->second;
  if (const auto target = dir.entries.find(to); target != dir.entries.end() &&
                                                nodes_.at(target->second).type == Type::directory &&
                                                nodes_.at(moved).type != Type::directory) {
    return Failure{EISDIR};
  }
  ++nodes_.at(moved).links;  // held while it changes names
  Unbind(handle.Node(), from);
  Bind(handle.Node(), to, moved);
  --nodes_.at(moved).links;
  journal.push_back("rename " + fromKey + " " + toKey);
  return {};
}

SystemResult<void> FakeFiles::UnlinkAt(const Handle& directory, const std::string& name) {
  const auto& handle = static_cast<const FakeHandle&>(directory);
  Node& dir = nodes_.at(handle.Node());
  if (!Permits(dir, 3)) return Failure{EACCES};
  const auto entry = dir.entries.find(name);
  if (entry == dir.entries.end()) return Failure{ENOENT};
  if (nodes_.at(entry->second).type == Type::directory) return Failure{EISDIR};
  Unbind(handle.Node(), name);
  return {};
}

SystemResult<std::vector<std::string>> FakeFiles::NamesAt(const Handle& directory) {
  const auto& handle = static_cast<const FakeHandle&>(directory);
  if (const int error = FaultOf(Operation::list, handle.Key()); error != 0) return Failure{error};
  const Node& dir = nodes_.at(handle.Node());
  if (dir.type != Type::directory) return Failure{ENOTDIR};
  std::vector<std::string> names;
  for (const auto& [name, id] : dir.entries) names.push_back(name);
  return names;
}

SystemResult<Files::Beside> FakeFiles::CreateBesideAt(const Handle& directory,
                                                      const std::string& name) {
  const auto& handle = static_cast<const FakeHandle&>(directory);
  const std::string subject = KeyAt(&directory, name);
  if (const int error = FaultOf(Operation::create, subject); error != 0) return Failure{error};
  const Node& dir = nodes_.at(handle.Node());
  if (!Permits(dir, 3)) return Failure{EACCES};
  std::string beside;
  do {
    const std::string count = std::to_string(++besideCount_);
    beside = name + std::string(kBesideMark) +
             std::string(kBesideRandom - std::min(kBesideRandom, count.size()), '0') + count;
  } while (dir.entries.contains(beside));
  const std::uint32_t group = (dir.mode & 02000) != 0 ? dir.group : user.group;
  const std::uint64_t node = NewNode(Node{Type::regular, {}, 0600, user.id, group, 0, {}, 0});
  Bind(handle.Node(), beside, node);
  const std::string key = KeyAt(&directory, beside);
  journal.push_back("create " + key);
  return Beside{
      std::make_unique<FakeHandle>(*this, node, key, subject, OpenRequest::Access::readWrite),
      beside};
}

SystemResult<void> FakeFiles::MayAccess(const std::filesystem::path& path, Want want) {
  auto found = Walk(root_, path, true, true);
  if (!found) return found.AsFailure();
  if (!found->node) return Failure{ENOENT};
  const unsigned bits = want == Want::write ? 2 : want == Want::addEntries ? 3 : 1;
  if (!Permits(nodes_.at(*found->node), bits)) return Failure{EACCES};
  return {};
}

// ---- FakeDirectory

FakeDirectory::FakeDirectory(FakeFiles& files, std::filesystem::path path)
    : files_(files), path_(std::move(path)) {
  files_.MakeDirectory(path_);
}

std::filesystem::path FakeDirectory::Write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / std::string(name);
  files_.Write(file, bytes);
  return file;
}

std::string FakeDirectory::Read(std::string_view name) const {
  return files_.Read(path_ / std::string(name));
}

bool FakeDirectory::Has(std::string_view name) const {
  return files_.Has(path_ / std::string(name));
}

std::vector<std::string> FakeDirectory::Names() const {
  return files_.Names(path_);
}

}  // namespace tallypay::testing

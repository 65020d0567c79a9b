#include "support/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallypay::testing {

namespace {

[[noreturn]] void Fail(int error, const std::string& what) {
  throw IoFailure{error, what + ": " + std::strerror(error)};
}

FileFault Fault(FileFaultKind kind, int error, const std::string& what) {
  return FileFault{kind, error, what + ": " + std::strerror(error)};
}

std::string Parent(const std::string& key) {
  return std::filesystem::path(key).parent_path().string();
}

class FakeReader final : public FileReader {
 public:
  FakeReader(std::string bytes, std::size_t piece, std::function<int()> fault)
      : bytes_(std::move(bytes)), piece_(piece), fault_(std::move(fault)) {}
  FileResult<std::size_t> Read(std::span<char> into) override {
    if (const int error = fault_(); error != 0) {
      return Failure{Fault(FileFaultKind::readFailed, error, "cannot read")};
    }
    std::size_t count = std::min(into.size(), bytes_.size() - at_);
    if (piece_ != 0) count = std::min(count, piece_);
    std::copy_n(bytes_.data() + at_, count, into.data());
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::function<int()> fault_;
  std::size_t at_ = 0;
};

}  // namespace

std::string FakeFiles::Key(const std::filesystem::path& path) {
  std::string key = path.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

const FakeFiles::Entry* FakeFiles::Find(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

int FakeFiles::FaultOf(Operation operation, const std::string& key) const {
  if (const auto it = failures_.find({operation, key}); it != failures_.end()) return it->second;
  return fault ? fault(operation, key) : 0;
}

void FakeFiles::FailOn(Operation operation, const std::filesystem::path& path, int error) {
  failures_[{operation, Key(path)}] = error;
}

void FakeFiles::AddParents(const std::string& key) {
  for (std::string parent = Parent(key); !parent.empty() && parent != key;
       parent = Parent(parent)) {
    entries_.try_emplace(parent, Entry{Kind::directory, {}, 0755});
    if (parent == "/") break;
  }
}

void FakeFiles::Write(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  const std::string key = Key(path);
  AddParents(key);
  entries_[key] = Entry{Kind::regular, std::string(bytes), mode};
}

void FakeFiles::MakeDirectory(const std::filesystem::path& path) {
  const std::string key = Key(path);
  AddParents(key);
  entries_[key] = Entry{Kind::directory, {}, 0755};
}

void FakeFiles::MakeSpecial(const std::filesystem::path& path, Kind kind) {
  const std::string key = Key(path);
  AddParents(key);
  entries_[key] = Entry{kind, {}, 0644};
}

void FakeFiles::Remove(const std::filesystem::path& path) {
  const std::string key = Key(path);
  entries_.erase(key);
  const std::string below = key + "/";
  for (auto it = entries_.lower_bound(below);
       it != entries_.end() && it->first.starts_with(below);) {
    it = entries_.erase(it);
  }
}

void FakeFiles::SetMode(const std::filesystem::path& path, unsigned mode) {
  if (const auto it = entries_.find(Key(path)); it != entries_.end()) it->second.mode = mode;
}

std::pair<int, std::string> FakeFiles::NewFileRefusal(const std::string& key) const {
  const std::string dir = Parent(key);
  const Entry* parent = Find(dir);
  if (parent == nullptr) return {ENOENT, "its directory " + dir + ": " + std::strerror(ENOENT)};
  if (parent->kind != Kind::directory) {
    return {ENOTDIR, "its directory " + dir + ": " + std::strerror(ENOTDIR)};
  }
  if ((parent->mode & 0200) == 0) {
    return {EACCES, "its directory " + dir + " takes no new file: " + std::strerror(EACCES)};
  }
  return {0, ""};
}

std::string FakeFiles::Read(const std::filesystem::path& path) const {
  const Entry* entry = Find(Key(path));
  return entry != nullptr && entry->kind == Kind::regular ? entry->bytes : std::string();
}

bool FakeFiles::Has(const std::filesystem::path& path) const {
  return Find(Key(path)) != nullptr;
}

std::optional<unsigned> FakeFiles::Mode(const std::filesystem::path& path) const {
  const Entry* entry = Find(Key(path));
  if (entry == nullptr) return std::nullopt;
  return entry->mode;
}

std::vector<std::string> FakeFiles::Names(const std::filesystem::path& dir) const {
  const std::string key = Key(dir.empty() ? std::filesystem::path(".") : dir);
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) {
    // Relative names ("ORDERS.TXT") are in the current directory as well.
    const std::string parent = Parent(name);
    if (!name.empty() && name != key && (parent == key || (key == "." && parent.empty()))) {
      names.push_back(std::filesystem::path(name).filename().string());
    }
  }
  return names;
}

bool FakeFiles::Exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  const std::string key = Key(path);
  const Entry* entry = Find(key);
  if (entry == nullptr) return false;
  if (entry->kind == Kind::fifo || entry->kind == Kind::device) return true;
  return FaultOf(Operation::open, key) == 0;
}

bool FakeFiles::ReadableByOthers(const std::filesystem::path& path) {
  const Entry* entry = Find(Key(path));
  return entry != nullptr && (entry->mode & 0044) != 0;
}

bool FakeFiles::Executable(const std::filesystem::path& path) {
  const Entry* entry = Find(Key(path));
  return entry != nullptr && entry->kind == Kind::regular && (entry->mode & 0100) != 0;
}

std::vector<std::string> FakeFiles::List(const std::filesystem::path& dir) {
  if (FaultOf(Operation::list, Key(dir)) != 0) return {};
  return Names(dir);
}

FileResult<const FakeFiles::Entry*> FakeFiles::OpenRegular(const std::string& key) {
  const Entry* entry = Find(key);
  if (entry == nullptr) {
    return Failure{Fault(FileFaultKind::notOpened, ENOENT, "cannot open " + key)};
  }
  if (entry->kind == Kind::directory) {
    return Failure{Fault(FileFaultKind::notRegular, EISDIR, "cannot read " + key)};
  }
  if (entry->kind != Kind::regular) {
    return Failure{FileFault{FileFaultKind::notRegular, EINVAL,
                             "cannot read " + key + ": not a regular file"}};
  }
  if (const int error = FaultOf(Operation::open, key); error != 0) {
    return Failure{Fault(FileFaultKind::notOpened, error, "cannot open " + key)};
  }
  return entry;
}

FileResult<std::string> FakeFiles::ReadWhole(const std::filesystem::path& path, std::size_t limit) {
  const std::string key = Key(path);
  const FileResult<const Entry*> opened = OpenRegular(key);
  if (!opened) return opened.AsFailure();
  if ((*opened)->bytes.size() > limit) {
    return Failure{FileFault{FileFaultKind::tooLarge, EFBIG, "cannot read " + key + ": too large"}};
  }
  if (const int error = FaultOf(Operation::read, key); error != 0) {
    return Failure{Fault(FileFaultKind::readFailed, error, "cannot read " + key)};
  }
  return (*opened)->bytes;
}

FileResult<std::string> FakeFiles::ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                          std::size_t size) {
  const std::string key = Key(path);
  const FileResult<const Entry*> opened = OpenRegular(key);
  if (!opened) return opened.AsFailure();
  if (const int error = FaultOf(Operation::read, key); error != 0) {
    return Failure{Fault(FileFaultKind::readFailed, error, "cannot read " + key)};
  }
  const std::string& bytes = (*opened)->bytes;
  if (offset >= bytes.size()) return std::string();
  return bytes.substr(static_cast<std::size_t>(offset), size);
}

FileResult<std::unique_ptr<FileReader>> FakeFiles::OpenReader(const std::filesystem::path& path) {
  const std::string key = Key(path);
  const FileResult<const Entry*> opened = OpenRegular(key);
  if (!opened) return opened.AsFailure();
  return std::unique_ptr<FileReader>(std::make_unique<FakeReader>(
      (*opened)->bytes, readPiece, [this, key] { return FaultOf(Operation::read, key); }));
}

void FakeFiles::AppendRecord(const std::filesystem::path& path, std::string_view bytes,
                             Privacy privacy, std::chrono::milliseconds) {
  const std::string key = Key(path);
  const Entry* existing = Find(key);
  if (existing != nullptr && existing->kind == Kind::directory) Fail(EISDIR, "cannot open " + key);
  if (existing != nullptr && existing->kind != Kind::regular) {
    throw IoFailure{EINVAL, "cannot open " + key + ": not a regular file"};
  }
  const Entry* parent = Find(Parent(key));
  if (parent == nullptr || parent->kind != Kind::directory) Fail(ENOENT, "cannot open " + key);
  if (existing != nullptr ? (existing->mode & 0200) == 0 : (parent->mode & 0200) == 0) {
    Fail(EACCES, "cannot open " + key);
  }
  if (const int error = FaultOf(Operation::open, key); error != 0) {
    Fail(error, "cannot open " + key);
  }
  // Opening creates the file, as O_CREAT does, whatever happens after.
  Entry& entry =
      entries_
          .try_emplace(key, Entry{Kind::regular, {}, privacy == Privacy::ownerOnly ? 0600u : 0644u})
          .first->second;
  if (locks_.contains(key)) Fail(EAGAIN, "lock not free on " + key);
  if (const int error = FaultOf(Operation::lock, key); error != 0) {
    Fail(error, "cannot lock " + key);
  }
  // A failed write leaves nothing: the real one takes back what reached the file.
  if (const int error = FaultOf(Operation::write, key); error != 0) {
    Fail(error, "cannot write " + key);
  }
  entry.bytes += bytes;
  journal.push_back("append " + key);
  if (const int error = FaultOf(Operation::flush, key); error != 0) {
    Fail(error, "cannot flush " + key);
  }
  journal.push_back("flush " + key);
  if (const int error = FaultOf(Operation::close, key); error != 0) {
    Fail(error, "cannot close " + key);
  }
  journal.push_back("close " + key);
}

void FakeFiles::ReplaceWhole(const std::filesystem::path& path, std::string_view bytes) {
  const std::string key = Key(path);
  unsigned mode = 0644;
  if (const Entry* old = Find(key)) {
    if (old->kind == Kind::directory) Fail(EISDIR, "cannot replace " + key);
    if (old->kind != Kind::regular) {
      throw IoFailure{EINVAL, "cannot replace " + key + ": not a regular file"};
    }
    mode = old->mode;
  }
  const Entry* parent = Find(Parent(key));
  if (parent == nullptr || parent->kind != Kind::directory) {
    Fail(ENOENT, "cannot create a new " + key);
  }
  if ((parent->mode & 0200) == 0) {
    // Where no new file can be put beside the old one, the old one is written over.
    const auto old = entries_.find(key);
    if (old == entries_.end() || (old->second.mode & 0200) == 0) {
      Fail(EACCES, "cannot create a new " + key);
    }
    if (const int error = FaultOf(Operation::write, key); error != 0) {
      Fail(error, "cannot write " + key);
    }
    old->second.bytes = std::string(bytes);
    journal.push_back("rewrite " + key);
    return;
  }
  if (const int error = FaultOf(Operation::create, key); error != 0) {
    // A directory that takes no new file from the door: the old file is rewritten where it is.
    const bool refused = error == EACCES || error == EPERM;
    if (!refused || Find(key) == nullptr) Fail(error, "cannot create a new " + key);
    if (const int opening = FaultOf(Operation::open, key); opening != 0) {
      Fail(opening, "cannot open " + key);
    }
    if (const int writing = FaultOf(Operation::write, key); writing != 0) {
      Fail(writing, "cannot write " + key);
    }
    entries_[key].bytes = std::string(bytes);
    journal.push_back("write " + key);
    if (const int flushing = FaultOf(Operation::flush, key); flushing != 0) {
      Fail(flushing, "cannot flush " + key);
    }
    journal.push_back("flush " + key);
    return;
  }
  const std::string beside = key + ".new";
  entries_[beside] = Entry{Kind::regular, {}, mode};
  journal.push_back("create " + beside);
  const auto step = [&](Operation operation, const char* what) {
    if (const int error = FaultOf(operation, key); error != 0) {
      entries_.erase(beside);
      Fail(error, std::string(what) + " " + key);
    }
  };
  step(Operation::write, "cannot write");
  entries_[beside].bytes = std::string(bytes);
  journal.push_back("write " + beside);
  step(Operation::flush, "cannot flush");
  journal.push_back("flush " + beside);
  step(Operation::close, "cannot close");
  step(Operation::rename, "cannot replace");
  entries_[key] = std::move(entries_[beside]);
  entries_.erase(beside);
  journal.push_back("rename " + beside + " " + key);
}

Result<void, FileFault> FakeFiles::CreateNew(const std::filesystem::path& path,
                                             std::string_view bytes, Privacy privacy) {
  const std::string key = Key(path);
  if (Find(key) != nullptr) {
    return Failure{FileFault{FileFaultKind::notWritable, EEXIST, std::strerror(EEXIST)}};
  }
  if (const auto [error, why] = NewFileRefusal(key); error != 0) {
    return Failure{FileFault{FileFaultKind::notWritable, error, why}};
  }
  if (const int error = FaultOf(Operation::create, key); error != 0) {
    return Failure{FileFault{FileFaultKind::notWritable, error, std::strerror(error)}};
  }
  entries_[key] =
      Entry{Kind::regular, std::string(bytes), privacy == Privacy::ownerOnly ? 0600u : 0644u};
  journal.push_back("create " + key);
  return {};
}

Result<void, FileFault> FakeFiles::CanAppend(const std::filesystem::path& path) {
  const std::string key = Key(path);
  if (const Entry* entry = Find(key)) {
    if (entry->kind == Kind::directory) {
      return Failure{FileFault{FileFaultKind::notRegular, EISDIR, std::strerror(EISDIR)}};
    }
    if (entry->kind != Kind::regular) {
      return Failure{FileFault{FileFaultKind::notRegular, EINVAL, "not a regular file"}};
    }
    if ((entry->mode & 0200) == 0) {
      return Failure{FileFault{FileFaultKind::notWritable, EACCES, std::strerror(EACCES)}};
    }
    return {};
  }
  if (const auto [error, why] = NewFileRefusal(key); error != 0) {
    return Failure{FileFault{FileFaultKind::notWritable, error, why}};
  }
  return {};
}

Result<void, FileFault> FakeFiles::CanReplace(const std::filesystem::path& path) {
  const std::string key = Key(path);
  const Entry* entry = Find(key);
  if (entry != nullptr && entry->kind != Kind::regular) {
    return Failure{
        FileFault{FileFaultKind::notRegular, entry->kind == Kind::directory ? EISDIR : EINVAL,
                  entry->kind == Kind::directory ? std::strerror(EISDIR) : "not a regular file"}};
  }
  if (const auto [error, why] = NewFileRefusal(key); error != 0) {
    // The old file is written in place where it takes the write.
    if (entry != nullptr && (entry->mode & 0200) != 0) return {};
    return Failure{FileFault{
        FileFaultKind::notWritable, error,
        entry != nullptr ? why + "; and the file itself: " + std::strerror(EACCES) : why}};
  }
  return {};
}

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

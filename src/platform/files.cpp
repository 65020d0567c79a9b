// The file operations the door uses, built on the primitives of a file system: what is refused
// before it is opened, the bounds of a read, the lock and the take-back of an append, and the
// checks and steps of a rewrite. One policy for the real file system and the tests' own.
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tallypay {

namespace {

// As many links as the kernel follows in one look-up before it gives up with ELOOP.
constexpr int kLinkLimit = 40;
// A file rewritten in place is kept in memory up to this size, to be put back if the write fails.
constexpr std::uint64_t kKeptForRestore = 1 << 20;

[[noreturn]] void Fail(int error, const std::string& what) {
  throw IoFailure{error, what + ": " + std::strerror(error)};
}

bool Special(FileType type) {
  return type != FileType::regular && type != FileType::directory;
}

// Why a file that is not a regular one is refused, with the error number the door ends with.
std::pair<int, std::string> Refusal(FileType type) {
  switch (type) {
    case FileType::directory:
      return {EISDIR, std::strerror(EISDIR)};
    case FileType::fifo:
      return {EINVAL, "not a regular file (a FIFO)"};
    case FileType::characterDevice:
      return {EINVAL, "not a regular file (a character device)"};
    case FileType::blockDevice:
      return {EINVAL, "not a regular file (a block device)"};
    case FileType::socket:
      return {EINVAL, "not a regular file (a socket)"};
    case FileType::link:
      return {ELOOP, "a symbolic link"};
    default:
      return {EINVAL, "not a regular file"};
  }
}

FileFault Refused(const std::string& name, FileType type) {
  const auto [error, why] = Refusal(type);
  return FileFault{FileFaultKind::notRegular, error, "cannot read " + name + ": " + why};
}

[[noreturn]] void FailRefused(std::string_view what, const std::string& name, FileType type) {
  const auto [error, why] = Refusal(type);
  throw IoFailure{error, std::string(what) + " " + name + ": " + why};
}

FileFault Fault(FileFaultKind kind, int error, std::string_view what, const std::string& name) {
  return FileFault{kind, error, std::string(what) + " " + name + ": " + std::strerror(error)};
}

FileFault NotWritable(int error, std::string reason) {
  return FileFault{FileFaultKind::notWritable, error, std::move(reason)};
}

FileFault TooLarge(const std::string& name, std::size_t limit) {
  return FileFault{FileFaultKind::tooLarge, EFBIG,
                   "cannot read " + name + ": larger than " + std::to_string(limit) + " bytes"};
}

bool IsRefusal(FileFaultKind kind) {
  switch (kind) {
    case FileFaultKind::notRegular:
    case FileFaultKind::notTheFileRead:
    case FileFaultKind::untrustedLink:
    case FileFaultKind::hardLinked:
    case FileFaultKind::foreignOwner:
      return true;
    default:
      return false;
  }
}

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool LeftoverName(std::string_view entry, std::string_view prefix, std::size_t random) {
  if (!entry.starts_with(prefix) || entry.size() != prefix.size() + random) return false;
  return std::all_of(
      entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
}

bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// A file with other names: a rewrite in place would change them too, one by rename would part
// them, and either would reach a file the door was never given.
std::optional<FileFault> HardLinked(const FileStatus& status) {
  if (status.links <= 1) return std::nullopt;
  return FileFault{FileFaultKind::hardLinked, EMLINK,
                   "it has " + std::to_string(status.links) +
                       " names (hard links), and a rewrite would reach them all"};
}

// Under the name of a file the door makes, nothing but its own earlier file belongs.
FileFault LinkUnderOwnName() {
  return FileFault{FileFaultKind::untrustedLink, ELOOP,
                   "a symbolic link stands under its name, and the door's own file is never "
                   "written through one"};
}

FileIdentity IdentityOf(const FileStatus& status) {
  return FileIdentity{status.device, status.inode, status.owner};
}

}  // namespace

bool ProcessUser::InGroup(std::uint32_t gid) const {
  return gid == group || std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Where a rewrite lands: the directory opened once, and the name in it, with what stands under
// the name (the link itself, when links are not followed).
struct Files::Place {
  std::unique_ptr<Handle> directory;
  std::filesystem::path directoryPath;
  std::string name;
  std::string shown;  // the file as named, or as a followed link names it
  std::uint32_t directoryOwner = 0;
  std::optional<FileStatus> status;
};

struct Files::OpenedFile {
  std::unique_ptr<Handle> file;
  FileStatus status;
};

namespace {

// Writes all of bytes from the file position; errno on a failure.
Result<void, int> WriteAll(auto& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = file.Write(bytes);
    if (!written) {
      if (written.Error() == EINTR) continue;
      return Failure{written.Error()};
    }
    if (*written == 0) return Failure{ENOSPC};
    bytes.remove_prefix(*written);
  }
  return {};
}

Result<void, int> WriteAllAt(auto& file, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = file.WriteAt(offset, bytes);
    if (!written) {
      if (written.Error() == EINTR) continue;
      return Failure{written.Error()};
    }
    if (*written == 0) return Failure{ENOSPC};
    bytes.remove_prefix(*written);
    offset += *written;
  }
  return {};
}

}  // namespace

// ---- Looking

bool Files::Exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  // A FIFO or a device is there, but is not opened to find that out.
  if (const auto status = StatusAt(nullptr, path, Links::followed);
      status && Special(status->type)) {
    return true;
  }
  return OpenAt(nullptr, path, OpenRequest{}).Ok();
}

bool Files::ReadableByOthers(const std::filesystem::path& path) {
  const auto status = StatusAt(nullptr, path, Links::followed);
  return status && (status->mode & 0044) != 0;
}

bool Files::Executable(const std::filesystem::path& path) {
  // access() alone says yes to root for any file with one execute bit, and for directories.
  const auto status = StatusAt(nullptr, path, Links::followed);
  return status && status->type == FileType::regular && MayAccess(path, Want::execute).Ok();
}

std::vector<std::string> Files::List(const std::filesystem::path& dir) {
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
  auto opened = OpenAt(nullptr, where, OpenRequest{OpenRequest::Access::directory});
  if (!opened) return {};
  auto names = NamesAt(**opened);
  if (!names) return {};
  return std::move(*names);
}

std::optional<FileStatus> Files::Examine(const std::filesystem::path& path, Links links) {
  auto status = StatusAt(nullptr, path, links);
  if (!status) return std::nullopt;
  return *status;
}

std::filesystem::path Files::Locate(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path exact = dir / std::string(name);
  if (Exists(exact)) return exact;
  const std::string wanted = Lower(name);
  for (const std::string& entry : List(dir)) {
    if (Lower(entry) == wanted) return dir / entry;
  }
  return exact;
}

bool Files::LinkLoop(const std::filesystem::path& path) {
  // Opening for a read reads nothing; a FIFO or a device is refused before it is opened.
  const FileResult<std::unique_ptr<FileReader>> reader = OpenReader(path);
  return !reader && reader.Error().error == ELOOP;
}

// ---- Reading

FileResult<Files::OpenedFile> Files::OpenRegular(const std::filesystem::path& path) {
  const std::string name = path.string();
  // Opening a FIFO can wait for a writer, opening a device can act on it: neither is opened.
  if (const auto status = StatusAt(nullptr, path, Links::followed);
      status && Special(status->type)) {
    return Failure{Refused(name, status->type)};
  }
  auto opened = OpenAt(nullptr, path, OpenRequest{});
  if (!opened) return Failure{Fault(FileFaultKind::notOpened, opened.Error(), "cannot open", name)};
  // What was opened may not be what was looked at.
  const auto status = (*opened)->Status();
  if (!status)
    return Failure{Fault(FileFaultKind::readFailed, status.Error(), "cannot examine", name)};
  if (status->type != FileType::regular) return Failure{Refused(name, status->type)};
  return OpenedFile{std::move(*opened), *status};
}

FileResult<std::string> Files::ReadWhole(const std::filesystem::path& path, std::size_t limit) {
  FileResult<FileContent> content = ReadForRewrite(path, limit);
  if (!content) return content.AsFailure();
  return std::move(content->bytes);
}

FileResult<FileContent> Files::ReadForRewrite(const std::filesystem::path& path,
                                              std::size_t limit) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  const std::string name = path.string();
  if (opened->status.size > limit) return Failure{TooLarge(name, limit)};
  // The size is only a hint (files under /proc say 0, a file may grow): the limit holds anyway.
  FileContent content{{}, IdentityOf(opened->status)};
  content.bytes.reserve(static_cast<std::size_t>(opened->status.size));
  std::array<char, 65536> buffer;
  for (;;) {
    const std::size_t room = std::min(buffer.size(), limit + 1 - content.bytes.size());
    const auto got = opened->file->Read(std::span<char>(buffer.data(), room));
    if (!got) {
      if (got.Error() == EINTR) continue;
      return Failure{Fault(FileFaultKind::readFailed, got.Error(), "cannot read", name)};
    }
    if (*got == 0) break;
    content.bytes.append(buffer.data(), *got);
    if (content.bytes.size() > limit) return Failure{TooLarge(name, limit)};
  }
  return content;
}

FileResult<std::string> Files::ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::size_t size) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  std::string content(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const auto n =
        opened->file->ReadAt(offset + got, std::span<char>(content.data() + got, size - got));
    if (!n) {
      if (n.Error() == EINTR) continue;
      return Failure{Fault(FileFaultKind::readFailed, n.Error(), "cannot read", path.string())};
    }
    if (*n == 0) break;
    got += *n;
  }
  content.resize(got);
  return content;
}

namespace {

template <typename Handle>
class HandleReader final : public FileReader {
 public:
  HandleReader(std::unique_ptr<Handle> file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}
  FileResult<std::size_t> Read(std::span<char> into) override {
    for (;;) {
      const auto got = file_->Read(into);
      if (got) return *got;
      if (got.Error() == EINTR) continue;
      return Failure{Fault(FileFaultKind::readFailed, got.Error(), "cannot read", name_)};
    }
  }

 private:
  std::unique_ptr<Handle> file_;
  std::string name_;
};

}  // namespace

FileResult<std::unique_ptr<FileReader>> Files::OpenReader(const std::filesystem::path& path) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  return std::unique_ptr<FileReader>(
      std::make_unique<HandleReader<Handle>>(std::move(opened->file), path.string()));
}

// ---- Appending

void Files::AppendRecord(const std::filesystem::path& path, std::string_view bytes, Privacy privacy,
                         std::chrono::milliseconds patience) {
  const std::string name = path.string();
  if (const auto status = StatusAt(nullptr, path, Links::followed);
      status && Special(status->type)) {
    FailRefused("cannot open", name, status->type);
  }
  OpenRequest request{OpenRequest::Access::append, true};
  request.mode = privacy == Privacy::ownerOnly ? 0600 : 0644;
  auto opened = OpenAt(nullptr, path, request);
  if (!opened) Fail(opened.Error(), "cannot open " + name);
  Handle& file = **opened;
  const auto status = file.Status();
  if (!status) Fail(status.Error(), "cannot examine " + name);
  if (status->type != FileType::regular) FailRefused("cannot open", name, status->type);
  if (const auto locked = file.Lock(true, patience); !locked) {
    const int error = locked.Error();
    if (error == EAGAIN || error == EACCES) Fail(error, "lock not free on " + name);
    // A termination signal waits for no lock: nothing has been written yet.
    if (error == EINTR) Fail(error, "stopped waiting for the lock on " + name);
    Fail(error, "cannot lock " + name);
  }
  const auto before = file.Status();
  if (!before) Fail(before.Error(), "cannot examine " + name);
  if (const auto written = WriteAll(file, bytes); !written) {
    // Take back whatever part of the record reached the file, so no half line stays behind. If
    // that fails too the record is still incomplete: the write's failure is the one reported.
    (void)file.Truncate(before->size);
    Fail(written.Error(), "cannot write " + name);
  }
  if (const auto synced = file.Sync(); !synced) Fail(synced.Error(), "cannot flush " + name);
  if (const auto closed = file.Close(); !closed) Fail(closed.Error(), "cannot close " + name);
}

// ---- Rewriting

FileResult<Files::Place> Files::Reach(const std::filesystem::path& path, Links links) {
  Place place;
  place.shown = path.string();
  place.directoryPath = DirectoryOf(path);
  place.name = path.filename().string();
  if (place.name.empty() || place.name == "." || place.name == "..") {
    return Failure{FileFault{FileFaultKind::notRegular, EISDIR, std::strerror(EISDIR)}};
  }
  // The directory is resolved once; every name below is looked up in it.
  auto directory =
      OpenAt(nullptr, place.directoryPath, OpenRequest{OpenRequest::Access::directory});
  if (!directory) {
    return Failure{NotWritable(directory.Error(), "its directory " + place.directoryPath.string() +
                                                      ": " + std::strerror(directory.Error()))};
  }
  place.directory = std::move(*directory);
  for (int hops = 0;; ++hops) {
    const auto directoryStatus = place.directory->Status();
    if (!directoryStatus) {
      return Failure{NotWritable(directoryStatus.Error(), std::strerror(directoryStatus.Error()))};
    }
    place.directoryOwner = directoryStatus->owner;
    const auto status = StatusAt(place.directory.get(), place.name, Links::notFollowed);
    if (!status) {
      if (status.Error() == ENOENT) return place;
      return Failure{NotWritable(status.Error(), std::strerror(status.Error()))};
    }
    place.status = *status;
    if (status->type != FileType::link || links == Links::notFollowed) return place;
    if (hops == kLinkLimit) return Failure{NotWritable(ELOOP, std::strerror(ELOOP))};
    // The kernel's protected-symlink rule, wherever the directory is: only a link its follower
    // or the directory's owner made is trusted to lead elsewhere.
    if (status->owner != User().id && status->owner != place.directoryOwner) {
      return Failure{
          FileFault{FileFaultKind::untrustedLink, EPERM,
                    (place.shown == path.string() ? std::string("it") : "the link " + place.shown) +
                        " is a symbolic link made by user " + std::to_string(status->owner) +
                        ", who is neither this process's user nor the owner of its "
                        "directory: not followed"}};
    }
    const auto target = LinkTargetAt(place.directory.get(), place.name);
    if (!target) return Failure{NotWritable(target.Error(), std::strerror(target.Error()))};
    const std::filesystem::path leads(*target);
    const std::string leaf = leads.filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..") {
      return Failure{FileFault{FileFaultKind::notRegular, EISDIR,
                               "it links to a directory: " + std::string(std::strerror(EISDIR))}};
    }
    const std::filesystem::path shown =
        (leads.is_absolute() ? leads : std::filesystem::path(place.shown).parent_path() / leads)
            .lexically_normal();
    auto next = OpenAt(place.directory.get(),
                       leads.has_parent_path() ? leads.parent_path() : std::filesystem::path("."),
                       OpenRequest{OpenRequest::Access::directory});
    if (!next) {
      return Failure{NotWritable(next.Error(), "its link's directory " +
                                                   DirectoryOf(shown).string() + ": " +
                                                   std::strerror(next.Error()))};
    }
    place.directory = std::move(*next);
    place.directoryPath = DirectoryOf(shown);
    place.name = leaf;
    place.shown = shown.string();
    place.status.reset();
  }
}

std::optional<FileFault> Files::Unfit(const FileStatus& status, const Place& place,
                                      const FileIdentity* read) {
  if (status.type != FileType::regular) {
    const auto [error, why] = Refusal(status.type);
    return FileFault{FileFaultKind::notRegular, error, why};
  }
  if (read != nullptr && (status.device != read->device || status.inode != read->inode)) {
    return FileFault{FileFaultKind::notTheFileRead, ESTALE,
                     "another file stands under its name than the one read"};
  }
  if (std::optional<FileFault> refusal = HardLinked(status)) return refusal;
  // Read before, it is the reader's file (the host's, as it wrote it); made by the door, it is
  // the directory owner's.
  const std::uint32_t self = User().id;
  const std::uint32_t rightful = read != nullptr ? read->owner : place.directoryOwner;
  if (status.owner != self && status.owner != rightful) {
    return FileFault{
        FileFaultKind::foreignOwner, EPERM,
        "it belongs to user " + std::to_string(status.owner) +
            ", neither this process's user nor " +
            (read != nullptr ? "its owner when it was read" : "the owner of its directory")};
  }
  return std::nullopt;
}

Result<void, FileFault> Files::ReplaceWhole(const std::filesystem::path& path,
                                            std::string_view bytes, const FileIdentity& read) {
  FileResult<Place> place = Reach(path, Links::followed);
  if (!place) {
    if (IsRefusal(place.Error().kind)) return place.AsFailure();
    Fail(place.Error().error, "cannot replace " + path.string());
  }
  if (!place->status) {
    return Failure{FileFault{FileFaultKind::notTheFileRead, ENOENT, "the file read is gone"}};
  }
  if (std::optional<FileFault> refusal = Unfit(*place->status, *place, &read)) {
    return Failure{*refusal};
  }
  return Replace(*place, bytes, place->status, &read);
}

Result<void, FileFault> Files::WriteWhole(const std::filesystem::path& path,
                                          std::string_view bytes) {
  FileResult<Place> place = Reach(path, Links::notFollowed);
  if (!place) {
    if (IsRefusal(place.Error().kind)) return place.AsFailure();
    Fail(place.Error().error, "cannot replace " + path.string());
  }
  if (const std::optional<FileStatus>& there = place->status) {
    if (there->type == FileType::link) return Failure{LinkUnderOwnName()};
    if (std::optional<FileFault> refusal = Unfit(*there, *place, nullptr)) return Failure{*refusal};
  }
  return Replace(*place, bytes, place->status, nullptr);
}

SystemResult<Files::Beside> Files::CreateLockedBeside(Place& place) {
  int lastError = EAGAIN;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto created = CreateBesideAt(*place.directory, place.name);
    if (!created) return created.AsFailure();
    Beside beside = std::move(*created);
    // Another run clearing leftovers may have come upon it in the instant before the lock, and
    // may remove it: then it is given up for a new one.
    const auto locked = beside.file->Lock(true, std::chrono::milliseconds(0));
    const auto opened = beside.file->Status();
    const auto named = StatusAt(place.directory.get(), beside.name, Links::notFollowed);
    if (locked && opened && named && SameFile(*opened, *named)) return beside;
    lastError = !locked ? locked.Error() : EAGAIN;
    // Still this run's own (its lock failed): it goes now.
    if (opened && named && SameFile(*opened, *named)) {
      (void)UnlinkAt(*place.directory, beside.name);
    }
  }
  return Failure{lastError};
}

void Files::RemoveLeftovers(Place& place) {
  auto names = NamesAt(*place.directory);
  if (!names) return;
  const std::string prefix = place.name + std::string(kBesideMark);
  for (const std::string& entry : *names) {
    if (!LeftoverName(entry, prefix, kBesideRandom)) continue;
    OpenRequest request;
    request.noFollow = true;
    auto opened = OpenAt(place.directory.get(), entry, request);
    if (!opened) continue;
    const auto status = (*opened)->Status();
    // One that a live run is still writing (on this machine or another that shares the
    // directory) is locked and stays.
    if (!status || status->type != FileType::regular ||
        !(*opened)->Lock(false, std::chrono::milliseconds(0))) {
      continue;
    }
    // Still the file that was found unlocked under that name.
    const auto named = StatusAt(place.directory.get(), entry, Links::notFollowed);
    if (named && SameFile(*status, *named)) (void)UnlinkAt(*place.directory, entry);
  }
}

Result<void, FileFault> Files::Replace(Place& place, std::string_view bytes,
                                       const std::optional<FileStatus>& kept,
                                       const FileIdentity* read) {
  const std::string& name = place.shown;
  RemoveLeftovers(place);
  SystemResult<Beside> made = CreateLockedBeside(place);
  if (!made) {
    // Where no new file can be put beside the old one, the old one is written over.
    const int error = made.Error();
    if ((error == EACCES || error == EPERM) && place.status) {
      return RewriteInPlace(place, bytes, read);
    }
    Fail(error, "cannot create a new " + name);
  }
  Beside& beside = *made;
  auto failWith = [&](int error, const std::string& what) {
    (void)UnlinkAt(*place.directory, beside.name);
    Fail(error, what);
  };
  // The host must still own its file; where the new one cannot be given to it, the old one is
  // written in place instead.
  if (kept && !beside.file->ChangeOwner(kept->owner, kept->group)) {
    (void)UnlinkAt(*place.directory, beside.name);
    return RewriteInPlace(place, bytes, read);
  }
  // A new file gets what the umask leaves, as any program's would.
  const unsigned mode = kept ? kept->mode & 07777 : 0666 & ~CreationMask();
  // Owner-only (as created) until it is whole.
  if (const auto written = WriteAll(*beside.file, bytes); !written) {
    failWith(written.Error(), "cannot write " + name);
  }
  if (const auto moded = beside.file->ChangeMode(mode); !moded) {
    failWith(moded.Error(), "cannot set the mode of " + name);
  }
  if (const auto synced = beside.file->Sync(); !synced)
    failWith(synced.Error(), "cannot flush " + name);
  // Renamed while still open, so that its lock keeps other runs from taking it for a leftover.
  // The rename replaces whatever entry holds the name now, and follows no link.
  if (const auto renamed = RenameAt(*place.directory, beside.name, place.name); !renamed) {
    failWith(renamed.Error(), "cannot replace " + name);
  }
  // The rename itself made durable; a directory that cannot say so has taken it all the same.
  (void)place.directory->Sync();
  if (const auto closed = beside.file->Close(); !closed)
    Fail(closed.Error(), "cannot close " + name);
  return {};
}

Result<void, FileFault> Files::RewriteInPlace(Place& place, std::string_view bytes,
                                              const FileIdentity* read) {
  const std::string& name = place.shown;
  OpenRequest request{OpenRequest::Access::readWrite};
  request.noFollow = true;
  auto opened = OpenAt(place.directory.get(), place.name, request);
  if (!opened) {
    // Swapped since it was looked at: a link under the name is not written through.
    if (opened.Error() == ELOOP) {
      return Failure{FileFault{
          read != nullptr ? FileFaultKind::notTheFileRead : FileFaultKind::untrustedLink, ELOOP,
          "a symbolic link stands under its name, and is not written "
          "through"}};
    }
    if (opened.Error() == ENOENT && read != nullptr) {
      return Failure{FileFault{FileFaultKind::notTheFileRead, ENOENT, "the file read is gone"}};
    }
    Fail(opened.Error(), "cannot open " + name);
  }
  Handle& file = **opened;
  // The descriptor is what gets written: it is what is checked.
  const auto status = file.Status();
  if (!status) Fail(status.Error(), "cannot examine " + name);
  if (std::optional<FileFault> refusal = Unfit(*status, place, read)) return Failure{*refusal};

  // Kept to be put back should the write fail half-way.
  std::optional<std::string> old;
  if (status->size <= kKeptForRestore) {
    std::string bytesBefore(static_cast<std::size_t>(status->size), '\0');
    std::size_t got = 0;
    while (got < bytesBefore.size()) {
      const auto n =
          file.ReadAt(got, std::span<char>(bytesBefore.data() + got, bytesBefore.size() - got));
      if (!n || *n == 0) break;
      got += *n;
    }
    if (got == bytesBefore.size()) old = std::move(bytesBefore);
  }
  auto restoreAndFail = [&](int error, const std::string& what) {
    if (old && WriteAllAt(file, 0, *old)) {
      (void)file.Truncate(old->size());
      (void)file.Sync();
    }
    Fail(error, what);
  };
  if (const auto written = WriteAllAt(file, 0, bytes); !written) {
    restoreAndFail(written.Error(), "cannot write " + name);
  }
  if (const auto cut = file.Truncate(bytes.size()); !cut)
    restoreAndFail(cut.Error(), "cannot write " + name);
  if (const auto synced = file.Sync(); !synced) Fail(synced.Error(), "cannot flush " + name);
  if (const auto closed = file.Close(); !closed) Fail(closed.Error(), "cannot close " + name);
  return {};
}

// ---- Creating

Result<void, FileFault> Files::CreateNew(const std::filesystem::path& path, std::string_view bytes,
                                         Privacy privacy) {
  auto directory = OpenAt(nullptr, DirectoryOf(path), OpenRequest{OpenRequest::Access::directory});
  if (!directory) return Failure{NotWritable(directory.Error(), std::strerror(directory.Error()))};
  const std::string name = path.filename().string();
  OpenRequest request{OpenRequest::Access::write, true, true, true};
  request.mode = privacy == Privacy::ownerOnly ? 0600 : 0644;
  auto opened = OpenAt(directory->get(), name, request);
  if (!opened) return Failure{NotWritable(opened.Error(), std::strerror(opened.Error()))};
  Handle& file = **opened;
  // Only what this call created is taken back.
  auto takeBack = [&](int error) {
    (void)UnlinkAt(**directory, name);
    return Failure{NotWritable(error, std::strerror(error))};
  };
  // The umask may only have taken bits away; the mode is set exactly.
  if (const auto moded = file.ChangeMode(request.mode); !moded) return takeBack(moded.Error());
  if (const auto written = WriteAll(file, bytes); !written) return takeBack(written.Error());
  if (const auto synced = file.Sync(); !synced) return takeBack(synced.Error());
  if (const auto closed = file.Close(); !closed) return takeBack(closed.Error());
  (void)(*directory)->Sync();
  return {};
}

// ---- Telling beforehand

// Why this process may not write the file or directory at path (for a directory: add entries to
// it), or nothing when it may.
std::optional<FileFault> Files::WriteRefusal(const std::filesystem::path& path, bool directory) {
  if (const auto allowed = MayAccess(path, directory ? Want::addEntries : Want::write); !allowed) {
    return NotWritable(allowed.Error(), std::strerror(allowed.Error()));
  }
  const auto status = StatusAt(nullptr, path, Links::followed);
  if (!status) return NotWritable(status.Error(), std::strerror(status.Error()));
  // Root passes every permission check; a file or directory without a single write bit was made
  // read-only on purpose, and is taken as such.
  if (User().Privileged() && (status->mode & 0222) == 0) {
    return NotWritable(EACCES, "read-only by its mode");
  }
  if (ReadOnlyVolume(path)) return NotWritable(EROFS, std::strerror(EROFS));
  return std::nullopt;
}

// Why the directory of path takes no new file, or nothing when it does.
std::optional<FileFault> Files::NewFileRefusal(const std::filesystem::path& path) {
  const std::filesystem::path dir = DirectoryOf(path);
  const std::string name = dir.string();
  const auto status = StatusAt(nullptr, dir, Links::followed);
  if (!status) {
    return NotWritable(status.Error(),
                       "its directory " + name + ": " + std::strerror(status.Error()));
  }
  if (status->type != FileType::directory) {
    return NotWritable(ENOTDIR, "its directory " + name + ": " + std::strerror(ENOTDIR));
  }
  if (std::optional<FileFault> refusal = WriteRefusal(dir, true)) {
    refusal->detail = "its directory " + name + " takes no new file: " + refusal->detail;
    return refusal;
  }
  return std::nullopt;
}

Result<void, FileFault> Files::CanAppend(const std::filesystem::path& path) {
  const auto status = StatusAt(nullptr, path, Links::followed);
  if (status) {
    if (status->type != FileType::regular) {
      const auto [error, why] = Refusal(status->type);
      return Failure{FileFault{FileFaultKind::notRegular, error, why}};
    }
    if (std::optional<FileFault> refusal = WriteRefusal(path, false)) return Failure{*refusal};
    return {};
  }
  if (status.Error() != ENOENT)
    return Failure{NotWritable(status.Error(), std::strerror(status.Error()))};
  if (std::optional<FileFault> refusal = NewFileRefusal(path)) return Failure{*refusal};
  return {};
}

Result<void, FileFault> Files::CanReplace(const std::filesystem::path& path) {
  return CanRewrite(path, false);
}

Result<void, FileFault> Files::CanWriteWhole(const std::filesystem::path& path) {
  return CanRewrite(path, true);
}

Result<void, FileFault> Files::CanRewrite(const std::filesystem::path& path, bool made) {
  // As ReplaceWhole, or WriteWhole, goes: what would be refused is refused.
  FileResult<Place> place = Reach(path, made ? Links::notFollowed : Links::followed);
  if (!place) return place.AsFailure();
  const std::filesystem::path file = place->shown;
  std::optional<FileFault> besideRefusal = NewFileRefusal(file);
  if (!place->status) {
    if (besideRefusal) return Failure{*besideRefusal};
    return {};
  }
  const FileStatus& status = *place->status;
  if (made && status.type == FileType::link) return Failure{LinkUnderOwnName()};
  if (status.type != FileType::regular) {
    const auto [error, why] = Refusal(status.type);
    return Failure{FileFault{FileFaultKind::notRegular, error, why}};
  }
  // A file read before is the reader's whoever owns it: that counts only against the file read,
  // at the rewrite.
  if (std::optional<FileFault> refusal =
          made ? Unfit(status, *place, nullptr) : HardLinked(status)) {
    return Failure{*refusal};
  }
  // The new file must be given the old one's owner and group, which only root can do for another
  // user's file; otherwise the old file is written in place, and must take the write itself.
  const ProcessUser user = User();
  const bool ownable = user.Privileged() || (status.owner == user.id && user.InGroup(status.group));
  if (!besideRefusal && ownable) return {};
  if (std::optional<FileFault> refusal = WriteRefusal(file, false)) {
    refusal->detail = (besideRefusal ? besideRefusal->detail + "; and the file itself: "
                                     : std::string("another user's file: ")) +
                      refusal->detail;
    return Failure{*refusal};
  }
  return {};
}

}  // namespace tallypay

#include "platform/settings.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "platform/json_input.h"
#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFileName = "settings.json";

bool IsValidJsonString(std::string_view text) {
  try {
    (void)json(std::string(text)).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> Settings::ParseText(std::string_view text, Values* out) {
  json doc;
  if (std::optional<std::string> problem = ParseJson(text, &doc)) return problem;
  if (!doc.is_object()) {
    return std::string("the top level is ") + doc.type_name() +
           ", expected an object of key -> integer";
  }
  for (const auto& [key, value] : doc.items()) {
    std::string where = "key \"" + key + "\": ";
    if (!value.is_number_integer()) {
      return where + JsonExcerpt(value) + " is not an integer";
    }
    bool in_range = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <=
                              static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                        : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!in_range) return where + value.dump() + " is outside the 32-bit integer range";
    (*out)[key] = static_cast<int>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

FileCommitter::FileCommitter(fs::path data_dir, FileOps& ops, DataFolderLock* lock, bool own_thread)
    : data_dir_(std::move(data_dir)), file_path_(data_dir_ / kFileName), ops_(&ops), lock_(lock) {
  done_.reserve(8);
  if (own_thread) thread_ = std::thread([this] { Run(); });
}

FileCommitter::~FileCommitter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void FileCommitter::Submit(uint64_t serial, std::string text) {
  if (!thread_.joinable()) {
    Outcome outcome = Write(serial, text);
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(outcome));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // The newer snapshot holds every key of one not yet started: writing it alone loses nothing.
    waiting_ = Snapshot{serial, std::move(text)};
  }
  wake_.notify_one();
}

void FileCommitter::Collect(bool wait, std::vector<Outcome>* outcomes) {
  std::unique_lock lock(mutex_);
  if (wait) settled_.wait(lock, [this] { return !waiting_ && !writing_; });
  for (Outcome& outcome : done_) outcomes->push_back(std::move(outcome));
  done_.clear();
}

void FileCommitter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;  // stopping, and everything is written
    Snapshot snapshot = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    lock.unlock();
    Outcome outcome = Write(snapshot.serial, snapshot.text);
    lock.lock();
    writing_ = false;
    done_.push_back(std::move(outcome));
    settled_.notify_all();
  }
}

// Write a temporary file, flush it, rename it over the old one, flush the folder: at every moment
// the disk holds either the complete old file or the complete new one.
SaveCommitter::Outcome FileCommitter::Write(uint64_t serial, const std::string& text) {
  auto fail = [&](const std::string& cause) {
    log::Error("settings: could not save " + file_path_.string() + " (" + cause +
               "); the changes are kept for this run only");
    return Outcome{serial, "could not save " + file_path_.string() + " (" + cause + ")"};
  };
  // Told once by the lock: another instance holds the folder, or it cannot be locked at all.
  auto refused = [&]() -> std::optional<Outcome> {
    if (!lock_ || lock_->Acquire()) return std::nullopt;
    std::string refusal = lock_->Refusal();
    if (refusal.empty()) return std::nullopt;  // the folder is not there yet
    return Outcome{serial, std::move(refusal)};
  };
  if (auto outcome = refused()) return *outcome;
  if (FileStatus status = CreateFolderDurably(*ops_, data_dir_); !status) return fail(status.error);
  if (auto outcome = refused()) return *outcome;
  if (lock_ && !lock_->Acquire()) return fail("its folder's lock cannot be taken");
  bool replaced = false;
  FileStatus status = ReplaceFileAtomically(*ops_, file_path_, data_dir_, text, &replaced);
  if (!replaced) return fail(status.error);
  if (!status) {
    log::Error("settings: saved " + file_path_.string() + " but could not flush its folder (" +
               status.error + "); the change may be lost on a power cut");
  }
  return Outcome{serial, {}};
}

Settings::Settings(fs::path data_dir, FileOps& ops, DataFolderLock* lock, Writing writing)
    : data_dir_(std::move(data_dir)),
      file_path_(data_dir_ / kFileName),
      ops_(&ops),
      lock_(lock),
      writing_(writing),
      committer_(
          std::make_unique<FileCommitter>(data_dir_, ops, lock, writing != Writing::kInline)) {
  // Sized once: a frame's commit allocates only when something changed.
  waiting_.reserve(16);
  ready_.reserve(16);
  outcomes_.reserve(8);
  Load();
}

Settings::~Settings() {
  // Whoever asked to hear of a change may be gone by now.
  waiting_.clear();
  Commit();
  committer_.reset();
}

// Another instance saves this folder: this one reads what is there and writes nothing.
bool Settings::OtherInstanceHoldsFolder() {
  if (!lock_ || lock_->Acquire() || lock_->Refusal().empty()) return false;
  save_blocked_ = lock_->Refusal();
  return true;
}

int Settings::GetInt(std::string_view key, int default_value) const {
  auto it = values_.find(key);
  return it == values_.end() ? default_value : it->second;
}

bool Settings::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Settings::SetInt(std::string_view key, int value, SavedCallback when_saved) {
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
    if (!IsValidJsonString(key)) {
      memory_only_.emplace(key);
      log::Error("settings: key " +
                 json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace) +
                 " is not valid UTF-8; its value is kept for this run only, not in " +
                 file_path_.string());
    }
  }
  changed_ = true;
  if (when_saved) waiting_.push_back(Waiting{next_serial_, std::move(when_saved)});
  if (on_write) on_write(key, value);
}

void Settings::Commit() {
  if (changed_) {
    changed_ = false;
    const uint64_t serial = next_serial_++;
    if (!save_blocked_.empty()) {
      log::Error("settings: not saving " + file_path_.string() + ": " + save_blocked_ +
                 "; the changes are kept for this run only");
      outcomes_.push_back(SaveCommitter::Outcome{serial, save_blocked_});
    } else {
      committer_->Submit(serial, Serialize());
    }
  }
  committer_->Collect(writing_ == Writing::kThreadWaited, &outcomes_);
  Report();
}

void Settings::Flush() {
  Commit();
  committer_->Collect(true, &outcomes_);
  Report();
}

// Each waiting change hears the first outcome that settles its snapshot, in the order of the
// changes. A listener may change a value again: that goes to the next snapshot.
void Settings::Report() {
  for (SaveCommitter::Outcome& outcome : outcomes_) {
    size_t settled = 0;
    while (settled < waiting_.size() && waiting_[settled].serial <= outcome.serial) ++settled;
    if (settled == 0) continue;
    for (size_t i = 0; i < settled; ++i) ready_.push_back(std::move(waiting_[i]));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(settled));
    for (Waiting& change : ready_) change.callback(outcome.error);
    ready_.clear();
  }
  outcomes_.clear();
}

void Settings::Reload() {
  values_.clear();
  memory_only_.clear();
  save_blocked_.clear();
  changed_ = false;
  Load();
}

void Settings::SetCommitter(std::unique_ptr<SaveCommitter> committer) {
  committer_ = std::move(committer);
}

void Settings::Load() {
  // Saving is off, and the file stays where it is, when it is there but cannot be read: it may
  // well be fine, and a save would replace it with defaults.
  auto cannot_read = [&](const std::string& cause) {
    save_blocked_ = file_path_.string() + " could not be read";
    log::Error("settings: cannot read " + file_path_.string() + " (" + cause +
               "); left it where it is, starting from defaults and not saving changes this run");
  };
  bool exists = false;
  if (FileStatus status = ops_->Exists(file_path_, &exists); !status)
    return cannot_read(status.error);
  if (!exists) return;  // first launch: all defaults
  std::string text;
  if (FileStatus status = ops_->ReadFile(file_path_, &text); !status) {
    if (!status.unusable) return cannot_read(status.error);
    if (OtherInstanceHoldsFolder()) return cannot_read(status.error);
    KeepAside(status.error);
    return;
  }
  Values values;
  if (std::optional<std::string> problem = ParseText(text, &values)) {
    // Only the folder's writer moves files in it.
    if (OtherInstanceHoldsFolder()) return cannot_read(*problem);
    KeepAside(*problem);
    return;
  }
  values_ = std::move(values);
}

// Moves a file we cannot use out of the way, never over an earlier kept one, so the user's data
// survives for inspection and the next save does not overwrite it.
void Settings::KeepAside(const std::string& problem) {
  fs::path kept;
  if (FileStatus status = KeepFileAside(*ops_, file_path_, data_dir_, &kept); !status) {
    save_blocked_ = "the damaged file " + file_path_.string() + " could not be kept aside";
    log::Error("settings: " + file_path_.string() + " is damaged (" + problem +
               ") and could not be kept aside (" + status.error +
               "); starting from defaults and not saving changes this run");
    return;
  }
  log::Warning("settings: " + file_path_.string() + " is damaged (" + problem + "); kept it as " +
               kept.string() + " and starting from defaults");
}

// Compact: the file is read back through the same size limit it is written under, and a
// pretty-printed copy of a large file would pass it.
std::string Settings::Serialize() const {
  json doc = json::object();
  for (const auto& [key, value] : values_) {
    if (!memory_only_.count(key)) doc[key] = value;
  }
  return doc.dump() + "\n";
}

}  // namespace platform

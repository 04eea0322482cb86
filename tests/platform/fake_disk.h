#pragma once
// A fake disk for the durable writers' tests (settings, remote values): it tells what only
// reached the cache from what a power cut keeps.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace platform {

// A disk that keeps what has reached the platter apart from what is only in the cache. File
// contents become durable when the file is synced; folder entries (creations, renames, removals)
// when their folder is synced. PowerCut() throws away everything not durable. Every call is one
// numbered step, so a test can cut the power or fail at any of them.
class FakeDisk final : public FileOps {
 public:
  struct PowerLoss {};
  enum class LostData { Dropped, HalfWritten, ZeroFilled };

  static std::string Name(LostData mode) {
    switch (mode) {
      case LostData::Dropped:
        return "dropped";
      case LostData::HalfWritten:
        return "half written";
      case LostData::ZeroFilled:
        return "zero filled";
    }
    return "?";
  }

  FakeDisk() {
    auto root = std::make_shared<Node>();
    root->is_dir = true;
    live_[kRoot] = durable_[kRoot] = root;
  }

  // Stores a file (and its folders) as if written and synced long ago.
  void Seed(const std::filesystem::path& path, std::string_view contents) {
    for (std::filesystem::path dir = path.parent_path(); dir != kRoot; dir = dir.parent_path()) {
      if (!live_.count(dir)) {
        auto node = std::make_shared<Node>();
        node->is_dir = true;
        live_[dir] = node;
      }
    }
    auto node = std::make_shared<Node>();
    node->live = node->durable = std::string(contents);
    live_[path] = node;
    durable_ = live_;
  }

  std::optional<std::string> Contents(const std::filesystem::path& path) const {
    auto it = live_.find(path);
    if (it == live_.end() || it->second->is_dir) return std::nullopt;
    return it->second->live;
  }

  // Whether a save's temporary file is on the disk.
  bool HasTemporary() const {
    for (const auto& [path, node] : live_)
      if (path.filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
  }

  void CutPowerAtStep(int step) { cut_at_ = step; }
  void FailAtStep(int step, std::string cause) {
    fail_at_ = step;
    cause_ = std::move(cause);
  }
  int steps() const { return static_cast<int>(log_.size()); }
  const std::vector<std::string>& step_log() const { return log_; }

  // Reboot: only what was durable is there; unsynced file data is lost or garbled.
  void PowerCut(LostData mode) {
    for (auto& [path, node] : live_) {
      if (node->live == node->durable) continue;
      switch (mode) {
        case LostData::Dropped:
          break;
        case LostData::HalfWritten:
          node->durable = node->live.substr(0, node->live.size() / 2);
          break;
        case LostData::ZeroFilled:
          node->durable.assign(node->live.size(), '\0');
          break;
      }
    }
    live_ = durable_;
    for (auto it = live_.begin(); it != live_.end();) {  // entries whose folder was lost
      it = it->first != kRoot && !IsDir(it->first.parent_path()) ? live_.erase(it) : std::next(it);
    }
    for (auto& [path, node] : live_) node->live = node->durable;
    durable_ = live_;
    cut_at_ = fail_at_ = -1;
  }

  FileStatus Exists(const std::filesystem::path& path, bool* exists) override {
    if (auto failed = Step("Exists", path)) return *failed;
    *exists = live_.count(path) > 0;
    return FileStatus::Ok();
  }

  FileStatus ReadFile(const std::filesystem::path& path, std::string* contents) override {
    if (auto failed = Step("ReadFile", path)) return *failed;
    auto it = live_.find(path);
    if (it == live_.end()) return Error(path, "No such file or directory");
    if (it->second->is_dir) return Error(path, "Is a directory");
    *contents = it->second->live;
    return FileStatus::Ok();
  }

  FileStatus WriteFile(const std::filesystem::path& path, std::string_view data) override {
    auto failed = Step("WriteFile", path);
    if (!IsDir(path.parent_path())) return Error(path, "No such file or directory");
    auto& node = live_[path];
    if (!node) node = std::make_shared<Node>();
    // A failed write leaves part of the data behind, as a full disk does.
    node->live = std::string(failed ? data.substr(0, data.size() / 2) : data);
    return failed ? *failed : FileStatus::Ok();
  }

  FileStatus SyncFile(const std::filesystem::path& path) override {
    if (auto failed = Step("SyncFile", path)) return *failed;
    auto it = live_.find(path);
    if (it == live_.end()) return Error(path, "No such file or directory");
    it->second->durable = it->second->live;
    return FileStatus::Ok();
  }

  FileStatus Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (auto failed = Step("Rename", from)) return *failed;
    auto it = live_.find(from);
    if (it == live_.end()) return Error(from, "No such file or directory");
    if (!IsDir(to.parent_path())) return Error(to, "No such file or directory");
    auto node = it->second;
    live_.erase(it);
    live_[to] = node;
    return FileStatus::Ok();
  }

  FileStatus SyncDir(const std::filesystem::path& dir) override {
    if (auto failed = Step("SyncDir", dir)) return *failed;
    if (!IsDir(dir)) return Error(dir, "No such file or directory");
    std::erase_if(durable_, [&](const auto& entry) { return entry.first.parent_path() == dir; });
    for (const auto& [path, node] : live_) {
      if (path != kRoot && path.parent_path() == dir) durable_[path] = node;
    }
    return FileStatus::Ok();
  }

  FileStatus CreateDirs(const std::filesystem::path& dir) override {
    if (auto failed = Step("CreateDirs", dir)) return *failed;
    std::vector<std::filesystem::path> chain;
    for (std::filesystem::path p = dir; p != kRoot; p = p.parent_path()) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      auto& node = live_[*it];
      if (!node) {
        node = std::make_shared<Node>();
        node->is_dir = true;
      } else if (!node->is_dir) {
        return Error(*it, "Not a directory");
      }
    }
    return FileStatus::Ok();
  }

  FileStatus Remove(const std::filesystem::path& path) override {
    if (auto failed = Step("Remove", path)) return *failed;
    if (!live_.erase(path)) return Error(path, "No such file or directory");
    return FileStatus::Ok();
  }

 private:
  inline static const std::filesystem::path kRoot = "/disk";
  struct Node {
    bool is_dir = false;
    std::string live, durable;
  };

  static FileStatus Error(const std::filesystem::path& path, std::string_view cause) {
    return FileStatus::Fail(path.string() + ": " + std::string(cause));
  }

  bool IsDir(const std::filesystem::path& path) const {
    auto it = live_.find(path);
    return it != live_.end() && it->second->is_dir;
  }

  std::optional<FileStatus> Step(std::string_view name, const std::filesystem::path& path) {
    int step = steps();
    if (step == cut_at_) throw PowerLoss{};
    log_.push_back(std::string(name) + " " + path.string());
    if (step == fail_at_) return Error(path, cause_);
    return std::nullopt;
  }

  std::map<std::filesystem::path, std::shared_ptr<Node>> live_, durable_;
  std::vector<std::string> log_;
  int cut_at_ = -1;
  int fail_at_ = -1;
  std::string cause_;
};

}  // namespace platform

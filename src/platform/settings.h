#pragma once
// Integer settings by string key, kept in data_dir/settings.json. A change is seen by every read
// at once; the changes of a frame reach the disk together when the frame commits them (the
// engine's save stage), as one atomic replace of the file, so a crash, kill or power cut leaves
// the old or the new values of the whole frame. The writing is the committer's: natively a thread
// of the store's own or the committing thread itself, in the browser the page's store.
// One owner, on the main thread.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/data_lock.h"
#include "platform/engine.h"
#include "platform/file_ops.h"

namespace platform {

// Where a frame's snapshot of the settings file goes to become durable. Main thread only.
class SaveCommitter {
 public:
  struct Outcome {
    uint64_t serial = 0;  // this snapshot and every earlier one are settled
    std::string error;    // empty: on the disk; else why not
  };
  virtual ~SaveCommitter() = default;
  // Takes snapshot `serial` (serials increase): the whole text of the file.
  virtual void Submit(uint64_t serial, std::string text) = 0;
  // Appends the outcomes settled since the last call, oldest first; with `wait`, first waits
  // until everything submitted is settled.
  virtual void Collect(bool wait, std::vector<Outcome>* outcomes) = 0;
};

// Writes snapshots over data_dir/settings.json: only while this process may write the folder (its
// lock), the folder made durably, the file replaced atomically. With a thread of its own the
// writes run there in order, and a snapshot still waiting is replaced by a newer one (which holds
// all its keys); without, Submit writes at once.
class FileCommitter final : public SaveCommitter {
 public:
  FileCommitter(std::filesystem::path data_dir, FileOps& ops, DataFolderLock* lock,
                bool own_thread);
  ~FileCommitter() override;  // finishes what was submitted
  FileCommitter(const FileCommitter&) = delete;
  FileCommitter& operator=(const FileCommitter&) = delete;

  void Submit(uint64_t serial, std::string text) override;
  void Collect(bool wait, std::vector<Outcome>* outcomes) override;

 private:
  Outcome Write(uint64_t serial, const std::string& text);
  void Run();

  std::filesystem::path data_dir_;
  std::filesystem::path file_path_;
  FileOps* ops_;
  DataFolderLock* lock_;
  std::mutex mutex_;
  std::condition_variable wake_;     // a snapshot waits, or the committer stops
  std::condition_variable settled_;  // a write is over
  struct Snapshot {
    uint64_t serial;
    std::string text;
  };
  std::optional<Snapshot> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  std::vector<Outcome> done_;
  std::thread thread_;
};

class Settings final : public FrameStage {
 public:
  // Where a frame's snapshot is written, and whether the frame waits for it.
  enum class Writing {
    kInline,        // in Commit itself (tests on a fake disk, hosts without threads)
    kThreadWaited,  // on the committer's thread while Commit waits: every outcome is known in the
                    // frame of its change, so a seeded run's trace and transcript repeat
    kThread,        // on the committer's thread; the frame goes on and a later Commit reports it
  };

  // Reads the stored file, if any. A damaged one is kept aside (settings.json.damaged, -2, ...)
  // with a warning, and the store starts from defaults. One that cannot be read is left where it
  // is and nothing is saved this run. With a lock, saving needs the folder's lock (another
  // instance holding it: the file is read but never written).
  explicit Settings(std::filesystem::path data_dir, FileOps& ops = RealFileOps(),
                    DataFolderLock* lock = nullptr, Writing writing = Writing::kInline);
  ~Settings() override;  // writes what was changed, finishes every write; reports nothing more
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  int GetInt(std::string_view key, int default_value) const;  // stored value, or the default
  bool HasKey(std::string_view key) const;
  // Hears whether a change reached the disk: an empty error when it did, else why not (the value
  // then holds for this run only).
  using SavedCallback = std::function<void(std::string_view error)>;
  // Changes the value for every read at once; it goes to the disk with the frame's other changes
  // at the next Commit, and `when_saved` hears the outcome at the Commit that learns it.
  void SetInt(std::string_view key, int value, SavedCallback when_saved = {});

  // The frame's commit point: the changes since the last one go to the committer as one snapshot,
  // and the outcomes settled since are reported.
  void Commit();
  void RunStage() override { Commit(); }
  // Commits, waits until everything handed over is settled, and reports it (the end of a run).
  void Flush();
  // Reads the stored file again in place of the values in memory: a browser tab that takes over
  // saving from a tab that saved newer values goes on from those.
  void Reload();
  // Writes the snapshots through `committer` from now on (the browser page's store).
  void SetCommitter(std::unique_ptr<SaveCommitter> committer);

  const std::filesystem::path& FilePath() const { return file_path_; }  // data_dir/settings.json

  using Values = std::map<std::string, int, std::less<>>;
  // Reads the text of a settings file into *out; returns what is wrong with it, or nothing.
  static std::optional<std::string> ParseText(std::string_view text, Values* out);

  // Called at every SetInt with the value handed over (the trace's `setting` event); may be empty.
  std::function<void(std::string_view key, int value)> on_write;

 private:
  void Load();
  void KeepAside(const std::string& problem);
  bool OtherInstanceHoldsFolder();
  std::string Serialize() const;
  void Report();

  std::filesystem::path data_dir_;
  std::filesystem::path file_path_;
  FileOps* ops_;
  DataFolderLock* lock_;
  Writing writing_;
  std::unique_ptr<SaveCommitter> committer_;
  Values values_;
  std::set<std::string, std::less<>> memory_only_;  // keys JSON cannot hold (bad UTF-8)
  // Why saving is off for this run (a damaged file could not be kept aside, the file cannot be
  // read, another instance holds the folder); empty when it works.
  std::string save_blocked_;
  bool changed_ = false;  // since the last Commit
  uint64_t next_serial_ = 1;
  struct Waiting {
    uint64_t serial;  // the snapshot that carries the change
    SavedCallback callback;
  };
  std::vector<Waiting> waiting_;  // oldest first
  std::vector<Waiting> ready_;
  std::vector<SaveCommitter::Outcome> outcomes_;
};

}  // namespace platform

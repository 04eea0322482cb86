#pragma once
// The waterfall of one placement, for any ad type: asks the placement's sources in order until
// one fills, keeps the filled one for the next play, and starts over from the first source when
// a source asks for it (its ad closed or failed to show). When every source said no, a waterfall
// that retries asks its placement again on its own after a back-off. The waterfalls of the three
// ad types are thin types over it; they differ in what they log, in how a source is asked and set
// up, and in whether they retry.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdPlacements.h"
#include "ads/AdSourceRegistry.h"
#include "ads/AdSources.h"
#include "ads/CallbackList.h"
#include "platform/log.h"

// What a waterfall logs; a line left out (null) is not logged.
struct WaterfallLines {
  const char* unknownSource;  // warning, followed by the row's source name
  const char* requestFilled;  // a request while filled
  const char* loading;        // a request or play while a source is being asked
  const char* requesting;     // a request that starts asking, followed by the placement name
  const char* playFilled;     // a play that shows the filled ad
  const char* playResting;    // a play with nothing filled and nothing being asked
  const char* noneFilled;     // every source said no
};

template <class Source, void (Source::*Ask)()>
class AdWaterfall {
 public:
  // Networks answer no fill for minutes at a time and then fill again, so a waterfall that rested
  // for good after one round of no would leave the ad's buttons dead for the session. The wait
  // before a retry doubles from the first to the longest; a fill starts it over.
  static constexpr float kFirstRetrySeconds = 2.0f;
  static constexpr float kLongestRetrySeconds = 64.0f;

  AdWaterfall(const WaterfallLines& lines, bool retries) : lines_(lines), retries_(retries) {}
  AdWaterfall(const AdWaterfall&) = delete;  // the sources hold handlers on this object
  AdWaterfall& operator=(const AdWaterfall&) = delete;
  virtual ~AdWaterfall() = default;

  // The handlers go on before the sources are made: each source takes them as they stand.
  void Init(const AdPlacement& info, const AdSetup& setup) {
    AttachHandlers();
    MakeSources(info, setup);
  }

  virtual void AttachHandlers() {
    FillEvent.Add([this](bool filled) { OnFill(filled); });
    RestartRequestEvent.Add([this] { OnRestartRequest(); });
  }

  // Takes the name and makes the sources of the known kinds, in the placement's order.
  void MakeSources(const AdPlacement& info, const AdSetup& setup) {
    Name = info.Name;
    Setup = setup;
    for (const AdSourceEntry& entry : info.Sources) {
      std::unique_ptr<Source> source =
          setup.sources ? setup.sources->template Create<Source>(entry.ad_source, setup) : nullptr;
      if (!source) {
        if (lines_.unknownSource) platform::log::Warning(lines_.unknownSource + entry.ad_source);
        continue;
      }
      SetUpSource(*source, entry);
      Sources.push_back(std::move(source));
    }
  }

  void Request() {
    if (Filled) {
      Log(lines_.requestFilled);
      return;
    }
    if (Asking) {
      Log(lines_.loading);
      return;
    }
    if (lines_.requesting) platform::log::Info(lines_.requesting + Name);
    AskCurrentSource();
  }

  void Play() {
    if (Filled) {
      Log(lines_.playFilled);
      Filled->Play();
      return;
    }
    if (Asking) {
      Log(lines_.loading);
      return;
    }
    Log(lines_.playResting);
    AskCurrentSource();
  }

  // A source may answer inside the request, so the next one can be asked before this returns.
  void AskCurrentSource() {
    // A placement without a known source has nothing to ask and stays at rest.
    if (AskIndex < 0 || static_cast<size_t>(AskIndex) >= Sources.size()) return;
    pending_retry_.reset();  // asked now: the retry would only find it loading
    Asking = Sources[static_cast<size_t>(AskIndex)].get();
    (Asking->*Ask)();
  }

  virtual void OnFill(bool filled) {
    if (filled) {
      Filled = Asking;
      Asking = nullptr;
      AskIndex = 0;
      RetrySeconds = kFirstRetrySeconds;
      return;
    }
    ++AskIndex;
    if (static_cast<size_t>(AskIndex) < Sources.size()) {
      AskCurrentSource();
      return;
    }
    AskIndex = 0;
    Asking = nullptr;
    Filled = nullptr;
    Log(lines_.noneFilled);
    if (retries_) ScheduleRetry();
  }

  void OnRestartRequest() {
    AskIndex = 0;
    Asking = nullptr;
    Filled = nullptr;
    AskCurrentSource();
  }

  std::string Name;
  std::vector<std::unique_ptr<Source>> Sources;
  Source* Asking = nullptr;  // the source being asked
  Source* Filled = nullptr;  // the source that has filled
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
  int32_t AskIndex = 0;
  float RetrySeconds = kFirstRetrySeconds;  // the wait before the next retry

 protected:
  // Hands the source its row and the waterfall's handlers.
  virtual void SetUpSource(Source& source, const AdSourceEntry& entry) = 0;
  AdSetup Setup;

 private:
  static void Log(const char* line) {
    if (line) platform::log::Info(line);
  }

  // The retry goes through the game's own preload, so it shows and logs as the first load did.
  void ScheduleRetry() {
    if (!Setup.later || !Setup.load) return;
    pending_retry_ = std::make_shared<char>();
    Setup.later(RetrySeconds, [this, retry = std::weak_ptr<char>(pending_retry_)] {
      // Gone with the waterfall, or replaced by a load asked for since.
      if (retry.expired()) return;
      pending_retry_.reset();
      Setup.load(Name);
    });
    RetrySeconds = std::min(2.0f * RetrySeconds, kLongestRetrySeconds);
  }

  WaterfallLines lines_;
  bool retries_;
  // Held while a retry is scheduled; the scheduled call holds it weakly.
  std::shared_ptr<char> pending_retry_;
};

#pragma once
// Drivers of the program that know the game: the built-in player and the transcript.

#include <cstdio>
#include <memory>

#include "app/Autoplayer.h"
#include "app/Transcript.h"
#include "app/driver.h"

namespace runway::app {

// Plays until `matches` matches have come back to the start screen.
class AutoplayDriver : public Driver {
 public:
  AutoplayDriver(AutoplayPolicy policy, int matches, uint64_t seed)
      : policy_(policy), matches_(matches), seed_(seed) {}
  void AfterFrame(platform::Runtime& runtime) override {
    if (!player_) player_ = std::make_unique<Autoplayer>(runtime, policy_, seed_);
    player_->AfterFrame();
  }
  bool Busy() const override { return !player_ || player_->MatchesDone() < matches_; }
  std::string DoneReason() const override { return "matches"; }
  int MatchesDone() const { return player_ ? player_->MatchesDone() : 0; }

 private:
  AutoplayPolicy policy_;
  int matches_;
  uint64_t seed_;
  std::unique_ptr<Autoplayer> player_;
};

// Prints the transcript; never keeps the run going by itself.
class TranscriptDriver : public Driver {
 public:
  explicit TranscriptDriver(std::FILE* out) : out_(out) {}
  void AfterFrame(platform::Runtime& runtime) override {
    if (!transcript_) transcript_ = std::make_unique<Transcript>(runtime, out_);
    transcript_->AfterFrame();
  }
  bool Busy() const override { return false; }
  std::string DoneReason() const override { return "idle"; }

 private:
  std::FILE* out_;
  std::unique_ptr<Transcript> transcript_;
};

}  // namespace runway::app

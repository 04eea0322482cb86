#pragma once
// A transcript a person can read of a headless run: one line per event that matters, each with
// its game time. It watches the game's state after every frame and prints what changed.

#include <cstdio>
#include <string>

#include "platform/runtime.h"

namespace runway {

class Transcript {
 public:
  explicit Transcript(platform::Runtime& runtime, std::FILE* out = stdout);
  void AfterFrame();
  void Line(const std::string& text);

 private:
  platform::Runtime& runtime_;
  std::FILE* out_;
  bool start_shown_ = false;
  bool title_shown_ = false;
  int offer_ = 0;
  std::string player_pick_;
  std::string ai_pick_;
  int player_score_ = 0;
  int ai_score_ = 0;
  bool walking_ = false;
  bool judged_ai_ = false;
  bool judged_player_ = false;
  bool decided_ = false;
  bool kicked_ = false;
  bool result_shown_ = false;
  bool paused_ = false;
  bool watching_saved_ = false;  // the saved values below have been read once
  int level_ = 0;
  int saved_score_ = 0;
  int saved_rank_ = 0;
};

}  // namespace runway

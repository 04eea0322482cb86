#include "app/Transcript.h"

#include "characters/ModelController.h"
#include "characters/PersonScript.h"
#include "core/GameTools.h"
#include "match/ZelSceneManager.h"
#include "screens/EndUI.h"
#include "screens/GamUI.h"
#include "ui/GlobalCanvas.h"
#include "ui/StartUI.h"

namespace runway {

namespace {
template <class T>
T* Panel(const char* name) {
  auto& panels = GlobalCanvas::Instance().UISceneObjects;
  auto it = panels.find(name);
  return it == panels.end() ? nullptr : dynamic_cast<T*>(it->second);
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}
}  // namespace

Transcript::Transcript(platform::Runtime& runtime, std::FILE* out) : runtime_(runtime), out_(out) {}

void Transcript::Line(const std::string& text) {
  std::fprintf(out_, "[%7.2f] %s\n", runtime_.GetEngine().Time(), text.c_str());
}

void Transcript::AfterFrame() {
  if (!GlobalCanvas::Instance().GetUILayer(UILayer::Middle)) return;
  auto& match = ZelSceneManager::Instance();
  if (!match.Player || !match.AI) return;

  if (!watching_saved_) {
    watching_saved_ = true;
    level_ = GameTools::Level();
    saved_score_ = GameTools::PlayerScore();
    saved_rank_ = GameTools::PlayerRank();
  }

  auto* start = Panel<StartUI>("StartUI");
  bool start_open = start && start->Object().ActiveInHierarchy() && start->LevelText;
  if (start_open && !start_shown_) {
    start_shown_ = true;
    Line("start screen: " + start->LevelText->Value() + ", title \"" + start->GradingText->Value() +
         "\", " + start->Coin->Value() + " coins");
    // A new match is being prepared: reset what is watched of the last one.
    title_shown_ = judged_ai_ = judged_player_ = decided_ = kicked_ = result_shown_ = false;
    offer_ = 0;
    player_pick_.clear();
    ai_pick_.clear();
    player_score_ = ai_score_ = 0;
  } else if (!start_open) {
    start_shown_ = false;
  }

  auto* panel = Panel<GamUI>("GamUI");
  if (!panel || !panel->Object().ActiveInHierarchy()) return;
  if (panel->Paused() != paused_) {
    paused_ = panel->Paused();
    Line(paused_ ? "paused" : "resumed");
  }
  if (!title_shown_ && panel->Title && panel->Title->ActiveInHierarchy()) {
    title_shown_ = true;
    walking_ = true;
    Line("walk starts; theme \"" + match.RandomGroup.GroupName + "\"");
  }
  int offer = 4 - static_cast<int>(match.Offers().size());
  if (panel->IsButsOpen && offer != offer_) {
    offer_ = offer;
    Line("offer " + std::to_string(offer) + ": " + Join(panel->Values));
  }
  auto pick_line = [&](const char* who, ModelController& model, std::string& last) {
    if (model.SelectedObj != last) {
      last = model.SelectedObj;
      if (!last.empty())
        Line(std::string(who) + (std::string(who) == "you" ? " put on " : " puts on ") + last +
             (match.GetIsSelected(last) ? " (right)" : " (not the theme's)"));
    }
  };
  pick_line("AI", match.AI->GetModelController(), ai_pick_);
  pick_line("you", match.Player->GetModelController(), player_pick_);

  if (panel->PlayerScore != player_score_ || panel->AIScore != ai_score_) {
    int dp = panel->PlayerScore - player_score_;
    int da = panel->AIScore - ai_score_;
    player_score_ = panel->PlayerScore;
    ai_score_ = panel->AIScore;
    if (match.Moving() || match.NextCheckpoint() != 0) {
      if (dp != 0 || da != 0)
        Line("offer scored: you +" + std::to_string(dp) + ", AI +" + std::to_string(da) +
             " (totals " + std::to_string(player_score_) + " : " + std::to_string(ai_score_) + ")");
    } else {
      if (da != 0 && !judged_ai_) {
        judged_ai_ = true;
        Line("judges give the AI " + std::to_string(match.AIMark()) + " (AI total " +
             std::to_string(ai_score_) + ")");
      }
      if (dp != 0 && !judged_player_) {
        judged_player_ = true;
        Line("judges give you " + std::to_string(match.PlayerMark()) + " (your total " +
             std::to_string(player_score_) + ")");
      }
    }
  }
  if (match.Moving())
    walking_ = true;
  else if (walking_ && match.NextCheckpoint() == 0) {
    walking_ = false;
    Line("walk ends");
  }

  bool kick_buttons = panel->KickBase && panel->KickBase->ActiveInHierarchy();
  auto* ai_animator = match.AI->Object().GetComponent<platform::Animator>();
  auto* player_animator = match.Player->Object().GetComponent<platform::Animator>();
  bool ai_kicks = ai_animator && ai_animator->StateName().rfind("Kick", 0) == 0;
  if (!decided_ && judged_player_ && (kick_buttons || ai_kicks)) {
    decided_ = true;
    Line(std::string(kick_buttons ? "you win " : "the AI wins ") + std::to_string(player_score_) +
         " : " + std::to_string(ai_score_));
  }
  if (decided_ && !kicked_) {
    platform::Animator* kicker = kick_buttons || !ai_kicks ? player_animator : ai_animator;
    if (kicker && kicker->StateName().rfind("Kick", 0) == 0) {
      kicked_ = true;
      Line(std::string(kicker == player_animator ? "you kick" : "the AI kicks") + " (" +
           kicker->StateName() + ")");
    }
  }

  auto* end = Panel<EndUI>("EndUI");
  if (end && end->Object().ActiveInHierarchy() && !result_shown_) {
    result_shown_ = true;
    int score = panel->PlayerScore;
    Line("result: match score " + std::to_string(score) + " x" + std::to_string((score + 10) / 10) +
         " = " + std::to_string(panel->GetPlayerScore()) + ", rank " +
         std::to_string(end->SavedRank()));
  }

  int level = GameTools::Level();
  int total = GameTools::PlayerScore();
  int rank = GameTools::PlayerRank();
  if (level != level_ || total != saved_score_ || rank != saved_rank_) {
    std::string values;
    if (level != level_) values += " level " + std::to_string(level);
    if (total != saved_score_) values += " total score " + std::to_string(total);
    if (rank != saved_rank_)
      values += " rank " + std::to_string(saved_rank_) + " -> " + std::to_string(rank);
    level_ = level;
    saved_score_ = total;
    saved_rank_ = rank;
    // Every write saves all values, so the last write's outcome holds for these too.
    const std::string& error = runtime_.GetSettings().SaveError();
    Line(error.empty() ? "saved:" + values
                       : "not saved, kept for this run only:" + values + " (" + error + ")");
  }
}

}  // namespace runway

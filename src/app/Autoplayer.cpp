#include "app/Autoplayer.h"

#include <sstream>

#include "match_screens/MatchPanel.h"
#include "match_screens/ResultScreen.h"
#include "platform/outside_services/simulated_mediation.h"
#include "start_screens/StartScreen.h"
#include "ui/UiManager.h"

namespace runway {

bool AutoplayPolicy::Parse(const std::string& text, AutoplayPolicy& out, std::string& error) {
  AutoplayPolicy policy;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    if (part.empty()) continue;
    auto eq = part.find('=');
    std::string key = part.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
    if (key == "pick") {
      if (value == "right")
        policy.pick = Pick::Right;
      else if (value == "random")
        policy.pick = Pick::Random;
      else if (value == "none")
        policy.pick = Pick::None;
      else if (value == "wrong")
        policy.pick = Pick::Wrong;
      else {
        error = "--autoplay: pick must be right, random, none or wrong, not '" + value + "'";
        return false;
      }
    } else if (key == "kick") {
      if (value.size() == 1 && value[0] >= '1' && value[0] <= '4') {
        policy.kick = value[0] - '0';
      } else {
        error = "--autoplay: kick must be 1, 2, 3 or 4, not '" + value + "'";
        return false;
      }
    } else if (key == "result") {
      if (value == "back")
        policy.result = Result::Back;
      else if (value == "bonus")
        policy.result = Result::Bonus;
      else {
        error = "--autoplay: result must be back or bonus, not '" + value + "'";
        return false;
      }
    } else {
      error = "--autoplay: unknown setting '" + part + "' (use pick=, kick=, result=)";
      return false;
    }
  }
  out = policy;
  return true;
}

template <class T>
T* KnownPanel<T>::Get() {
  if (panel_ && object_) return panel_;
  const std::map<std::string, Panel*>& panels = UiManager::Instance().Panels;
  auto it = panels.find(name_);
  panel_ = it != panels.end() ? dynamic_cast<T*>(it->second) : nullptr;
  object_ = panel_ ? panel_->Object().Ref() : platform::ObjectRef();
  return panel_;
}

Autoplayer::Autoplayer(platform::Runtime& runtime, AutoplayPolicy policy, uint64_t seed)
    : runtime_(runtime),
      policy_(policy),
      random_(seed ^ 0x9E3779B97F4A7C15ull),
      subscription_(
          MatchEvents::Instance().Subscribe([this](const MatchEvent& event) { On(event); })) {}

// Only notes what there is to do: taps wait for the end of the frame, as a person's would.
void Autoplayer::On(const MatchEvent& event) {
  using namespace match_event;
  if (std::holds_alternative<StartScreenShown>(event)) {
    start_screen_ = true;
    kick_turn_ = result_screen_ = false;
    offer_ = 0;
  } else if (std::holds_alternative<MatchStarted>(event)) {
    start_screen_ = false;
  } else if (const auto* offer = std::get_if<OfferMade>(&event)) {
    offer_ = offer->offer;
    offer_count_ = offer->count;
    offer_right_ = offer->right;
  } else if (const auto* winner = std::get_if<Winner>(&event)) {
    kick_turn_ = winner->side == Side::Player;
  } else if (const auto* kick = std::get_if<Kick>(&event)) {
    if (kick->side == Side::Player) kick_turn_ = false;
  } else if (std::holds_alternative<ResultShown>(event)) {
    result_screen_ = true;
  } else if (std::holds_alternative<MatchEnded>(event)) {
    result_screen_ = false;
  }
}

bool Autoplayer::Reachable(platform::SceneObject* object) {
  if (!object || !object->ActiveInHierarchy()) return false;
  const uint64_t generation = runtime_.GetScene().UiGeneration();
  if (generation != answers_generation_) {
    answers_generation_ = generation;
    answer_count_ = 0;
  }
  for (size_t i = 0; i < answer_count_; ++i)
    if (answers_[i].object == object) return answers_[i].reachable;
  platform::Selectable* control =
      runtime_.Input().HitTest(platform::UiInput::ScreenCentre(*object));
  const bool reachable = control && object->IsDescendantOf(control->Object());
  if (answer_count_ < answers_.size()) answers_[answer_count_++] = {object, reachable};
  return reachable;
}

bool Autoplayer::Tap(platform::SceneObject* object) {
  if (!Reachable(object)) return false;
  // The path only names the tap in the trace; without one, building it would cost an allocation.
  runtime_.Input().QueueTap(platform::UiInput::ScreenCentre(*object),
                            runtime_.GetTrace() ? object->Path() : std::string());
  return true;
}

void Autoplayer::AfterFrame() {
  // A shown ad owns the screen: a person waits for its close button and taps it.
  if (platform::SceneObject* close =
          runtime_.GetScene().Find(platform::SimulatedMediation::kClosePath)) {
    Tap(close);
    return;
  }
  // Paused by a person (or held otherwise): a tap now would be lost, and resuming is theirs.
  if (runtime_.GetEngine().Held()) return;
  if (!UiManager::Instance().Layer(UiLayer::Middle)) return;  // still starting up
  const double now = runtime_.GetEngine().Time();

  // The start screen: one tap on the play button once it takes taps.
  if (auto* start = start_screen_ ? start_panel_.Get() : nullptr;
      start && start->PlayButton && Reachable(&start->PlayButton->Object())) {
    if (in_match_) {
      ++matches_;
      in_match_ = false;
    }
    if (Tap(&start->PlayButton->Object())) {
      in_match_ = true;
      offers_seen_ = 0;
      offer_handled_ = -1;
      kick_tapped_ = -1.0;
      kick_fallback_ = false;
      result_tapped_ = -1.0;
      result_fallback_ = false;
    }
    return;
  }
  if (!in_match_) return;

  MatchPanel* panel = match_panel_.Get();
  // An offer: a pick after a person's moment of thought.
  if (panel && offer_ > 0) {
    if (offer_ != offers_seen_) {
      offers_seen_ = offer_;
      offer_time_ = now;
      pick_delay_ = random_.Range(0.5f, 2.0f);
    }
    if (offer_handled_ != offer_ && now - offer_time_ >= pick_delay_) {
      offer_handled_ = offer_;
      ChooseItem(*panel);
    }
  }

  // The kick buttons, when the player has won.
  if (panel && panel->KickButtons && kick_turn_) {
    if (kick_tapped_ < 0.0) {
      if (Tap(panel->KickButtons->Child(policy_.kick - 1))) kick_tapped_ = now;
    } else if (!kick_fallback_ && policy_.kick != 4 && now - kick_tapped_ >= 0.5) {
      // No rewarded ad came, or it paid nothing: a person takes the free kick. The game clock
      // stands still while an ad is up, so the wait counts only time the panel was in view.
      kick_fallback_ = Tap(panel->KickButtons->Child(3));
    }
  }

  // The result screen.
  ResultScreen* end = result_screen_ ? result_panel_.Get() : nullptr;
  if (end && end->BackButton && Reachable(&end->BackButton->Object())) {
    if (result_tapped_ < 0.0) {
      bool bonus = policy_.result == AutoplayPolicy::Result::Bonus;
      if (Tap(bonus ? &end->BonusButton->Object() : &end->BackButton->Object()))
        result_tapped_ = now;
    } else if (!result_fallback_ && policy_.result == AutoplayPolicy::Result::Bonus &&
               now - result_tapped_ >= 0.5) {
      result_fallback_ = Tap(&end->BackButton->Object());
    }
  }
}

void Autoplayer::ChooseItem(MatchPanel& panel) {
  const std::array<platform::Toggle*, 4>& buttons = panel.ItemButtons;
  int choice = -1;
  switch (policy_.pick) {
    case AutoplayPolicy::Pick::None:
      break;
    case AutoplayPolicy::Pick::Random:
      choice = random_.Range(-1, 4);
      break;
    case AutoplayPolicy::Pick::Right:
    case AutoplayPolicy::Pick::Wrong: {
      bool want = policy_.pick == AutoplayPolicy::Pick::Right;
      for (int i = 0; i < offer_count_; ++i)
        if (offer_right_[i] == want) {
          choice = i;
          break;
        }
      break;
    }
  }
  if (choice >= 0 && buttons[choice]) Tap(&buttons[choice]->Object());
}

}  // namespace runway

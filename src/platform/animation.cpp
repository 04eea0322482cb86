/*
 * Loads animation state machines from JSON and plays them frame by frame, along with timed
 * particle effects. Reading turns the names in the content into list positions and checks them, so
 * playback works on indices alone. An animator shares its controller's content and keeps its own
 * parameter values, state and clip time. Both kinds of component register with the animation
 * system in Awake and leave it in OnDestroy. The system's stage then advances those on active
 * objects: clip events go out first, then transitions are tested against the current parameter
 * values.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/runtime.h"

namespace platform {

namespace {
// StateName returns a reference, so the case without a controller needs a string that outlives the
// call.
const std::string kNoState;
}  // namespace

AnimationObserver* GetAnimationObserver() {
  AnimationSystem* system = AnimationSystem::Current();
  return system ? system->Observer() : nullptr;
}
void SetAnimationObserver(AnimationObserver* observer) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (observer || Runtime::Exists()) Runtime::Get().Animation().SetObserver(observer);
}
AnimationSystem* AnimationSystem::Current() {
  return Runtime::Exists() ? &Runtime::Get().Animation() : nullptr;
}

// --- controller content ---

int AnimatorController::ParamIndex(std::string_view name) const {
  // Names are not checked for duplicates on reading: the first match wins, and a later parameter
  // of the same name cannot be reached by name.
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

AnimatorController::Param ReadParam(const JsonReader& r, const nlohmann::json& p) {
  AnimatorController::Param param;
  param.name = r.String(p, "name");
  std::string kind = r.String(p, "type");
  if (kind == "bool")
    param.kind = ParamKind::Bool;
  else if (kind == "float")
    param.kind = ParamKind::Float;
  else if (kind == "trigger")
    param.kind = ParamKind::Trigger;
  else
    r.Fail("type", "must be bool, float or trigger, not '" + kind + "'");
  // Every kind is stored as a float, so the default is read as a number even for a bool or
  // trigger; any nonzero default starts it as set.
  param.initial = r.Float(p, "default", 0.0f);
  return param;
}

AnimatorController::Clip ReadClip(const JsonReader& r, const nlohmann::json& j) {
  AnimatorController::Clip clip;
  clip.name = r.String(j, "name");
  clip.length = r.Float(j, "length");
  // Advance divides by the length in fmod for looping clips, so zero must not get through; the
  // negated test turns down NaN as well.
  if (!(clip.length > 0.0f)) r.Fail("length", "must be above 0");
  clip.loop = r.Bool(j, "loop", false);
  if (j.contains("events"))
    r.Each(j, "events", [&](const nlohmann::json& e, size_t) {
      AnimatorController::Event event{r.Float(e, "time"), r.String(e, "function")};
      if (event.time < 0.0f || event.time > clip.length)
        r.Fail("time", "lies outside the clip's length");
      clip.events.push_back(std::move(event));
    });
  return clip;
}

// A state names a clip read before it.
AnimatorController::State ReadState(const JsonReader& r, const nlohmann::json& j,
                                    const AnimatorController& c) {
  AnimatorController::State state;
  state.name = r.String(j, "name");
  std::string clip = r.String(j, "clip");
  auto it = std::find_if(c.clips.begin(), c.clips.end(),
                         [&](const AnimatorController::Clip& k) { return k.name == clip; });
  if (it == c.clips.end()) r.Fail("clip", "names no clip of this controller: '" + clip + "'");
  // A position rather than a pointer: it stays right when the controller, returned by value, is
  // copied or moved.
  state.clip = static_cast<int>(it - c.clips.begin());
  return state;
}

// A condition on a parameter read before it: a trigger is tested by itself, the others by one
// of is, greater, less or near.
AnimatorController::Condition ReadCondition(const JsonReader& r, const nlohmann::json& w,
                                            const AnimatorController& c) {
  using Test = AnimatorController::Condition::Test;
  AnimatorController::Condition cond;
  std::string name = r.String(w, "param");
  cond.param = c.ParamIndex(name);
  // The next line indexes params with this value, so the code relies on Fail not returning.
  if (cond.param < 0) r.Fail("param", "names no parameter: '" + name + "'");
  ParamKind kind = c.params[cond.param].kind;
  // A trigger ignores the test keys. For the other kinds the first key found in this order decides
  // and the rest are not read, so a range such as 1 to 3 takes two conditions: greater 1 and less
  // 3.
  if (kind == ParamKind::Trigger) {
    cond.test = Test::Trigger;
  } else if (w.contains("is")) {
    cond.test = r.Bool(w, "is") ? Test::IsTrue : Test::IsFalse;
  } else if (w.contains("greater")) {
    cond.test = Test::Greater;
    cond.value = r.Float(w, "greater");
  } else if (w.contains("less")) {
    cond.test = Test::Less;
    cond.value = r.Float(w, "less");
  } else if (w.contains("near")) {
    cond.test = Test::Near;
    cond.value = r.Float(w, "near");
  } else {
    r.Fail("", "needs one of is, greater, less or near");
  }
  return cond;
}

AnimatorController::Transition ReadTransition(const JsonReader& r, const nlohmann::json& j,
                                              const AnimatorController& c) {
  AnimatorController::Transition t;
  std::string from = r.String(j, "from");
  // In a transition -1 means any state, but it is also what StateIndex gives for an unknown name.
  // The check below tells the two apart; without it a misspelt state would become a transition
  // from everywhere.
  t.from = from == "any" ? -1 : c.StateIndex(from);
  if (from != "any" && t.from < 0) r.Fail("from", "names no state: '" + from + "'");
  std::string to = r.String(j, "to");
  t.to = c.StateIndex(to);
  if (t.to < 0) r.Fail("to", "names no state: '" + to + "'");
  t.on_clip_end = r.Bool(j, "onClipEnd", false);
  if (j.contains("when"))
    r.Each(j, "when", [&](const nlohmann::json& w, size_t) {
      t.conditions.push_back(ReadCondition(r, w, c));
    });
  return t;
}

}  // namespace

// The order of the sections matters: states look up clips, and transitions look up states and
// parameters, in the controller as filled so far.
AnimatorController AnimatorController::Read(const JsonReader& r, const nlohmann::json& json) {
  AnimatorController c;
  r.Each(json, "parameters",
         [&](const nlohmann::json& p, size_t) { c.params.push_back(ReadParam(r, p)); });
  r.Each(json, "clips",
         [&](const nlohmann::json& j, size_t) { c.clips.push_back(ReadClip(r, j)); });
  r.Each(json, "states",
         [&](const nlohmann::json& j, size_t) { c.states.push_back(ReadState(r, j, c)); });
  if (c.states.empty()) r.Fail("states", "must hold at least one state");
  std::string entry = r.String(json, "entry");
  c.entry = c.StateIndex(entry);
  if (c.entry < 0) r.Fail("entry", "names no state: '" + entry + "'");
  r.Each(json, "transitions", [&](const nlohmann::json& j, size_t) {
    c.transitions.push_back(ReadTransition(r, j, c));
  });
  // Comes last because the index is sized by the states and holds positions in the finished
  // transition list; a later change to either needs it built again.
  c.IndexTransitions();
  return c;
}

void AnimatorController::IndexTransitions() {
  // Lists each state's candidates in content order, which makes that order their priority in
  // Advance. With states 0 and 1, a transition from any state to 1 is listed under 0 only; one
  // that names 1 as both ends is listed under 1 and may restart it.
  transitions_from.assign(states.size(), {});
  for (size_t state = 0; state < states.size(); ++state)
    for (size_t i = 0; i < transitions.size(); ++i) {
      const Transition& t = transitions[i];
      // One from any state never leads back into the state it leaves.
      if (t.from == static_cast<int>(state) || (t.from < 0 && t.to != static_cast<int>(state)))
        transitions_from[state].push_back(static_cast<int>(i));
    }
}

// --- animator ---

Animator::Animator(const AnimatorController* controller) : controller_(controller) {}

void Animator::Awake() {
  if (controller_) {
    // One value per parameter in the controller's order, so an index from ParamIndex fits both
    // lists. Setters and getters need this to have run.
    for (const auto& p : controller_->params) values_.push_back(p.initial);
    state_ = controller_->entry;
  }
  if (auto* system = AnimationSystem::Current()) system->Add(this);
}

void Animator::OnDestroy() {
  if (auto* system = AnimationSystem::Current()) system->Remove(this);
}

// Gives -1 for an unknown name or a missing controller, which setters ignore and getters read as
// zero or false. The warning comes once per name and animator, so a call made each frame does not
// flood the log.
int Animator::Param(std::string_view name) const {
  int index = controller_ ? controller_->ParamIndex(name) : -1;
  if (index >= 0) return index;
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return index;
  warned_.emplace_back(name);
  log::Warning("Animator of \"" + Object().Path() + "\" has no parameter \"" + std::string(name) +
               "\"");
  return index;
}

// The observer hears of each set after the value is stored, even if it is unchanged, but not of
// the reset when a transition uses up a trigger.
void Animator::Set(int index, float value, std::string_view name) {
  if (index < 0) return;
  values_[index] = value;
  if (AnimationObserver* observer = GetAnimationObserver())
    observer->OnParam(Object(), name, value);
}

void Animator::SetBool(std::string_view name, bool value) {
  Set(Param(name), value ? 1.f : 0.f, name);
}
void Animator::SetFloat(std::string_view name, float value) {
  Set(Param(name), value, name);
}
// The trigger stays set across frames until a transition that tests it is taken; setting it twice
// before then counts once.
void Animator::SetTrigger(std::string_view name) {
  Set(Param(name), 1.0f, name);
}

bool Animator::GetBool(std::string_view name) const {
  int i = Param(name);
  return i >= 0 && values_[i] != 0.0f;
}
float Animator::GetFloat(std::string_view name) const {
  int i = Param(name);
  return i >= 0 ? values_[i] : 0.0f;
}
bool Animator::TriggerSet(std::string_view name) const {
  return GetBool(name);
}

const std::string& Animator::StateName() const {
  return controller_ ? controller_->states[state_].name : kNoState;
}

bool Animator::Holds(const AnimatorController::Condition& c) const {
  return c.Holds(values_[c.param]);
}

bool AnimatorController::Condition::Holds(float v) const {
  const Condition& c = *this;
  switch (c.test) {
    case Test::IsTrue:
    case Test::Trigger:
      return v != 0.0f;
    case Test::IsFalse:
      return v == 0.0f;
    case Test::Greater:
      return v > c.value;
    case Test::Less:
      return v < c.value;
    // The tolerance is strict: for a target of 1, a value of 1.005 holds and 1.02 does not.
    case Test::Near:
      return std::fabs(v - c.value) < 0.01f;
  }
  return false;
}

// Time past the old clip's end is dropped, not carried over; parameter values stay as they are.
void Animator::Enter(int state) {
  state_ = state;
  time_ = 0.0f;
}

void Animator::Advance(float dt) {
  if (!controller_) return;
  const auto& clip = controller_->clips[controller_->states[state_].clip];
  float before = time_;
  time_ += dt;
  // Events whose time this frame passed; a looping clip wraps and fires them again.
  float start = clip.loop ? std::fmod(before, clip.length) : before;
  // For a looping clip of length 1 with 2.9 played and a step of 0.2, start is 0.9 and end 1.1: an
  // event at 0.95 fires by the first test, one at 0.05 by the second, as 0.05 lies below 1.1 - 1.
  float end = start + dt;
  for (const auto& event : clip.events) {
    bool fired = (start <= event.time && event.time < end) ||
                 (clip.loop && end > clip.length && event.time < end - clip.length);
    if (!fired) continue;
    // Controller content never changes, so the name outlives a handler that changes the state;
    // walk by index in case a handler adds a component.
    std::string_view function = event.function;
    const auto& components = Object().Components();
    const size_t count = components.size();
    for (size_t i = 0; i < count; ++i) components[i]->OnAnimationEvent(function);
  }
  // time_ is not wrapped, so this stays true until the state is left, and a transition waiting for
  // the clip's end can still be taken later once its conditions hold. A looping clip never ends.
  bool ended = !clip.loop && time_ >= clip.length;
  // If IndexTransitions has not run for the controller, the state plays its clip and events but is
  // never left.
  if (static_cast<size_t>(state_) >= controller_->transitions_from.size()) return;
  for (int index : controller_->transitions_from[state_]) {
    const auto& t = controller_->transitions[index];
    if (t.on_clip_end && !ended) continue;
    // True for an empty list: a transition without conditions is taken at once, or at the clip's
    // end if it waits for that.
    bool all = std::all_of(t.conditions.begin(), t.conditions.end(),
                           [this](const auto& c) { return Holds(c); });
    if (!all) continue;
    // Only the triggers of the transition taken are used up; those tested by one that failed stay
    // set.
    for (const auto& c : t.conditions)
      if (c.test == AnimatorController::Condition::Test::Trigger) values_[c.param] = 0.0f;
    Enter(t.to);
    // At most one transition per step; the new state's own are first tested on the next one.
    break;
  }
}

// --- particle effects ---

void ParticleSystem::Awake() {
  if (auto* system = AnimationSystem::Current()) system->Add(this);
}
void ParticleSystem::OnDestroy() {
  if (auto* system = AnimationSystem::Current()) system->Remove(this);
}
// Starts over from zero even while playing.
void ParticleSystem::Play() {
  playing_ = true;
  elapsed_ = 0.0f;
  ++plays;
}
void ParticleSystem::Advance(float dt) {
  if (!playing_) return;
  elapsed_ += dt;
  // With a duration of 1 and steps of 0.4, the effect stops on the third step, at 1.2.
  if (elapsed_ >= duration) playing_ = false;
}

// --- system ---

void AnimationSystem::Remove(Animator* animator) {
  std::erase(animators_, animator);
}
void AnimationSystem::Remove(ParticleSystem* effect) {
  std::erase(effects_, effect);
}

void AnimationSystem::RunStage() {
  float dt = engine_.DeltaTime();
  // Event handlers may not add or remove animators (nothing is created mid-frame here), but walk
  // by index with the count taken first in case they do.
  const size_t count = animators_.size();
  for (size_t i = 0; i < count && i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a->Object().ActiveInHierarchy()) a->Advance(dt);
  }
  // Effects come after the animators, so one started by a clip event already advances in the same
  // frame.
  for (ParticleSystem* e : effects_)
    if (e->Object().ActiveInHierarchy()) e->Advance(dt);
}

}  // namespace platform

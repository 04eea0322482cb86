#pragma once
// Animation controllers and particle effects. A controller is content: parameters (bool, float,
// trigger), states that play clips, and transitions taken when their conditions hold or when the
// state's clip has ended. A clip has a length and events at given times, each naming an
// operation that the components of the animated object receive (Component::OnAnimationEvent).
// The look of a clip belongs to the renderer; timing and events run headless as well.

#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_stage.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace platform {

enum class ParamKind { Bool, Float, Trigger };

struct AnimatorController {
  struct Param {
    std::string name;
    ParamKind kind = ParamKind::Bool;
    float initial = 0.0f;
  };
  struct Event {
    float time = 0.0f;
    std::string function;
  };
  struct Clip {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<Event> events;
  };
  struct Condition {
    int param = -1;
    enum class Test { IsTrue, IsFalse, Greater, Less, Near, Trigger } test = Test::IsTrue;
    float value = 0.0f;
    // Whether the parameter's current value meets the condition.
    bool Holds(float current) const;
  };
  struct Transition {
    int from = -1;  // -1: from any state
    int to = 0;
    bool on_clip_end = false;  // also waits for the clip of `from` to end
    std::vector<Condition> conditions;
  };
  struct State {
    std::string name;
    int clip = 0;
  };

  std::vector<Param> params;
  std::vector<Clip> clips;
  std::vector<State> states;
  std::vector<Transition> transitions;
  // For each state, the transitions that may leave it, in the order of `transitions` (made by
  // IndexTransitions, which Read calls): an animator asks only these every frame.
  std::vector<std::vector<int>> transitions_from;
  int entry = 0;
  std::string file;  // the file it was read from, for messages

  int ParamIndex(std::string_view name) const;
  int StateIndex(std::string_view name) const;
  void IndexTransitions();
  static AnimatorController Read(const JsonReader& reader, const nlohmann::json& json);
};

class AnimationObserver {
 public:
  virtual ~AnimationObserver() = default;
  virtual void OnParam(SceneObject& object, std::string_view param, float value) = 0;
};
// The live runtime's observer (its AnimationSystem's), or null.
AnimationObserver* GetAnimationObserver();
void SetAnimationObserver(AnimationObserver* observer);

class Animator : public Component {
 public:
  explicit Animator(const AnimatorController* controller = nullptr);
  void Awake() override;
  void OnDestroy() override;

  const AnimatorController* Controller() const { return controller_; }
  // Parameter access by name; an unknown name is logged once as a warning and ignored.
  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  void SetTrigger(std::string_view name);
  bool GetBool(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool TriggerSet(std::string_view name) const;

  const std::string& StateName() const;
  float StateTime() const { return time_; }
  void Advance(float dt);

 private:
  int Param(std::string_view name) const;
  void Set(int index, float value, std::string_view name);
  bool Holds(const AnimatorController::Condition& condition) const;
  void Enter(int state);

  const AnimatorController* controller_;
  std::vector<float> values_;
  mutable std::vector<std::string> warned_;  // unknown parameter names already logged
  int state_ = 0;
  float time_ = 0.0f;
};

class ParticleSystem : public Component {
 public:
  void Awake() override;
  void OnDestroy() override;
  void Play();
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  float Elapsed() const { return elapsed_; }
  void Advance(float dt);
  float duration = 1.0f;
  glm::vec4 color{1.0f};
  int plays = 0;  // how many times Play was called

 private:
  bool playing_ = false;
  float elapsed_ = 0.0f;
};

// Advances every animator and particle effect in the animation stage of the frame.
class AnimationSystem : public FrameStage {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  void RunStage() override;
  void Add(Animator* animator) { animators_.push_back(animator); }
  void Remove(Animator* animator);
  void Add(ParticleSystem* effect) { effects_.push_back(effect); }
  void Remove(ParticleSystem* effect);
  // The live runtime's system, or null.
  static AnimationSystem* Current();
  AnimationObserver* Observer() const { return observer_; }
  void SetObserver(AnimationObserver* observer) { observer_ = observer; }

 private:
  Engine& engine_;
  AnimationObserver* observer_ = nullptr;
  std::vector<Animator*> animators_;
  std::vector<ParticleSystem*> effects_;
};

}  // namespace platform

/*
 * Walks the built character model, its animation controller and the outfit catalogue, and stops at
 * the first mismatch with an exception naming the asset at fault. CheckContent needs the
 * characters and ItemPictures in place, so MatchController::Init calls it last. CheckKicks plays
 * nothing: it evaluates the controller's transitions on parameter values made up for each kick.
 */
#include "match/ContentCheck.h"

#include <stdexcept>

#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/ContentData.h"
#include "match/MatchController.h"
#include "platform/animation.h"
#include "platform/resources.h"

namespace {

// The kick waits for its clip's "KickEvents" event; a controller that cannot reach such a clip on
// the kick's parameters would hold the match there for ever.
void CheckKicks(const platform::AnimatorController* controller) {
  if (!controller)
    throw platform::ContentError("Prefabs/Model/Player", "the model's Animator has no controller");
  const int kick = controller->ParamIndex("Kick");
  const int kicks = controller->ParamIndex("Kicks");
  for (int index = 1; index <= 4; ++index) {
    // Each kick starts again from the parameters' initial values, so nothing set for one kick
    // leaks into the next.
    std::vector<float> values;
    for (const auto& param : controller->params) values.push_back(param.initial);
    if (kick >= 0) values[kick] = 1.0f;
    // Kicks 1 to 4 map to 0.25, 0.5, 0.75 and 1.0.
    if (kicks >= 0) values[kicks] = static_cast<float>(index) * 0.25f;
    bool reached = false;
    for (const auto& transition : controller->transitions) {
      // Without both parameters no transition can count, so a controller lacking either one is
      // refused at kick 1.
      bool holds = kick >= 0 && kicks >= 0;
      for (const auto& condition : transition.conditions)
        holds = holds && condition.Holds(values[condition.param]);
      if (!holds) continue;
      const auto& clip = controller->clips[controller->states[transition.to].clip];
      for (const auto& event : clip.events) reached = reached || event.function == "KickEvents";
    }
    if (!reached)
      throw platform::ContentError(controller->file,
                                   "no transition on the trigger \"Kick\" with \"Kicks\" = " +
                                       std::to_string(index * 25 / 100) + "." +
                                       std::to_string(index * 25 % 100) +
                                       " enters a clip with the event \"KickEvents\", so kick " +
                                       std::to_string(index) + " would never land");
  }
}

}  // namespace

void CheckContent(const MatchController& scene, const OutfitCatalogue& catalogue) {
  // A logic_error rather than a ContentError: the fault is the order of calls, not the assets.
  if (!scene.Player) throw std::logic_error("content check: the characters are not built yet");
  const OutfitModel& model = scene.Player->Model();
  CheckKicks(model.ModelAnimator ? model.ModelAnimator->Controller() : nullptr);
  const auto& rows = catalogue.Slots;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The zero-based row index goes into the message: an item of the third row is reported under
    // keyValueObjs[2].vsObjs.
    const std::string key = "Data/ExcelLoadData keyValueObjs[" + std::to_string(i) + "].vsObjs";
    for (const std::string& name : rows[i].Items) {
      if (!model.ItemObject(name))
        throw platform::ContentError("Prefabs/Model/Player",
                                     "has no item object '" + name + "' (listed in " + key + ")");
      if (!scene.ItemPictures.count(name))
        throw platform::ContentError("ObjSprite",
                                     "has no sprite '" + name + "' (listed in " + key + ")");
    }
  }
}

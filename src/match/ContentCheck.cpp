#include "match/ContentCheck.h"

#include <stdexcept>

#include "characters/ModelController.h"
#include "characters/PersonScript.h"
#include "core/ZelGameManager.h"
#include "match/ZelSceneManager.h"
#include "platform/resources.h"

void CheckContent() {
  ZelSceneManager& scene = ZelSceneManager::Instance();
  if (!scene.Player) throw std::logic_error("content check: the characters are not built yet");
  const ModelController& model = scene.Player->GetModelController();
  const auto& rows = ZelGameManager::Instance().ExcelLoadDataInfo().keyValueObjs;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string key = "Data/ExcelLoadData keyValueObjs[" + std::to_string(i) + "].vsObjs";
    for (const std::string& name : rows[i].vsObjs) {
      if (!model.ItemObject(name))
        throw platform::ContentError("Prefabs/Model/Player",
                                     "has no item object '" + name + "' (listed in " + key + ")");
      if (!scene.ObjSpriteKeyValue.count(name))
        throw platform::ContentError("ObjSprite",
                                     "has no sprite '" + name + "' (listed in " + key + ")");
    }
  }
}

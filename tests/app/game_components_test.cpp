// The composition root's component registration against the shipped templates: a component type
// a template names and nobody registered would fail only when that template is first made (a
// screen left out of runway::RegisterGameComponents, say), so every template is checked here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "platform/resources.h"

namespace {

namespace fs = std::filesystem;

// The component types of `node` and its children, with the path of the node that names each.
void CollectTypes(const nlohmann::json& node, const std::string& path,
                  std::vector<std::pair<std::string, std::string>>& types) {
  const std::string here = path + "/" + node.value("name", "?");
  for (const nlohmann::json& component : node.value("components", nlohmann::json::array()))
    types.emplace_back(component.value("type", ""), here);
  for (const nlohmann::json& child : node.value("children", nlohmann::json::array()))
    CollectTypes(child, here, types);
}

TEST(GameComponentsTest, EveryComponentTypeAShippedTemplateNamesIsRegistered) {
  platform::ComponentRegistry registry;
  platform::RegisterEngineComponents(registry);
  runway::RegisterGameComponents(registry);
  int templates = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(RUNWAY_SOURCE_CONTENT_DIR) / "Prefabs")) {
    const std::string file = entry.path().string();
    if (!entry.is_regular_file() || !file.ends_with(".prefab.json")) continue;
    ++templates;
    std::vector<std::pair<std::string, std::string>> types;
    CollectTypes(nlohmann::json::parse(std::ifstream(entry.path())), "", types);
    for (const auto& [type, node] : types)
      EXPECT_NE(registry.Find(type), nullptr)
          << file << ", node " << node << ": the component type \"" << type
          << "\" is not registered (a game component goes into runway::RegisterGameComponents, "
             "src/app/GameComponents.cpp)";
  }
  EXPECT_GT(templates, 5);
}

}  // namespace

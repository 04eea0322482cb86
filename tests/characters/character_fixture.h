#pragma once
// What the character tests share: a content folder with the game's data and audio beside a
// fixture model and controller, and a counter of sound plays.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/audio.h"

namespace character_fixture {

inline void Write(const std::filesystem::path& file, const nlohmann::json& value) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << value.dump(2);
}

// content/ under root: links to the game's data folders and top-level tables, and the given model
// template and animation controller in place of the authored ones.
inline void MakeContent(const std::filesystem::path& content, const nlohmann::json& model,
                        const nlohmann::json& controller) {
  namespace fs = std::filesystem;
  const fs::path source = RUNWAY_SOURCE_CONTENT_DIR;
  fs::create_directories(content);
  for (const char* folder : {"Names", "Data", "Materials", "Textures", "Flags", "Audio"})
    fs::create_directory_symlink(source / folder, content / folder);
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.is_regular_file())
      fs::create_symlink(entry.path(), content / entry.path().filename());
  Write(content / "Animation/Model.controller.json", controller);
  Write(content / "Prefabs/Model/Player.prefab.json", model);
  // The screens as authored, file by file so that a test may replace one: the game's start-up asks
  // for them.
  fs::create_directories(content / "Prefabs" / "UI");
  for (const auto& entry : fs::directory_iterator(source / "Prefabs" / "UI"))
    fs::create_symlink(entry.path(), content / "Prefabs" / "UI" / entry.path().filename());
}

// The parameters of the game's model controller, for fixture controllers.
inline nlohmann::json ModelParameters() {
  auto param = [](const char* name, const char* type) {
    return nlohmann::json{{"name", name}, {"type", type}};
  };
  return nlohmann::json::array({param("Walk", "bool"), param("Walks", "float"),
                                param("Kick", "trigger"), param("Kicks", "float"),
                                param("dance", "bool"), param("pose", "trigger"),
                                param("Hit", "trigger")});
}

class CountPlays : public platform::AudioObserver {
 public:
  void OnPlay(const platform::AudioSource& source) override { played.push_back(&source); }
  void OnStop(const platform::AudioSource&) override {}
  void OnPause(const platform::AudioSource&) override {}
  std::vector<const platform::AudioSource*> played;
};

}  // namespace character_fixture

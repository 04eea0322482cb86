#pragma once
// The resource store over a content folder. A resource path ("Data/GradingData",
// "Prefabs/UI/StartUI", "ObjSprite") names a file under the folder by its extension:
//   text .txt or .tsv, data asset .asset.json, template .prefab.json, sprite .png,
//   audio clip .ogg (Ogg Vorbis), material .mat.json, animation controller .controller.json.
// Everything loaded is cached for the process and owned by the store; callers hold pointers.
// Broken content throws ContentError naming the file, the key or line, and what is wrong.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"

namespace platform {

class Scene;
class SceneObject;
class Component;
class Resources;
class JsonReader;
struct AnimatorController;

class ContentError : public std::runtime_error {
 public:
  ContentError(const std::string& where, const std::string& what)
      : std::runtime_error(where + ": " + what) {}
};

struct Sprite {
  std::string name;  // the file stem
  std::string path;  // resource path
  std::filesystem::path file;
  int width = 0;
  int height = 0;
};

struct Material {
  std::string name;
  std::string path;
  glm::vec4 color{1.0f};
  const Sprite* texture = nullptr;

  // The colour and texture of a material file (name and path are the loader's).
  static Material Read(const JsonReader& reader, const nlohmann::json& json);
};

struct AudioClip {
  std::string name;
  std::string path;
  std::filesystem::path file;  // Ogg Vorbis
  float length = 0.0f;         // seconds
  uint64_t frames = 0;         // samples per channel
  int sample_rate = 0;
  int channels = 0;
};

// What an Ogg Vorbis file's headers say, read without decoding it.
struct OggVorbisHeader {
  int channels = 0;
  int sample_rate = 0;
  uint64_t frames = 0;
};
// Fills `header` and answers an empty string, or answers what is wrong with the file.
std::string ReadOggVorbisHeader(const std::filesystem::path& file, OggVorbisHeader& header);

// Typed reading of JSON content with messages that name the file and the key path. Only the
// readers include <nlohmann/json.hpp>; the rest of the engine and the game see its declaration.
class JsonReader {
 public:
  JsonReader(Resources& resources, std::string file)
      : resources_(resources), file_(std::move(file)) {}
  Resources& Res() const { return resources_; }
  const std::string& File() const { return file_; }

  using Json = nlohmann::json;
  // Required fields.
  const Json& Get(const Json& object, std::string_view key) const;
  int Int(const Json& object, std::string_view key) const;
  float Float(const Json& object, std::string_view key) const;
  bool Bool(const Json& object, std::string_view key) const;
  std::string String(const Json& object, std::string_view key) const;
  std::vector<int> IntList(const Json& object, std::string_view key) const;
  std::vector<std::string> StringList(const Json& object, std::string_view key) const;
  const Sprite* SpriteRef(const Json& object, std::string_view key) const;
  std::vector<const Sprite*> SpriteList(const Json& object, std::string_view key) const;
  const Material* MaterialRef(const Json& object, std::string_view key) const;
  std::vector<const Material*> MaterialList(const Json& object, std::string_view key) const;
  const AudioClip* ClipRef(const Json& object, std::string_view key) const;
  glm::vec4 Vec(const Json& object, std::string_view key, int size) const;
  // Optional fields: the fallback when the key is absent; a present key of the wrong kind fails.
  int Int(const Json& object, std::string_view key, int fallback) const;
  float Float(const Json& object, std::string_view key, float fallback) const;
  bool Bool(const Json& object, std::string_view key, bool fallback) const;
  std::string String(const Json& object, std::string_view key, std::string fallback) const;
  glm::vec4 Vec(const Json& object, std::string_view key, int size, glm::vec4 fallback) const;
  // Calls each(element, index) for every element of the array under key, with the key path
  // of messages extended by "key[index]".
  void Each(const Json& object, std::string_view key,
            const std::function<void(const Json&, size_t)>& each) const;

  [[noreturn]] void Fail(std::string_view key, const std::string& what) const;
  std::string Where(std::string_view key) const;
  std::string ScopePath() const;  // the key path of messages so far ("children[2].components[0]")

  // Extends the key path of messages while it lives.
  class Scope {
   public:
    Scope(const JsonReader& reader, std::string part);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const JsonReader& reader_;
  };

 private:
  Resources& resources_;
  std::string file_;
  mutable std::vector<std::string> scope_;
};

// Reads the fields of one component of a template.
class TemplateLoader : public JsonReader {
 public:
  TemplateLoader(Resources& resources, std::string file, SceneObject& root)
      : JsonReader(resources, std::move(file)), root_(root) {}
  SceneObject& Root() const { return root_; }
  SceneObject& Node() const { return *node_; }
  // A node of the same template named by its path from the template's root ("Body/Coat",
  // "" for the root itself). Absent key: null. A path that names no node fails.
  SceneObject* NodeRef(const Json& fields, std::string_view key) const;
  void SetNode(SceneObject* node) { node_ = node; }

 private:
  SceneObject& root_;
  SceneObject* node_ = nullptr;
};

// Makes a component of a named type from its template fields; it is attached after loading.
using ComponentFactory =
    std::function<std::unique_ptr<Component>(const nlohmann::json& fields, TemplateLoader& loader)>;

class ComponentRegistry {
 public:
  void Register(std::string type, ComponentFactory factory);
  const ComponentFactory* Find(std::string_view type) const;

 private:
  std::map<std::string, ComponentFactory, std::less<>> factories_;
};

// A template as read, parsed once: its nodes depth first, each with what an instance takes as it
// is (name, tag, placement, active flag) and its components' fields, which the factories read when
// an instance is made (they resolve sprites and the instance's own nodes).
struct Template {
  struct Component {
    std::string type;
    // Without "type"; the same fields are kept once for the store (most meshes repeat).
    const nlohmann::json* fields = nullptr;
  };
  struct Node {
    std::string name;
    std::string tag;
    bool has_rect = false;
    RectData rect;
    glm::vec3 position{0.0f};  // without a rectangle
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool active = true;
    std::vector<Component> components;
    size_t subtree_size = 1;  // this node and all below it, which follow it
  };
  std::string path;
  std::string file;
  std::vector<Node> nodes;  // the root first
};

class Resources {
 public:
  explicit Resources(std::filesystem::path root);
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  ~Resources();

  const std::filesystem::path& Root() const { return root_; }
  ComponentRegistry& Components() { return components_; }
  // The file a resource path names with the given extension.
  std::filesystem::path FileFor(std::string_view path, std::string_view extension) const;

  // Each returns null when the resource does not exist and throws ContentError when it exists
  // but cannot be read.
  const std::string* LoadText(std::string_view path);
  const nlohmann::json* LoadJson(std::string_view path);  // a data asset's JSON
  const Template* LoadTemplate(std::string_view path);
  const Sprite* LoadSprite(std::string_view path);
  // Every sprite in the folder, ordered by name (byte order); empty when the folder is absent.
  std::vector<const Sprite*> LoadAllSprites(std::string_view folder);
  const Material* LoadMaterial(std::string_view path);
  const AudioClip* LoadAudioClip(std::string_view path);
  const AnimatorController* LoadController(std::string_view path);

  // A data asset read into a record: T has `static T Read(const JsonReader&, const Json&)`.
  template <class T>
  const T* LoadAsset(std::string_view path) {
    std::string key = std::string(path) + "#" + typeid(T).name();
    if (auto it = assets_.find(key); it != assets_.end())
      return static_cast<const T*>(it->second.get());
    const nlohmann::json* json = LoadJson(path);
    if (!json) return nullptr;
    JsonReader reader(*this, FileFor(path, ".asset.json").string());
    auto record = std::make_shared<T>(T::Read(reader, *json));
    const T* raw = record.get();
    assets_.emplace(std::move(key), std::move(record));
    return raw;
  }

  // Reads every template under the folder and its subfolders and checks that each component of
  // each names a registered type, so that a template made only late in a run fails at the start.
  // Throws ContentError naming the file and the key of the first fault.
  void CheckTemplates(std::string_view folder);

  // Makes the objects of a template under parent (null: the scene root); returns its root.
  SceneObject& Instantiate(const Template& prefab, Scene& scene, SceneObject* parent = nullptr);

 private:
  std::filesystem::path root_;
  ComponentRegistry components_;
  std::unordered_map<std::string, std::unique_ptr<std::string>> texts_;
  std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> jsons_;
  std::unordered_map<std::string, std::unique_ptr<Template>> templates_;
  // Components' template fields by their exact text, each kept once.
  std::map<std::string, nlohmann::json, std::less<>> template_fields_;
  std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
  std::unordered_map<std::string, std::unique_ptr<Material>> materials_;
  std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
  std::unordered_map<std::string, std::unique_ptr<AnimatorController>> controllers_;
  std::unordered_map<std::string, std::shared_ptr<const void>> assets_;
};

// Registers the engine's own component types (Image, Text, Button, Toggle, Slider, ...).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace platform

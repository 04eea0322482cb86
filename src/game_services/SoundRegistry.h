#pragma once
// The registry of named sounds: each registered sound has its own audio source; every play
// varies the volume and pitch slightly at random.

#include <string>
#include <vector>

#include "core/SceneManagerComponent.h"
#include "platform/audio.h"
#include "platform/resources.h"

struct Sound {
  std::string name;
  const platform::AudioClip* clip = nullptr;
  float volume = 0.75f;
  float volumeVariance = 0.1f;
  float pitch = 1.0f;
  float pitchVariance = 0.1f;
  bool loop = false;
  platform::AudioSource* source = nullptr;
};

struct SoundTable {
  std::vector<Sound> sounds;
  static SoundTable Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

class SoundRegistry : public SceneManagerComponent<SoundRegistry> {
 public:
  static constexpr const char* kClassName = "AudioManager";

  std::string mixerGroup;
  std::vector<Sound> sounds;

  void LoadSounds();
  void Play(const std::string& sound);
  void Pause(const std::string& sound);
  void Stop(const std::string& sound);
  // Makes "BG" + track the only background track playing (1..4; another value stops all four).
  void PlayMusic(int track);
  void PlayTap();
  // Silences every sound (playing ones at once) or gives them their volume back. Sounds still
  // start and stop as usual, so switching back on picks up the music where the game is.
  void SetMuted(bool muted);

  // The first entry of that name, or null.
  Sound* FindSound(const std::string& name);

 private:
  // FindSound, with the warning for a name no entry has.
  Sound* Registered(const std::string& name);
  bool muted_ = false;
};

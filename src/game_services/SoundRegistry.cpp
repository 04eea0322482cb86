/*
 * Turns the sound table into one audio source per entry on the registry's own object and plays
 * those sources by name. LoadSounds has to run first: it checks the table, copies it into `sounds`
 * and links each copy to its source. Play and SetMuted share the mute flag, so a sound started
 * while muted is silent too.
 */
#include "game_services/SoundRegistry.h"

#include "core/GameContext.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

constexpr const char* kAudioDataPath = "Data/AudioData";

// Every name some part of the game plays; a registry without one of them would fail silently
// mid-match (only a warning), so start-up refuses it.
constexpr const char* kRequiredSounds[] = {"BG1",    "BG2",   "BG3",   "BG4",    "TouchBut",
                                           "GetObj", "Tobj1", "Tobj2", "Camera", "KickStart",
                                           "KickFX", "Win",   "Die"};

// base x (1 + v), with v drawn from [-variance / 2, +variance / 2].
float Vary(float base, float variance) {
  // Half on each side makes `variance` the full width of the band: volume 0.75 with variance 0.1
  // draws an offset in [-0.05, 0.05] and lands between 0.7125 and 0.7875.
  float offset = platform::CosmeticRandom().Range(-variance * 0.5f, variance * 0.5f);
  return base * (1.0f + offset);
}

}  // namespace

SoundTable SoundTable::Read(const platform::JsonReader& reader, const nlohmann::json& json) {
  SoundTable data;
  reader.Each(json, "sounds", [&](const nlohmann::json& entry, size_t) {
    Sound sound;
    sound.name = reader.String(entry, "name");
    sound.clip = reader.ClipRef(entry, "clip");
    sound.volume = reader.Float(entry, "volume", sound.volume);
    sound.volumeVariance = reader.Float(entry, "volumeVariance", sound.volumeVariance);
    sound.pitch = reader.Float(entry, "pitch", sound.pitch);
    sound.pitchVariance = reader.Float(entry, "pitchVariance", sound.pitchVariance);
    sound.loop = reader.Bool(entry, "loop", sound.loop);
    data.sounds.push_back(std::move(sound));
  });
  return data;
}

void SoundRegistry::LoadSounds() {
  platform::SceneObject& self = Object();
  self.AddComponent<platform::AudioListener>();
  auto& resources = GameContext::Current().GetResources();
  const SoundTable* data = resources.LoadAsset<SoundTable>(kAudioDataPath);
  if (!data) throw platform::ContentError(kAudioDataPath, "the sound table is missing");
  for (const char* name : kRequiredSounds) {
    bool found = false;
    for (const Sound& sound : data->sounds) found = found || sound.name == name;
    if (!found)
      throw platform::ContentError(
          resources.FileFor(kAudioDataPath, ".asset.json").string(),
          std::string("registers no sound \"") + name + "\", which the game plays");
  }
  // The loaded table is const, so the registry works on a copy that can hold the source pointers.
  sounds = data->sounds;
  for (Sound& sound : sounds) {
    auto& source = self.AddComponent<platform::AudioSource>();
    sound.source = &source;
    source.clip = sound.clip;
    source.loop = sound.loop;
    source.play_on_awake = false;
    source.output = mixerGroup;
  }
}

// A linear scan: of two entries with one name the second is never found. The pointer aims into
// `sounds` and is invalid once that vector is reassigned or grows.
Sound* SoundRegistry::FindSound(const std::string& name) {
  for (Sound& sound : sounds)
    if (sound.name == name) return &sound;
  return nullptr;
}

Sound* SoundRegistry::Registered(const std::string& name) {
  Sound* sound = FindSound(name);
  if (!sound) platform::log::Warning("Sound: " + name + " not found!");
  return sound;
}

void SoundRegistry::Play(const std::string& sound) {
  Sound* entry = Registered(sound);
  if (!entry) return;
  const float volume =
      Vary(entry->volume, entry->volumeVariance);  // drawn even when muted: same seed
  entry->source->volume = muted_ ? 0.0f : volume;
  entry->source->pitch = Vary(entry->pitch, entry->pitchVariance);
  entry->source->Play();
}

void SoundRegistry::Pause(const std::string& sound) {
  if (Sound* entry = Registered(sound)) entry->source->Pause();
}

void SoundRegistry::Stop(const std::string& sound) {
  if (Sound* entry = Registered(sound)) entry->source->Stop();
}

// Each call goes through all four names: PlayMusic(3) stops BG1 and BG2, plays BG3, then stops
// BG4.
void SoundRegistry::PlayMusic(int chosen) {
  for (int track = 1; track <= 4; ++track) {
    std::string name = "BG" + std::to_string(track);
    if (track == chosen)
      Play(name);
    else
      Stop(name);
  }
}

// Unmuting restores the table's base volume, not the varied one drawn at the last Play. An entry
// with no source yet is passed over.
void SoundRegistry::SetMuted(bool muted) {
  muted_ = muted;
  for (Sound& s : sounds)
    if (s.source) s.source->volume = muted ? 0.0f : s.volume;
}

void SoundRegistry::PlayTap() {
  Play("TouchBut");
}

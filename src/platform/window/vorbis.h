#pragma once
// Ogg Vorbis sounds for the mixer (stb_vorbis): short clips decoded whole, long ones (the music)
// decoded a window at a time while they play, so a long track costs about its file's size in
// memory and starting it does not stall a frame.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct stb_vorbis;

namespace platform::window {

// A sound as the mixer plays it, at `rate`: either decoded interleaved stereo float frames, or
// the Ogg Vorbis file of a streamed clip with its length.
struct PcmClip {
  std::vector<float> samples;
  std::vector<unsigned char> vorbis;
  size_t streamed_frames = 0;
  int rate = 48000;
  bool Streamed() const { return !vorbis.empty(); }
  size_t Frames() const { return Streamed() ? streamed_frames : samples.size() / 2; }
};

// Clips longer than this are streamed.
inline constexpr double kStreamedClipSeconds = 8.0;

// The Ogg Vorbis file's sound, decoded whole, or kept to be streamed when it is longer than
// kStreamedClipSeconds; null with the reason when the file is not one.
std::shared_ptr<PcmClip> LoadVorbis(const std::filesystem::path& file, std::string& error);
// The same from the file's bytes.
std::shared_ptr<PcmClip> VorbisClip(std::vector<unsigned char> bytes, std::string& error);

// One voice's decoder over a streamed clip. Frames are asked for in order, or from the start
// again when a loop wraps; each answer stays valid until the next call.
class VorbisStream {
 public:
  // Null with the reason when the clip cannot be decoded.
  static std::unique_ptr<VorbisStream> Open(std::shared_ptr<const PcmClip> clip,
                                            std::string& error);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // Frame `index` as two floats (left, right); silence past the decoded end.
  const float* Frame(size_t index);
  // Frame 0, kept aside: a looping voice blends its last frame into it without starting over.
  const float* FirstFrame() const { return first_; }

 private:
  VorbisStream(std::shared_ptr<const PcmClip> clip, stb_vorbis* decoder, int channels,
               size_t window_capacity);
  // Moves the window past its end; false at the end of the stream.
  bool Refill();
  void Rewind();

  std::shared_ptr<const PcmClip> clip_;  // holds the bytes the decoder reads
  stb_vorbis* decoder_;
  int channels_;
  std::vector<float> window_;  // interleaved stereo, sized once
  size_t window_start_ = 0;    // clip frame of window_[0]
  size_t window_frames_ = 0;
  bool ended_ = false;
  float first_[2] = {0.0f, 0.0f};
  static constexpr float kSilence[2] = {0.0f, 0.0f};
};

}  // namespace platform::window

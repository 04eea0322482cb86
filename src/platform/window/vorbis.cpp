/*
 * Turns Ogg Vorbis bytes into clips for the mixer, either decoded in full or kept compressed and
 * decoded during playback. LoadVorbis hands a file's bytes to VorbisClip, which chooses between
 * the two by length. For a kept clip, VorbisStream::Open starts a separate decoder over the shared
 * bytes, and Frame answers from a window that Refill moves forward and Rewind takes back to the
 * start. Both ways decode through AppendFrame.
 */
#include "platform/window/vorbis.h"

// The decoder itself is Debian's libstb natively and compiled into the browser build.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

namespace platform::window {

namespace {

// Frames a stream decodes ahead: a quarter of a second at 16 kHz, a small and steady cost.
constexpr size_t kWindowFrames = 4096;

// Appends up to `room` frames of one decoded Vorbis frame to `out` as stereo (a mono sound on
// both sides, channels past the second left out); answers the frames appended, 0 at the end.
size_t AppendFrame(stb_vorbis* decoder, int channels, float* out, size_t room) {
  float** decoded = nullptr;
  const int count = stb_vorbis_get_frame_float(decoder, nullptr, &decoded);
  if (count <= 0) return 0;
  // Frames beyond `room` are dropped, not held for the next call, so a caller that wants them all
  // must leave room for a whole decoded frame.
  const size_t frames = std::min(static_cast<size_t>(count), room);
  const float* left = decoded[0];
  const float* right = decoded[channels > 1 ? 1 : 0];
  for (size_t f = 0; f < frames; ++f) {
    out[2 * f] = left[f];
    out[2 * f + 1] = right[f];
  }
  return frames;
}

// The decoder reads from `bytes` in place, so they must outlive it. The size check comes first
// because stb_vorbis takes the length as an int.
stb_vorbis* OpenDecoder(const std::vector<unsigned char>& bytes, std::string& error) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "the file is too large";
    return nullptr;
  }
  int code = 0;
  stb_vorbis* decoder =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
  if (!decoder) {
    error =
        "not an Ogg Vorbis file the decoder reads (stb_vorbis error " + std::to_string(code) + ")";
  }
  return decoder;
}

}  // namespace

std::shared_ptr<PcmClip> LoadVorbis(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open it";
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return VorbisClip(std::move(bytes), error);
}

std::shared_ptr<PcmClip> VorbisClip(std::vector<unsigned char> bytes, std::string& error) {
  stb_vorbis* decoder = OpenDecoder(bytes, error);
  if (!decoder) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(decoder);
  const unsigned int frames = stb_vorbis_stream_length_in_samples(decoder);
  if (info.channels < 1 || info.sample_rate == 0 || frames == 0 || frames == 0xffffffffu) {
    // Nothing owns the raw decoder here, so each way out of this function closes it by hand.
    stb_vorbis_close(decoder);
    error = "its channels, rate or length cannot be read";
    return nullptr;
  }
  auto clip = std::make_shared<PcmClip>();
  clip->rate = static_cast<int>(info.sample_rate);
  // At 48000 Hz the limit is 8.0 * 48000 = 384000 frames; a clip of exactly that length is still
  // decoded whole.
  if (frames > kStreamedClipSeconds * info.sample_rate) {
    stb_vorbis_close(decoder);
    clip->vorbis = std::move(bytes);
    clip->streamed_frames = frames;
    return clip;
  }
  // The header's length bounds what is kept: a damaged file cannot make the clip grow past it.
  clip->samples.resize(static_cast<size_t>(frames) * 2);
  size_t decoded = 0;
  while (decoded < frames) {
    const size_t got =
        AppendFrame(decoder, info.channels, &clip->samples[2 * decoded], frames - decoded);
    if (got == 0) break;
    decoded += got;
  }
  stb_vorbis_close(decoder);
  // A stream that ends early shrinks the clip to what was decoded: 600 frames out of a promised
  // 1000 leave 1200 floats, and Frames() answers 600.
  clip->samples.resize(decoded * 2);
  return clip;
}

std::unique_ptr<VorbisStream> VorbisStream::Open(std::shared_ptr<const PcmClip> clip,
                                                 std::string& error) {
  if (!clip || !clip->Streamed()) {
    error = "not a streamed clip";
    return nullptr;
  }
  stb_vorbis* decoder = OpenDecoder(clip->vorbis, error);
  if (!decoder) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(decoder);
  // Refill may start its last decode with 4095 frames in the window, so the spare room lets one
  // more decoded frame fit uncut.
  const size_t capacity = kWindowFrames + static_cast<size_t>(std::max(info.max_frame_size, 0));
  std::unique_ptr<VorbisStream> stream(
      new VorbisStream(std::move(clip), decoder, info.channels, capacity));
  // The window is still empty, so this decodes the first one. The two floats are copied because
  // later refills overwrite the window.
  const float* first = stream->Frame(0);
  stream->first_[0] = first[0];
  stream->first_[1] = first[1];
  return stream;
}

VorbisStream::VorbisStream(std::shared_ptr<const PcmClip> clip, stb_vorbis* decoder, int channels,
                           size_t window_capacity)
    : clip_(std::move(clip)),
      decoder_(decoder),
      channels_(channels),
      window_(window_capacity * 2) {}

VorbisStream::~VorbisStream() {
  stb_vorbis_close(decoder_);
}

const float* VorbisStream::Frame(size_t index) {
  // The decoder runs forward, so an earlier frame means starting again from 0. A later one decodes
  // and discards the windows in between.
  if (index < window_start_) Rewind();
  while (index >= window_start_ + window_frames_) {
    if (!Refill()) return kSilence;
  }
  return &window_[2 * (index - window_start_)];
}

bool VorbisStream::Refill() {
  // Once the end is reached the last window stays in place, so its frames can still be read
  // without a rewind.
  if (ended_) return false;
  window_start_ += window_frames_;
  window_frames_ = 0;
  const size_t capacity = window_.size() / 2;
  while (window_frames_ < kWindowFrames) {
    const size_t got =
        AppendFrame(decoder_, channels_, &window_[2 * window_frames_], capacity - window_frames_);
    if (got == 0) {
      ended_ = true;
      break;
    }
    window_frames_ += got;
  }
  return window_frames_ > 0;
}

void VorbisStream::Rewind() {
  stb_vorbis_seek_start(decoder_);
  // An empty window at 0 makes the next Frame call refill, even for index 0.
  window_start_ = 0;
  window_frames_ = 0;
  ended_ = false;
}

}  // namespace platform::window

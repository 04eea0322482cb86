// The browser's shaping step: lines of scripts that join, reorder or stack their letters, and
// lines a right-to-left script runs through, go whole to the browser's own text engine (its 2D
// canvas, with the same font files as faces of the page); every other line is the plain
// shaper's, glyph by glyph, as the native build draws it.

#include <emscripten.h>
#include <stb_truetype.h>

#include <cmath>
#include <string>

#include "platform/window/font_file.h"
#include "platform/window/shaper.h"

extern "C" {
// web/runway_lib.js
void runway_text_face(int index, const char* path, float size_adjust);
void runway_text_measure(const char* text, float pixel_size, float* metrics);
void runway_text_draw(const char* text, float pixel_size, int left, int top, int w, int h,
                      uint8_t* pixels);
}

namespace platform::window {
namespace {

// Code points whose letters a character map alone sets wrongly: combining marks, joiners and
// direction marks, right-to-left scripts, and the scripts of South and South-East Asia.
bool NeedsTheTextEngine(uint32_t cp) {
  static constexpr uint32_t kRanges[][2] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x08FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0FFF},
      {0x1000, 0x109F}, {0x1100, 0x11FF}, {0x1780, 0x17FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x200C, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}, {0x20D0, 0x20FF}, {0xA8E0, 0xA8FF},
      {0xFB1D, 0xFDFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE70, 0xFEFF}};
  for (const auto& range : kRanges)
    if (cp >= range[0] && cp <= range[1]) return true;
  return false;
}

class CanvasShaper final : public Shaper {
 public:
  explicit CanvasShaper(float bake_px) : bake_px_(bake_px), plain_(MakePlainShaper()) {}

  void AddFace(const ShaperFace& face) override {
    plain_->AddFace(face);
    // The atlas scales each face to the bake size from its ascent to its descent; the page's
    // face is sized so that the canvas draws it the same size at a font size of the bake size.
    const float em_px = face.scale / stbtt_ScaleForMappingEmToPixels(face.info, 1.0f);
    runway_text_face(faces_++, face.file->Path().c_str(), em_px / bake_px_);
  }

  float ShapeLine(std::span<const uint32_t> line, std::span<const int> faces, float box_advance,
                  std::vector<PlacedGlyph>& out, int& missing) override {
    return plain_->ShapeLine(line, faces, box_advance, out, missing);
  }

  bool MeasureLine(std::span<const uint32_t> line, LineBox& box) override {
    bool needed = false;
    for (uint32_t cp : line) needed |= NeedsTheTextEngine(cp);
    if (!needed) return false;
    Encode(line);
    float m[5] = {};  // advance, then the ink's reach left, right, up and down of the pen
    runway_text_measure(utf8_.c_str(), bake_px_, m);
    // A texel of room around the ink for the filtering.
    const int left = static_cast<int>(std::floor(-m[1])) - 1;
    const int right = static_cast<int>(std::ceil(m[2])) + 1;
    const int up = static_cast<int>(std::ceil(m[3])) + 1;
    const int down = static_cast<int>(std::ceil(m[4])) + 1;
    const bool ink = m[1] + m[2] > 0 && m[3] + m[4] > 0;
    box = {m[0], left, -up, ink ? right - left : 0, ink ? up + down : 0};
    return true;
  }

  void DrawLine(std::span<const uint32_t> line, const LineBox& box, uint8_t* pixels) override {
    Encode(line);
    runway_text_draw(utf8_.c_str(), bake_px_, box.left, box.top, box.w, box.h, pixels);
  }

 private:
  void Encode(std::span<const uint32_t> line) {
    utf8_.clear();
    for (uint32_t cp : line) {
      if (cp < 0x80) {
        utf8_ += static_cast<char>(cp);
      } else if (cp < 0x800) {
        utf8_ += static_cast<char>(0xC0 | cp >> 6);
        utf8_ += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        utf8_ += static_cast<char>(0xE0 | cp >> 12);
        utf8_ += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        utf8_ += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        utf8_ += static_cast<char>(0xF0 | cp >> 18);
        utf8_ += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        utf8_ += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        utf8_ += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
  }

  float bake_px_;
  std::unique_ptr<Shaper> plain_;
  int faces_ = 0;
  std::string utf8_;
};

}  // namespace

std::unique_ptr<Shaper> MakeCanvasShaper(float bake_px) {
  return std::make_unique<CanvasShaper>(bake_px);
}

}  // namespace platform::window

#pragma once
// Text for the UI: TrueType fonts shaped by a Shaper (HarfBuzz and FriBidi natively, the plain
// character map and the browser's canvas text in the browser), glyphs rasterised by stb_truetype
// on first use into one grey-scale atlas, and the layout of a label's lines inside its rectangle.
// A line the shaper draws whole (the browser's complex scripts) is one bitmap of the atlas. A
// character that no font has draws as a box.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/window/shaper.h"

namespace platform::window {

// A glyph quad in pixels (origin bottom-left, y up) with its atlas coordinates.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class FontAtlas {
 public:
  static constexpr int kWidth = 1024;       // atlas width in texels
  static constexpr int kFirstHeight = 256;  // its height until it fills; it doubles from there
  static constexpr int kMaxHeight = 1024;
  static constexpr float kBakePx = 40;  // glyph height the atlas is rasterised at

  // Loads the first font that exists of `files` as the main font; the others are fallbacks,
  // opened only when a character is missing. Returns null (with a message) when none can be read.
  // Without a shaper, the build's own: HarfBuzz natively, the plain one in the browser.
  static std::unique_ptr<FontAtlas> Load(const std::vector<std::filesystem::path>& files,
                                         std::string& error,
                                         std::unique_ptr<Shaper> shaper = nullptr);
  ~FontAtlas();

  // Lays out UTF-8 text ("\n" breaks lines) at `pixel_size` in the box [x0,x1] x [y0,y1],
  // centred vertically, aligned 0 left, 1 centre, 2 right. Appends one quad per visible glyph.
  // Returns how many characters no font has (drawn as boxes).
  int Layout(std::string_view text, float pixel_size, int alignment, float x0, float y0, float x1,
             float y1, std::vector<GlyphQuad>& out);

  // A glyph bitmap rasterised since the last upload, for its place in the atlas texture. The
  // atlas keeps no picture of its own: the texture is the only copy.
  struct Upload {
    int x, y, w, h;
    std::vector<uint8_t> pixels;  // w * h grey levels, rows from the top
  };
  // Hands over the bitmaps waiting for the texture, oldest first; the texture starts all clear.
  // Called once a frame: it also ends the frame for the bound on starting the atlas afresh.
  std::vector<Upload> TakeUploads();
  // The atlas height in texels.
  int Height() const { return height_; }
  // Counts the times the atlas was laid out anew: when it grows, and when it fills and starts
  // afresh. When it changes, the texture is to be made anew, all clear, at Height(): the uploads
  // then hold every bitmap in use again, and quads laid out before the change are stale.
  int Generation() const { return generation_; }

 private:
  struct Face;
  bool AddFace(const std::filesystem::path& file);
  struct Glyph {
    float advance;       // at kBakePx (of a box; shaped glyphs take the shaper's advance)
    float x_off, y_off;  // of the bitmap's top-left from the pen, at kBakePx (y down)
    int w, h;            // of the bitmap, or of the box drawn from the solid texel
    int x, y;            // the bitmap's place in the atlas
    int face, index;     // where it comes from; face -1: a box, kLineFace: lines_[index]
  };
  static constexpr int kLineFace = -2;
  // A text's lines shaped and in visual order: the glyphs line after line.
  struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    std::vector<size_t> line_ends;  // one past each line's last glyph
    std::vector<float> widths;      // each line's advance at kBakePx
    int missing = 0;
  };
  // Keyed by the text; the lookup takes a string_view.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  FontAtlas() = default;
  int FaceFor(uint32_t code_point);
  const Glyph& GetGlyph(int face, int index);
  const Shaped& Shape(std::string_view text);
  int LayoutOnce(std::string_view text, float pixel_size, int alignment, float x0, float y0,
                 float x1, float y1, std::vector<GlyphQuad>& out);
  int DrawnLine(std::span<const uint32_t> line);
  bool Place(int w, int h, int& x, int& y);
  void Rasterise(const Glyph& glyph);
  void AddSolidTexel();
  void Grow();
  void StartAfresh();

  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<std::filesystem::path> fallbacks_;  // not opened yet
  std::unordered_map<uint64_t, Glyph> glyphs_;    // by face << 32 | glyph index
  std::unordered_map<uint32_t, int> face_of_;     // the face that draws a code point, -1 none
  std::vector<Upload> uploads_;
  int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
  int height_ = kFirstHeight;
  int generation_ = 0;
  bool full_ = false;               // a bitmap found no room at the largest height
  bool may_start_afresh_ = true;    // not done yet this frame
  float ascent_ = 0, descent_ = 0;  // of the main face at kBakePx
  Glyph box_{};                     // what a character no font has draws as

  std::unique_ptr<Shaper> shaper_;
  // Buffers of the text being shaped, kept from call to call so that a frame allocates nothing.
  std::vector<uint32_t> codes_;
  std::vector<int> code_faces_;
  Shaped scratch_;
  // Every text shaped once and kept: shaping is far dearer than the lookup, and the ordering of
  // right-to-left text allocates.
  static constexpr size_t kMaxShaped = 512;
  std::unordered_map<std::string, Shaped, TextHash, std::equal_to<>> shaped_;
  // The lines the shaper draws whole, each once: by number, and the number of each.
  static constexpr size_t kMaxLines = 2048;
  std::vector<std::u32string> lines_;
  std::unordered_map<std::u32string, int> line_numbers_;
};

// The UTF-8 decoding the layout uses; malformed bytes become U+FFFD. The second form appends
// to `out`.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);

}  // namespace platform::window

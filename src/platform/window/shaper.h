#pragma once
// The shaping step of the text: one line of code points to glyphs of the atlas's faces, placed
// along the line in visual order. The atlas keeps the faces, the glyph bitmaps and the layout;
// a shaper only decides which glyphs go where.

#include <stb_truetype.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::window {

class FontFile;

// A face the atlas opened, as the shaper sees it; it outlives the shaper.
struct ShaperFace {
  FontFile* file;
  const stbtt_fontinfo* info;
  float scale;  // font units to the atlas's bake size
};

// A line a host text engine draws whole: its advance and its bitmap's box at the bake size, from
// the pen at the line's left end and the baseline (y down: `top` is negative above it).
struct LineBox {
  float advance;
  int left, top, w, h;
};

// A glyph placed on a line, at the bake size from the line's left end and its baseline (y up).
struct PlacedGlyph {
  int face, index;  // face -1: a box for a character no font has
  float x, y;
};

class Shaper {
 public:
  virtual ~Shaper() = default;
  // The atlas opened another face; faces are numbered in the order they are added.
  virtual void AddFace(const ShaperFace& face) = 0;
  // Appends the glyphs of `line` to `out`. `faces[i]` is the face that has line[i], -1 none; a
  // character no font has becomes one box of `box_advance`. Returns the line's advance and adds
  // the characters drawn as boxes or as a font's own "no glyph" to `missing`.
  virtual float ShapeLine(std::span<const uint32_t> line, std::span<const int> faces,
                          float box_advance, std::vector<PlacedGlyph>& out, int& missing) = 0;
  // A shaper over a host's text engine draws some lines whole: true with the line's box when it
  // draws `line` itself, false when the line goes glyph by glyph through ShapeLine.
  virtual bool MeasureLine(std::span<const uint32_t> /*line*/, LineBox& /*box*/) { return false; }
  // The coverage of a line MeasureLine took, box.w * box.h grey levels, rows from the top.
  virtual void DrawLine(std::span<const uint32_t> /*line*/, const LineBox& /*box*/,
                        uint8_t* /*pixels*/) {}
};

// Joined and reordered text: HarfBuzz for the glyphs, FriBidi for right-to-left runs.
std::unique_ptr<Shaper> MakeHarfBuzzShaper();
// One glyph a code point from the font's character map, left to right, with the font's pair
// kerning: Latin, CJK and unjoined letters of other scripts.
std::unique_ptr<Shaper> MakePlainShaper();
// The browser's: the plain one, and the browser's own text engine (its 2D canvas, on the same font
// files) for the lines of scripts that join, reorder or stack their letters. `bake_px` is the
// atlas's bake size.
std::unique_ptr<Shaper> MakeCanvasShaper(float bake_px);

}  // namespace platform::window

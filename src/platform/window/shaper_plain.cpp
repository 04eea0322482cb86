// The shaping step without a shaping library: each code point is the glyph the font's character
// map gives it, set left to right on the font's advances and pair kerning. Letters that a script
// joins or reorders come out as they are stored.

#include "platform/window/font_file.h"
#include "platform/window/shaper.h"

namespace platform::window {
namespace {

class PlainShaper final : public Shaper {
 public:
  void AddFace(const ShaperFace& face) override {
    // stb_truetype reads kerning straight from these tables: they must be in memory whole.
    face.file->TableBytes("kern");
    face.file->TableBytes("GPOS");
    faces_.push_back(face);
  }

  float ShapeLine(std::span<const uint32_t> line, std::span<const int> faces, float box_advance,
                  std::vector<PlacedGlyph>& out, int& missing) override {
    float pen = 0;
    int last_face = -1, last_glyph = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const int face_index = faces[i];
      if (face_index < 0) {
        out.push_back({-1, 0, pen, 0.0f});
        pen += box_advance;
        ++missing;
        last_face = -1;
        continue;
      }
      const ShaperFace& face = faces_[static_cast<size_t>(face_index)];
      const int glyph = stbtt_FindGlyphIndex(face.info, static_cast<int>(line[i]));
      face.file->NeedGlyph(*face.info, glyph);
      if (face_index == last_face)
        pen += stbtt_GetGlyphKernAdvance(face.info, last_glyph, glyph) * face.scale;
      out.push_back({face_index, glyph, pen, 0.0f});
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(face.info, glyph, &advance, &lsb);
      pen += advance * face.scale;
      last_face = face_index;
      last_glyph = glyph;
    }
    return pen;
  }

 private:
  std::vector<ShaperFace> faces_;
};

}  // namespace

std::unique_ptr<Shaper> MakePlainShaper() {
  return std::make_unique<PlainShaper>();
}

}  // namespace platform::window

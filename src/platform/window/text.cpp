#include "platform/window/text.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "platform/window/font_file.h"

namespace platform::window {

struct FontAtlas::Face {
  std::unique_ptr<FontFile> file;
  stbtt_fontinfo info;
  float scale;  // font units to kBakePx
};

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  DecodeUtf8(text, out);
  return out;
}

void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
}

bool FontAtlas::AddFace(const std::filesystem::path& file) {
  auto face = std::make_unique<Face>();
  face->file = std::make_unique<FontFile>();
  if (!face->file->Open(file)) return false;
  if (!stbtt_InitFont(&face->info, face->file->Bytes(), face->file->Start())) return false;
  face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakePx);
  if (faces_.empty()) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    ascent_ = ascent * face->scale;
    descent_ = descent * face->scale;
  }
  shaper_->AddFace({face->file.get(), &face->info, face->scale});
  faces_.push_back(std::move(face));
  return true;
}

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::vector<std::filesystem::path>& files,
                                           std::string& error, std::unique_ptr<Shaper> shaper) {
  std::unique_ptr<FontAtlas> atlas(new FontAtlas());
#ifdef __EMSCRIPTEN__
  atlas->shaper_ = shaper ? std::move(shaper) : MakeCanvasShaper(kBakePx);
#else
  atlas->shaper_ = shaper ? std::move(shaper) : MakeHarfBuzzShaper();
#endif
  size_t i = 0;
  while (i < files.size() && !atlas->AddFace(files[i])) ++i;
  if (atlas->faces_.empty()) {
    error = "no font could be read (looked for " +
            (files.empty() ? std::string("nothing") : files.front().string()) + ")";
    return nullptr;
  }
  atlas->fallbacks_.assign(files.begin() + static_cast<std::ptrdiff_t>(i) + 1, files.end());
  // A box: an outline-free filled rectangle from the solid texel.
  Glyph& box = atlas->box_;
  box.face = -1;
  box.advance = kBakePx * 0.6f;
  box.x_off = kBakePx * 0.08f;
  box.y_off = -atlas->ascent_ * 0.7f;
  box.w = static_cast<int>(kBakePx * 0.44f);
  box.h = static_cast<int>(atlas->ascent_ * 0.7f);
  atlas->AddSolidTexel();
  return atlas;
}

FontAtlas::~FontAtlas() = default;

std::vector<FontAtlas::Upload> FontAtlas::TakeUploads() {
  may_start_afresh_ = true;
  return std::exchange(uploads_, {});
}

bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (w + 2 > kWidth || h + 2 > kMaxHeight) return false;
  int next_x = shelf_x_, next_y = shelf_y_, next_h = shelf_h_;
  if (next_x + w + 1 > kWidth) {
    next_x = 1;
    next_y += next_h + 1;
    next_h = 0;
  }
  while (next_y + h + 1 > height_) {
    if (height_ >= kMaxHeight) {
      full_ = true;
      return false;
    }
    Grow();
  }
  shelf_x_ = next_x;
  shelf_y_ = next_y;
  shelf_h_ = next_h;
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w + 1;
  shelf_h_ = std::max(shelf_h_, h);
  return true;
}

// The texture starts small, as most games show a few hundred glyphs at most; a larger one is made
// clear, so every bitmap goes up again.
void FontAtlas::Grow() {
  height_ = std::min(height_ * 2, kMaxHeight);
  ++generation_;
  uploads_.clear();
  AddSolidTexel();
  for (const auto& [key, glyph] : glyphs_)
    if (glyph.w > 0 && glyph.h > 0) Rasterise(glyph);
}

// A full atlas forgets every bitmap and every shaped text, and what is laid out from then on is
// rasterised again: the texts of a screen come back, the names a leaderboard scrolled past go.
// Once a frame at most, so that a frame whose texts overflow even an empty atlas draws some of
// them blank rather than clearing the atlas again and again.
void FontAtlas::StartAfresh() {
  glyphs_.clear();
  shaped_.clear();
  lines_.clear();
  line_numbers_.clear();
  uploads_.clear();
  shelf_x_ = shelf_y_ = 1;
  shelf_h_ = 0;
  full_ = false;
  may_start_afresh_ = false;
  ++generation_;
  AddSolidTexel();
}

// The texel at (0, 0), which the boxes for missing glyphs are drawn from.
void FontAtlas::AddSolidTexel() {
  uploads_.push_back({0, 0, 1, 1, {255}});
}

void FontAtlas::Rasterise(const Glyph& g) {
  Upload& upload = uploads_.emplace_back(
      Upload{g.x, g.y, g.w, g.h, std::vector<uint8_t>(static_cast<size_t>(g.w) * g.h)});
  if (g.face == kLineFace) {
    const std::u32string& line = lines_[static_cast<size_t>(g.index)];
    const std::vector<uint32_t> codes(line.begin(), line.end());
    shaper_->DrawLine(codes,
                      {g.advance, static_cast<int>(g.x_off), static_cast<int>(g.y_off), g.w, g.h},
                      upload.pixels.data());
    return;
  }
  const Face& face = *faces_[static_cast<size_t>(g.face)];
  stbtt_MakeGlyphBitmap(&face.info, upload.pixels.data(), g.w, g.h, g.w, face.scale, face.scale,
                        g.index);
}

int FontAtlas::FaceFor(uint32_t cp) {
  if (auto it = face_of_.find(cp); it != face_of_.end()) return it->second;
  int found = -1;
  for (size_t k = 0;; ++k) {
    if (k == faces_.size()) {
      // Open the next fallback font, if any, and look there.
      while (!fallbacks_.empty() && faces_.size() == k) {
        AddFace(fallbacks_.front());
        fallbacks_.erase(fallbacks_.begin());
      }
      if (k == faces_.size()) break;
    }
    if (stbtt_FindGlyphIndex(&faces_[k]->info, static_cast<int>(cp))) {
      found = static_cast<int>(k);
      break;
    }
  }
  face_of_.emplace(cp, found);
  return found;
}

const FontAtlas::Glyph& FontAtlas::GetGlyph(int face_index, int index) {
  const uint64_t key = static_cast<uint64_t>(face_index) << 32 | static_cast<uint32_t>(index);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Face& face = *faces_[static_cast<size_t>(face_index)];
  face.file->NeedGlyph(face.info, index);
  Glyph g{};
  g.face = face_index;
  g.index = index;
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&face.info, index, &advance, &lsb);
  g.advance = advance * face.scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&face.info, index, face.scale, face.scale, &x0, &y0, &x1, &y1);
  g.w = x1 - x0;
  g.h = y1 - y0;
  g.x_off = static_cast<float>(x0);
  g.y_off = static_cast<float>(y0);
  if (g.w > 0 && g.h > 0 && Place(g.w, g.h, g.x, g.y))
    Rasterise(g);
  else
    g.w = g.h = 0;  // blank (space) or the atlas is full
  return glyphs_.emplace(key, g).first->second;
}

// The number of `line` among the lines the shaper draws whole, -1 when it goes glyph by glyph:
// the shaper does not draw it, or it is wider than the atlas.
int FontAtlas::DrawnLine(std::span<const uint32_t> line) {
  std::u32string key(line.begin(), line.end());
  if (auto it = line_numbers_.find(key); it != line_numbers_.end()) return it->second;
  LineBox box{};
  if (!shaper_->MeasureLine(line, box) || box.w + 2 > kWidth || box.h + 2 > kMaxHeight) return -1;
  // Lines with no ink take no room in the atlas; the count keeps a stream of them bounded too.
  if (lines_.size() + 1 >= kMaxLines) full_ = true;
  const int number = static_cast<int>(lines_.size());
  lines_.push_back(key);
  line_numbers_.emplace(std::move(key), number);
  Glyph g{};
  g.face = kLineFace;
  g.index = number;
  g.advance = box.advance;
  g.x_off = static_cast<float>(box.left);
  g.y_off = static_cast<float>(box.top);
  g.w = box.w;
  g.h = box.h;
  if (g.w > 0 && g.h > 0 && Place(g.w, g.h, g.x, g.y))
    Rasterise(g);
  else
    g.w = g.h = 0;  // blank, or the atlas is full
  glyphs_.emplace(
      static_cast<uint64_t>(static_cast<uint32_t>(kLineFace)) << 32 | static_cast<uint32_t>(number),
      g);
  return number;
}

const FontAtlas::Shaped& FontAtlas::Shape(std::string_view text) {
  if (auto it = shaped_.find(text); it != shaped_.end()) return it->second;
  codes_.clear();
  DecodeUtf8(text, codes_);
  std::erase(codes_, static_cast<uint32_t>('\r'));
  scratch_.glyphs.clear();
  scratch_.line_ends.clear();
  scratch_.widths.clear();
  scratch_.missing = 0;
  for (size_t start = 0;;) {
    const auto end = static_cast<size_t>(
        std::find(codes_.begin() + static_cast<std::ptrdiff_t>(start), codes_.end(), '\n') -
        codes_.begin());
    const std::span<const uint32_t> line(codes_.data() + start, end - start);
    code_faces_.resize(line.size());
    for (size_t i = 0; i < line.size(); ++i) code_faces_[i] = FaceFor(line[i]);
    if (const int drawn = DrawnLine(line); drawn >= 0) {
      scratch_.glyphs.push_back({kLineFace, drawn, 0.0f, 0.0f});
      scratch_.widths.push_back(GetGlyph(kLineFace, drawn).advance);
      scratch_.missing += static_cast<int>(std::count(code_faces_.begin(), code_faces_.end(), -1));
    } else {
      scratch_.widths.push_back(
          shaper_->ShapeLine(line, code_faces_, box_.advance, scratch_.glyphs, scratch_.missing));
    }
    scratch_.line_ends.push_back(scratch_.glyphs.size());
    if (end == codes_.size()) break;
    start = end + 1;
  }
  // A screen shows a few dozen texts, and a counter a new one now and then; the bound keeps a
  // stream of new texts in check.
  if (shaped_.size() >= kMaxShaped) shaped_.clear();
  return shaped_.emplace(std::string(text), scratch_).first->second;
}

int FontAtlas::Layout(std::string_view text, float pixel_size, int alignment, float x0, float y0,
                      float x1, float y1, std::vector<GlyphQuad>& out) {
  if (text.empty() || pixel_size <= 0.0f) return 0;
  const size_t first = out.size();
  const int missing = LayoutOnce(text, pixel_size, alignment, x0, y0, x1, y1, out);
  if (!full_ || !may_start_afresh_) return missing;
  // The atlas filled: this text is laid out again in an empty one, so that it is not drawn blank.
  StartAfresh();
  out.resize(first);
  return LayoutOnce(text, pixel_size, alignment, x0, y0, x1, y1, out);
}

int FontAtlas::LayoutOnce(std::string_view text, float pixel_size, int alignment, float x0,
                          float y0, float x1, float y1, std::vector<GlyphQuad>& out) {
  const float k = pixel_size / kBakePx;
  const Shaped& shaped = Shape(text);
  const size_t line_count = shaped.widths.size();
  const float line_height = (ascent_ - descent_) * k * 1.1f;
  const float block = line_height * static_cast<float>(line_count);
  // Baseline of the first line, lines centred vertically in the box.
  const float top = (y0 + y1) * 0.5f + block * 0.5f;
  size_t at = 0;
  for (size_t li = 0; li < line_count; ++li) {
    const float width = shaped.widths[li] * k;
    const float left = alignment == 0 ? x0 : alignment == 2 ? x1 - width : (x0 + x1 - width) * 0.5f;
    const float baseline = top - line_height * static_cast<float>(li) - ascent_ * k * 1.05f;
    for (; at < shaped.line_ends[li]; ++at) {
      const PlacedGlyph& p = shaped.glyphs[at];
      const Glyph& g = p.face == -1 ? box_ : GetGlyph(p.face, p.index);
      if (g.w <= 0 || g.h <= 0) continue;
      const float gx0 = left + (p.x + g.x_off) * k;
      const float gy1 = baseline + (p.y - g.y_off) * k;  // bitmap top
      // A box is drawn from the solid texel's centre.
      const bool box = g.face == -1;
      const float u0 = box ? 0.5f / kWidth : static_cast<float>(g.x) / kWidth;
      const float u1 = box ? u0 : static_cast<float>(g.x + g.w) / kWidth;
      const float v0 = (box ? 0.5f : static_cast<float>(g.y)) / height_;
      const float v1 = box ? v0 : static_cast<float>(g.y + g.h) / height_;
      out.push_back({gx0, gy1 - g.h * k, gx0 + g.w * k, gy1, u0, v1, u1, v0});
    }
  }
  return shaped.missing;
}

}  // namespace platform::window

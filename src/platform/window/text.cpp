#include "platform/window/text.h"

#include <fcntl.h>
#include <fribidi.h>
#include <hb.h>
#include <stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace platform::window {

// A font file in memory. TrueType outlines are read on demand into an untouched reservation of
// the file's size: the tables a lookup needs when the file opens, each glyph's bytes when it is
// first drawn. Mapping the file instead would make the kernel map the 64 KiB around every page
// touched, a megabyte of a large CJK font for a few names. Other outlines (CFF) are mapped whole.
// The shaper reads whole tables, each when it first asks for it.
class FontAtlas::FontFile {
 public:
  ~FontFile() {
    if (data_ != MAP_FAILED) munmap(data_, reserved_);
    if (fd_ >= 0) ::close(fd_);
  }
  // Opens `file` and reads its font directory and the tables the lookups read; false when it is
  // not a font this can read.
  bool Open(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 12) return false;
    size_ = static_cast<size_t>(st.st_size);
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    reserved_ = (size_ + page_ - 1) / page_ * page_;
    data_ = mmap(nullptr, reserved_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data_ == MAP_FAILED) return false;
    read_.assign(reserved_ / page_, false);
    if (!Need(0, 16)) return false;
    const int start = stbtt_GetFontOffsetForIndex(Bytes(), 0);
    if (start < 0 || !Need(static_cast<size_t>(start), 12)) return false;
    start_ = static_cast<size_t>(start);
    const size_t tables = U16(start_ + 4);
    if (!Need(start_, 12 + 16 * tables)) return false;
    if (!Table("glyf") || !Table("loca")) return MapWhole();
    for (const char* tag : {"cmap", "head", "hhea", "maxp"})
      if (!Table(tag) || !Need(Table(tag), Length(tag))) return false;
    return true;
  }
  const unsigned char* Bytes() const { return static_cast<const unsigned char*>(data_); }
  // The font's offset in the file (a collection holds several).
  int Start() const { return static_cast<int>(start_); }

  // Reads what stb_truetype reads to measure and draw glyph `index` of `info`: its metrics, its
  // place in the glyph table and its outline, with the outlines it is composed of.
  void NeedGlyph(const stbtt_fontinfo& info, int index, int depth = 0) {
    if (whole_ || index < 0 || index >= info.numGlyphs || depth > 8) return;
    const auto glyph = static_cast<size_t>(index);
    const size_t hhea = static_cast<size_t>(info.hhea), hmtx = static_cast<size_t>(info.hmtx);
    const size_t long_metrics = U16(hhea + 34);
    if (glyph < long_metrics) {
      Need(hmtx + 4 * glyph, 4);
    } else if (long_metrics > 0) {
      Need(hmtx + 4 * (long_metrics - 1), 4);
      Need(hmtx + 4 * long_metrics + 2 * (glyph - long_metrics), 2);
    }
    const size_t loca = static_cast<size_t>(info.loca), glyf = static_cast<size_t>(info.glyf);
    size_t from = 0, to = 0;
    if (info.indexToLocFormat == 0) {
      if (!Need(loca + glyph * 2, 4)) return;
      from = glyf + U16(loca + glyph * 2) * 2;
      to = glyf + U16(loca + glyph * 2 + 2) * 2;
    } else {
      if (!Need(loca + glyph * 4, 8)) return;
      from = glyf + U32(loca + glyph * 4);
      to = glyf + U32(loca + glyph * 4 + 4);
    }
    if (to <= from || !Need(from, to - from) || to - from < 10) return;
    if (static_cast<int16_t>(U16(from)) >= 0) return;  // a simple outline
    // A composite: flags, the part's glyph, its offset and its transform, part after part.
    for (size_t at = from + 10; at + 4 <= to;) {
      const size_t flags = U16(at);
      NeedGlyph(info, static_cast<int>(U16(at + 2)), depth + 1);
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      at += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
      if (!(flags & 0x0020)) break;
    }
  }

  // Table `tag` for the shaper, read in full; null when the font has none.
  hb_blob_t* TableBlob(hb_tag_t tag) {
    const char name[4] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                          static_cast<char>(tag >> 8), static_cast<char>(tag)};
    const size_t at = Entry(name, 8), length = Entry(name, 12);
    if (tag == 0 || at == 0 || !Need(at, length)) return nullptr;
    return hb_blob_create(reinterpret_cast<const char*>(Bytes()) + at,
                          static_cast<unsigned>(length), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  }

 private:
  // Reads the pages that hold [offset, offset + length); false when they lie outside the file.
  bool Need(size_t offset, size_t length) {
    if (whole_) return offset <= size_ && length <= size_ - offset;
    if (offset > size_ || length > size_ - offset) return false;
    if (length == 0) return true;
    for (size_t p = offset / page_; p <= (offset + length - 1) / page_; ++p) {
      if (read_[p]) continue;
      const size_t at = p * page_, want = std::min(page_, size_ - at);
      auto* into = static_cast<unsigned char*>(data_) + at;
      if (::pread(fd_, into, want, static_cast<off_t>(at)) != static_cast<ssize_t>(want))
        return false;
      read_[p] = true;
    }
    return true;
  }
  bool MapWhole() {
    munmap(data_, reserved_);
    data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    reserved_ = size_;
    whole_ = true;
    return data_ != MAP_FAILED;
  }
  // The offset of table `tag` in the directory (read already), 0 when it has none.
  size_t Table(const char* tag) const { return Entry(tag, 8); }
  size_t Length(const char* tag) const { return Entry(tag, 12); }
  // A field of the directory record of `tag` (four bytes, not a C string).
  size_t Entry(const char* tag, size_t field) const {
    const size_t tables = U16(start_ + 4);
    for (size_t i = 0; i < tables; ++i) {
      const size_t record = start_ + 12 + 16 * i;
      if (std::memcmp(Bytes() + record, tag, 4) == 0) return U32(record + field);
    }
    return 0;
  }
  size_t U16(size_t at) const { return static_cast<size_t>(Bytes()[at] << 8 | Bytes()[at + 1]); }
  size_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }

  int fd_ = -1;
  void* data_ = MAP_FAILED;
  size_t size_ = 0, reserved_ = 0, page_ = 4096, start_ = 0;
  std::vector<bool> read_;  // the pages read, one flag each
  bool whole_ = false;      // mapped whole: every byte is there
};

struct FontAtlas::Face {
  std::unique_ptr<FontFile> file;
  stbtt_fontinfo info;
  float scale;  // font units to kBakePx
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;
  ~Face() {
    hb_font_destroy(hb_font);
    hb_face_destroy(hb_face);
  }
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
  face->hb_face = hb_face_create_for_tables(
      [](hb_face_t*, hb_tag_t tag, void* font) {
        return static_cast<FontFile*>(font)->TableBlob(tag);
      },
      face->file.get(), nullptr);
  face->hb_font = hb_font_create(face->hb_face);  // positions in font units
  if (faces_.empty()) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    ascent_ = ascent * face->scale;
    descent_ = descent * face->scale;
  }
  faces_.push_back(std::move(face));
  return true;
}

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::vector<std::filesystem::path>& files,
                                           std::string& error) {
  std::unique_ptr<FontAtlas> atlas(new FontAtlas());
  size_t i = 0;
  while (i < files.size() && !atlas->AddFace(files[i])) ++i;
  if (atlas->faces_.empty()) {
    error = "no font could be read (looked for " +
            (files.empty() ? std::string("nothing") : files.front().string()) + ")";
    return nullptr;
  }
  atlas->fallbacks_.assign(files.begin() + static_cast<std::ptrdiff_t>(i) + 1, files.end());
  atlas->buffer_ = hb_buffer_create();
  hb_buffer_pre_allocate(atlas->buffer_, 64);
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

FontAtlas::~FontAtlas() {
  hb_buffer_destroy(buffer_);
}

std::vector<FontAtlas::Upload> FontAtlas::TakeUploads() {
  return std::exchange(uploads_, {});
}

bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (w + 2 > kWidth || h + 2 > kMaxHeight) return false;
  if (shelf_x_ + w + 1 > kWidth) {
    shelf_x_ = 1;
    shelf_y_ += shelf_h_ + 1;
    shelf_h_ = 0;
  }
  while (shelf_y_ + h + 1 > height_) {
    if (height_ >= kMaxHeight) return false;
    Grow();
  }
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
  uploads_.clear();
  AddSolidTexel();
  for (const auto& [key, glyph] : glyphs_)
    if (glyph.w > 0 && glyph.h > 0) Rasterise(glyph);
}

// The texel at (0, 0), which the boxes for missing glyphs are drawn from.
void FontAtlas::AddSolidTexel() {
  uploads_.push_back({0, 0, 1, 1, {255}});
}

void FontAtlas::Rasterise(const Glyph& g) {
  const Face& face = *faces_[static_cast<size_t>(g.face)];
  Upload& upload = uploads_.emplace_back(
      Upload{g.x, g.y, g.w, g.h, std::vector<uint8_t>(static_cast<size_t>(g.w) * g.h)});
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

namespace {

// A mark, a joiner or a variation selector belongs to the character before it: one font shapes
// the whole cluster.
bool JoinsPrevious(uint32_t cp) {
  if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F)) return true;
  const hb_unicode_general_category_t category =
      hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsNeutralScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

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
    ShapeLine(start, end);
    if (end == codes_.size()) break;
    start = end + 1;
  }
  // A screen shows a few dozen texts, and a counter a new one now and then; the bound keeps a
  // stream of new texts in check.
  if (shaped_.size() >= kMaxShaped) shaped_.clear();
  return shaped_.emplace(std::string(text), scratch_).first->second;
}

// Shapes codes_[start, end) as one line onto scratch_.
void FontAtlas::ShapeLine(size_t start, size_t end) {
  const size_t n = end - start;
  const std::span<const uint32_t> line(codes_.data() + start, n);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  code_faces_.resize(n);
  scripts_.resize(n);
  bidi_types_.resize(n);
  levels_.assign(n, 0);
  bool rtl = false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t cp = line[i];
    int face = FaceFor(cp);
    auto script = hb_unicode_script(unicode, cp);
    if (i > 0) {
      // Spaces and punctuation stay in the run around them when its font has them.
      const int before = code_faces_[i - 1];
      if (before >= 0 && face != before &&
          (JoinsPrevious(cp) || (IsNeutralScript(script) &&
                                 stbtt_FindGlyphIndex(&faces_[static_cast<size_t>(before)]->info,
                                                      static_cast<int>(cp)))))
        face = before;
      if (IsNeutralScript(script)) script = static_cast<hb_script_t>(scripts_[i - 1]);
    }
    code_faces_[i] = face;
    scripts_[i] = script;
    bidi_types_[i] = fribidi_get_bidi_type(cp);
    rtl |= FRIBIDI_IS_RTL(bidi_types_[i]) != 0;
  }
  // Leading neutral characters take the script that follows them.
  for (size_t i = n; i-- > 1;)
    if (IsNeutralScript(static_cast<hb_script_t>(scripts_[i - 1]))) scripts_[i - 1] = scripts_[i];
  if (rtl) {
    brackets_.resize(n);
    fribidi_get_bracket_types(line.data(), static_cast<FriBidiStrIndex>(n), bidi_types_.data(),
                              brackets_.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (!fribidi_get_par_embedding_levels_ex(bidi_types_.data(), brackets_.data(),
                                             static_cast<FriBidiStrIndex>(n), &direction,
                                             levels_.data()))
      levels_.assign(n, 0);
  }
  // Runs of one face, script and level, in logical order.
  runs_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (runs_.empty() || code_faces_[i] != runs_.back().face ||
        scripts_[i] != runs_.back().script || levels_[i] != runs_.back().level ||
        code_faces_[i] < 0)
      runs_.push_back({i, 0, code_faces_[i], scripts_[i], levels_[i]});
    ++runs_.back().length;
  }
  // Their visual order: from the highest level down to the lowest odd one, every sequence of
  // runs at that level or above is reversed.
  order_.resize(runs_.size());
  for (size_t r = 0; r < order_.size(); ++r) order_[r] = r;
  int highest = 0, lowest_odd = 255;
  for (const Run& run : runs_) {
    highest = std::max(highest, run.level);
    if (run.level & 1) lowest_odd = std::min(lowest_odd, run.level);
  }
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (size_t r = 0; r < order_.size();) {
      if (runs_[order_[r]].level < level) {
        ++r;
        continue;
      }
      size_t to = r;
      while (to < order_.size() && runs_[order_[to]].level >= level) ++to;
      std::reverse(order_.begin() + static_cast<std::ptrdiff_t>(r),
                   order_.begin() + static_cast<std::ptrdiff_t>(to));
      r = to;
    }
  }
  pen_ = 0;
  for (size_t r : order_) ShapeRun(start, end, runs_[r]);
  scratch_.line_ends.push_back(scratch_.glyphs.size());
  scratch_.widths.push_back(pen_);
}

void FontAtlas::ShapeRun(size_t line_start, size_t line_end, const Run& run) {
  if (run.face < 0) {
    for (size_t i = 0; i < run.length; ++i) {
      scratch_.glyphs.push_back({-1, 0, pen_, 0.0f});
      pen_ += box_.advance;
      ++scratch_.missing;
    }
    return;
  }
  const Face& face = *faces_[static_cast<size_t>(run.face)];
  // The whole line goes in as context, so that letters join across the run's ends.
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_codepoints(buffer_, codes_.data() + line_start,
                           static_cast<int>(line_end - line_start),
                           static_cast<unsigned>(run.start), static_cast<int>(run.length));
  hb_buffer_set_direction(buffer_, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, static_cast<hb_script_t>(run.script));
  hb_buffer_guess_segment_properties(buffer_);
  hb_shape(face.hb_font, buffer_, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
  for (unsigned k = 0; k < count; ++k) {
    if (infos[k].codepoint == 0) ++scratch_.missing;  // the font's own "no glyph"
    scratch_.glyphs.push_back({run.face, static_cast<int>(infos[k].codepoint),
                               pen_ + positions[k].x_offset * face.scale,
                               positions[k].y_offset * face.scale});
    pen_ += positions[k].x_advance * face.scale;
  }
}

int FontAtlas::Layout(std::string_view text, float pixel_size, int alignment, float x0, float y0,
                      float x1, float y1, std::vector<GlyphQuad>& out) {
  if (text.empty() || pixel_size <= 0.0f) return 0;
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
      const Placed& p = shaped.glyphs[at];
      const Glyph& g = p.face < 0 ? box_ : GetGlyph(p.face, p.index);
      if (g.w <= 0 || g.h <= 0) continue;
      const float gx0 = left + (p.x + g.x_off) * k;
      const float gy1 = baseline + (p.y - g.y_off) * k;  // bitmap top
      // A box is drawn from the solid texel's centre.
      const float u0 = g.face < 0 ? 0.5f / kWidth : static_cast<float>(g.x) / kWidth;
      const float u1 = g.face < 0 ? u0 : static_cast<float>(g.x + g.w) / kWidth;
      const float v0 = (g.face < 0 ? 0.5f : static_cast<float>(g.y)) / height_;
      const float v1 = g.face < 0 ? v0 : static_cast<float>(g.y + g.h) / height_;
      out.push_back({gx0, gy1 - g.h * k, gx0 + g.w * k, gy1, u0, v1, u1, v0});
    }
  }
  return shaped.missing;
}

}  // namespace platform::window

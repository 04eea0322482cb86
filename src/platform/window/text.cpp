#include "platform/window/text.h"

#include <fcntl.h>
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
  float scale;  // to kBakePx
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
  atlas->AddSolidTexel();
  return atlas;
}

FontAtlas::~FontAtlas() = default;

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
  for (const auto& [code_point, glyph] : glyphs_)
    if (glyph.face >= 0 && glyph.w > 0 && glyph.h > 0) Rasterise(glyph);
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

const FontAtlas::Glyph& FontAtlas::GetGlyph(uint32_t cp) {
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
  Glyph g{};
  g.face = -1;
  Face* face = nullptr;
  int index = 0;
  for (size_t k = 0;; ++k) {
    if (k == faces_.size()) {
      // Open the next fallback font, if any, and look there.
      while (!fallbacks_.empty() && faces_.size() == k) {
        AddFace(fallbacks_.front());
        fallbacks_.erase(fallbacks_.begin());
      }
      if (k == faces_.size()) break;
    }
    index = stbtt_FindGlyphIndex(&faces_[k]->info, static_cast<int>(cp));
    if (index) {
      face = faces_[k].get();
      g.face = static_cast<int>(k);
      break;
    }
  }
  if (!face) {
    // A box: an outline-free filled rectangle from the solid texel.
    g.advance = kBakePx * 0.6f;
    g.x_off = kBakePx * 0.08f;
    g.y_off = -ascent_ * 0.7f;
    g.w = static_cast<int>(kBakePx * 0.44f);
    g.h = static_cast<int>(ascent_ * 0.7f);
    return glyphs_.emplace(cp, g).first->second;
  }
  face->file->NeedGlyph(face->info, index);
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&face->info, index, &advance, &lsb);
  g.advance = advance * face->scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&face->info, index, face->scale, face->scale, &x0, &y0, &x1, &y1);
  g.w = x1 - x0;
  g.h = y1 - y0;
  g.x_off = static_cast<float>(x0);
  g.y_off = static_cast<float>(y0);
  g.index = index;
  if (g.w > 0 && g.h > 0 && Place(g.w, g.h, g.x, g.y))
    Rasterise(g);
  else
    g.w = g.h = 0;  // blank (space) or the atlas is full
  return glyphs_.emplace(cp, g).first->second;
}

void FontAtlas::Layout(std::string_view text, float pixel_size, int alignment, float x0, float y0,
                       float x1, float y1, std::vector<GlyphQuad>& out) {
  if (text.empty() || pixel_size <= 0.0f) return;
  const float k = pixel_size / kBakePx;
  // The code points, "\n" ending each line, in a buffer kept from call to call.
  codes_.clear();
  DecodeUtf8(text, codes_);
  std::erase(codes_, static_cast<uint32_t>('\r'));
  const size_t line_count = 1 + static_cast<size_t>(std::count(codes_.begin(), codes_.end(), '\n'));
  const float line_height = (ascent_ - descent_) * k * 1.1f;
  const float block = line_height * static_cast<float>(line_count);
  // Baseline of the first line, lines centred vertically in the box.
  float top = (y0 + y1) * 0.5f + block * 0.5f;
  auto begin = codes_.begin();
  for (size_t li = 0; li < line_count; ++li) {
    const auto end = std::find(begin, codes_.end(), static_cast<uint32_t>('\n'));
    const std::span<const uint32_t> line(codes_.data() + (begin - codes_.begin()),
                                         static_cast<size_t>(end - begin));
    begin = end == codes_.end() ? end : end + 1;
    float width = 0.0f;
    for (uint32_t cp : line) width += GetGlyph(cp).advance * k;
    float pen = alignment == 0 ? x0 : alignment == 2 ? x1 - width : (x0 + x1 - width) * 0.5f;
    float baseline = top - line_height * static_cast<float>(li) - ascent_ * k * 1.05f;
    for (uint32_t cp : line) {
      const Glyph& g = GetGlyph(cp);
      if (g.w > 0 && g.h > 0) {
        float gx0 = pen + g.x_off * k;
        float gy1 = baseline - g.y_off * k;  // bitmap top
        // A box is drawn from the solid texel's centre.
        const float u0 = g.face < 0 ? 0.5f / kWidth : static_cast<float>(g.x) / kWidth;
        const float u1 = g.face < 0 ? u0 : static_cast<float>(g.x + g.w) / kWidth;
        const float v0 = (g.face < 0 ? 0.5f : static_cast<float>(g.y)) / height_;
        const float v1 = g.face < 0 ? v0 : static_cast<float>(g.y + g.h) / height_;
        out.push_back({gx0, gy1 - g.h * k, gx0 + g.w * k, gy1, u0, v1, u1, v0});
      }
      pen += g.advance * k;
    }
  }
}

}  // namespace platform::window

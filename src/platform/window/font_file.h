#pragma once
// A TrueType font file read on demand, for the atlas's rasteriser and the shaper.

#include <fcntl.h>
#include <stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace platform::window {

// A font file in memory. TrueType outlines are read on demand into an untouched reservation of
// the file's size: the tables a lookup needs when the file opens, each glyph's bytes when it is
// first drawn. Mapping the file instead would make the kernel map the 64 KiB around every page
// touched, a megabyte of a large CJK font for a few names. Other outlines (CFF) are mapped whole.
// A shaper reads whole tables, each when it first asks for it.
class FontFile {
 public:
  ~FontFile() {
    if (data_ != MAP_FAILED) munmap(data_, reserved_);
    if (fd_ >= 0) ::close(fd_);
  }
  // Opens `file` and reads its font directory and the tables the lookups read; false when it is
  // not a font this can read.
  bool Open(const std::filesystem::path& file) {
    path_ = file;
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
  const std::filesystem::path& Path() const { return path_; }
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

  // Table `tag` (four letters), read in full; empty when the font has none.
  std::span<const unsigned char> TableBytes(const char tag[4]) {
    const size_t at = Entry(tag, 8), length = Entry(tag, 12);
    if (at == 0 || !Need(at, length)) return {};
    return {Bytes() + at, length};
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

  std::filesystem::path path_;
  int fd_ = -1;
  void* data_ = MAP_FAILED;
  size_t size_ = 0, reserved_ = 0, page_ = 4096, start_ = 0;
  std::vector<bool> read_;  // the pages read, one flag each
  bool whole_ = false;      // mapped whole: every byte is there
};

}  // namespace platform::window

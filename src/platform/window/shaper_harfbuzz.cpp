// Shaping with HarfBuzz (joined Arabic, Indic and Thai marks) and ordering with FriBidi
// (right-to-left runs).

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <utility>

#include "platform/window/font_file.h"
#include "platform/window/shaper.h"

namespace platform::window {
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

class HarfBuzzShaper final : public Shaper {
 public:
  HarfBuzzShaper() {
    buffer_ = hb_buffer_create();
    hb_buffer_pre_allocate(buffer_, 64);
  }
  ~HarfBuzzShaper() override {
    for (Face& face : faces_) {
      hb_font_destroy(face.font);
      hb_face_destroy(face.face);
    }
    hb_buffer_destroy(buffer_);
  }

  void AddFace(const ShaperFace& source) override {
    Face face{source, nullptr, nullptr};
    // The shaper reads whole tables, each when it first asks for it.
    face.face = hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* file) -> hb_blob_t* {
          const char name[4] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                                static_cast<char>(tag >> 8), static_cast<char>(tag)};
          const auto bytes = static_cast<FontFile*>(file)->TableBytes(name);
          if (tag == 0 || bytes.empty()) return nullptr;
          return hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr);
        },
        source.file, nullptr);
    face.font = hb_font_create(face.face);  // positions in font units
    faces_.push_back(face);
  }

  float ShapeLine(std::span<const uint32_t> line, std::span<const int> faces, float box_advance,
                  std::vector<PlacedGlyph>& out, int& missing) override {
    const size_t n = line.size();
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    code_faces_.resize(n);
    scripts_.resize(n);
    bidi_types_.resize(n);
    levels_.assign(n, 0);
    bool rtl = false;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cp = line[i];
      int face = faces[i];
      auto script = hb_unicode_script(unicode, cp);
      if (i > 0) {
        // Spaces and punctuation stay in the run around them when its font has them.
        const int before = code_faces_[i - 1];
        if (before >= 0 && face != before &&
            (JoinsPrevious(cp) ||
             (IsNeutralScript(script) &&
              stbtt_FindGlyphIndex(faces_[static_cast<size_t>(before)].source.info,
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
    float pen = 0;
    for (size_t r : order_) pen = ShapeRun(line, runs_[r], pen, box_advance, out, missing);
    return pen;
  }

 private:
  struct Face {
    ShaperFace source;
    hb_face_t* face;
    hb_font_t* font;
  };
  // A run of a line shaped as one piece: one face, one script, one direction.
  struct Run {
    size_t start, length;
    int face;
    uint32_t script;
    int level;  // bidirectional embedding level: odd runs go right to left
  };

  float ShapeRun(std::span<const uint32_t> line, const Run& run, float pen, float box_advance,
                 std::vector<PlacedGlyph>& out, int& missing) {
    if (run.face < 0) {
      for (size_t i = 0; i < run.length; ++i) {
        out.push_back({-1, 0, pen, 0.0f});
        pen += box_advance;
        ++missing;
      }
      return pen;
    }
    const Face& face = faces_[static_cast<size_t>(run.face)];
    const float scale = face.source.scale;
    // The whole line goes in as context, so that letters join across the run's ends.
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_codepoints(buffer_, line.data(), static_cast<int>(line.size()),
                             static_cast<unsigned>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(buffer_, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, static_cast<hb_script_t>(run.script));
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(face.font, buffer_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
    for (unsigned k = 0; k < count; ++k) {
      if (infos[k].codepoint == 0) ++missing;  // the font's own "no glyph"
      out.push_back({run.face, static_cast<int>(infos[k].codepoint),
                     pen + positions[k].x_offset * scale, positions[k].y_offset * scale});
      pen += positions[k].x_advance * scale;
    }
    return pen;
  }

  std::vector<Face> faces_;
  // Buffers of the line being shaped, kept from call to call so that a frame allocates nothing.
  hb_buffer_t* buffer_ = nullptr;
  std::vector<int> code_faces_;
  std::vector<uint32_t> scripts_;
  std::vector<uint32_t> bidi_types_, brackets_;
  std::vector<signed char> levels_;
  std::vector<Run> runs_;
  std::vector<size_t> order_;
};

}  // namespace

std::unique_ptr<Shaper> MakeHarfBuzzShaper() {
  return std::make_unique<HarfBuzzShaper>();
}

}  // namespace platform::window

// Text layout: UTF-8 decoding, alignment in the label's box, shaping and direction of the
// scripts players' names use, and boxes for missing glyphs.

#include "platform/window/text.h"

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/host.h"

namespace platform::window {
namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// UTF-8 of a code point below U+10000.
std::string Utf8(uint32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp < 0x800)
    return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string text;
    std::vector<uint32_t> code_points;
  };
  const Case cases[] = {
      {"Ab", {'A', 'b'}},
      {"Zoë", {'Z', 'o', 0xEB}},
      {"\xE5\xB0\x8F", {0x5C0F}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"a\xFF"
       "b",
       {'a', 0xFFFD, 'b'}},
      {"\xE5\xB0", {0xFFFD, 0xFFFD}},  // cut short
      {"\xC3(", {0xFFFD, '('}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.code_points) << c.text;
}

// The font files are read a glyph at a time; what is drawn must be what the whole file draws.
TEST(FontFile, GlyphsReadOnDemandMatchThoseOfTheWholeFile) {
  struct Case {
    const char* file;
    std::vector<uint32_t> code_points;
  };
  const Case cases[] = {
      // Plain letters, and accented ones that the font composes from parts.
      {kFont, {'H', 'g', 0xE9, 0xC5, 0x1FB, 0x15A}},
      {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", {0x5C0F, 0x660E, 0x738B}},
  };
  for (const Case& c : cases) {
    std::ifstream in(c.file, std::ios::binary);
    if (!in) continue;  // not installed
    const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, whole.data(), stbtt_GetFontOffsetForIndex(whole.data(), 0)));
    const float scale = stbtt_ScaleForPixelHeight(&info, FontAtlas::kBakePx);

    std::string error;
    auto atlas = FontAtlas::Load({c.file}, error);
    ASSERT_TRUE(atlas) << error;
    std::string text;
    for (uint32_t cp : c.code_points) text += Utf8(cp);
    std::vector<GlyphQuad> quads;
    atlas->Layout(text, 32.0f, 0, 0.0f, 0.0f, 1000.0f, 100.0f, quads);
    const std::vector<FontAtlas::Upload> uploads = atlas->TakeUploads();
    ASSERT_EQ(uploads.size(), 1 + c.code_points.size()) << c.file;  // the solid texel first
    for (size_t i = 0; i < c.code_points.size(); ++i) {
      const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(c.code_points[i]));
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
      std::vector<uint8_t> expected(static_cast<size_t>(x1 - x0) * (y1 - y0));
      stbtt_MakeGlyphBitmap(&info, expected.data(), x1 - x0, y1 - y0, x1 - x0, scale, scale, glyph);
      const FontAtlas::Upload& u = uploads[1 + i];
      EXPECT_EQ(u.w, x1 - x0) << c.file << " U+" << std::hex << c.code_points[i];
      EXPECT_EQ(u.h, y1 - y0) << c.file << " U+" << std::hex << c.code_points[i];
      EXPECT_EQ(u.pixels, expected) << c.file << " U+" << std::hex << c.code_points[i];
    }
  }
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    atlas_ = FontAtlas::Load({"/nonexistent/font.ttf", kFont}, error);
    if (!atlas_) GTEST_SKIP() << "DejaVu is not installed: " << error;
  }
  std::vector<GlyphQuad> Run(const std::string& text, int alignment) {
    std::vector<GlyphQuad> quads;
    atlas_->Layout(text, 32.0f, alignment, 100.0f, 0.0f, 500.0f, 100.0f, quads);
    return quads;
  }
  std::unique_ptr<FontAtlas> atlas_;
};

TEST_F(Layout, AlignsInsideTheBoxAndCentresVertically) {
  auto left = Run("Hello", 0);
  auto centre = Run("Hello", 1);
  auto right = Run("Hello", 2);
  ASSERT_EQ(left.size(), 5u);
  ASSERT_EQ(centre.size(), 5u);
  ASSERT_EQ(right.size(), 5u);
  EXPECT_NEAR(left.front().x0, 100.0f, 4.0f);
  EXPECT_NEAR(right.back().x1, 500.0f, 4.0f);
  float mid = (centre.front().x0 + centre.back().x1) * 0.5f;
  EXPECT_NEAR(mid, 300.0f, 4.0f);
  float top = 0, bottom = 1000;
  for (const GlyphQuad& q : centre) {
    top = std::max(top, q.y1);
    bottom = std::min(bottom, q.y0);
    EXPECT_LT(q.x0, q.x1);
  }
  EXPECT_NEAR((top + bottom) * 0.5f, 50.0f, 6.0f);
  EXPECT_NEAR(top - bottom, 32.0f * 0.75f, 6.0f) << "capital height follows the font size";
  // The solid texel, then one bitmap a letter ("l" twice), each inside the atlas.
  std::vector<FontAtlas::Upload> uploads = atlas_->TakeUploads();
  ASSERT_EQ(uploads.size(), 1u + 4u);
  for (const FontAtlas::Upload& u : uploads) {
    EXPECT_GE(u.x, 0);
    EXPECT_GE(u.y, 0);
    EXPECT_LE(u.x + u.w, FontAtlas::kWidth);
    EXPECT_LE(u.y + u.h, atlas_->Height());
    EXPECT_EQ(u.pixels.size(), static_cast<size_t>(u.w) * u.h);
  }
  EXPECT_GT(*std::max_element(uploads[1].pixels.begin(), uploads[1].pixels.end()), 200)
      << "the glyph is drawn";
  Run("Hello", 1);
  EXPECT_TRUE(atlas_->TakeUploads().empty()) << "no new glyphs, no upload";
}

TEST_F(Layout, TheAtlasGrowsAndHandsOverEveryGlyphAgain) {
  Run("Hello", 1);
  const std::vector<FontAtlas::Upload> before = atlas_->TakeUploads();
  ASSERT_EQ(atlas_->Height(), FontAtlas::kFirstHeight);
  std::string many;  // Latin, Latin-1 and Latin Extended: more than the first height holds
  for (uint32_t cp = 0x21; cp < 0x250; ++cp)
    if (cp < 0x7F || cp >= 0xA1) many += Utf8(cp);
  Run(many, 0);
  const int height = atlas_->Height();
  EXPECT_GT(height, FontAtlas::kFirstHeight);
  EXPECT_LE(height, FontAtlas::kMaxHeight);
  const std::vector<FontAtlas::Upload> after = atlas_->TakeUploads();
  auto same = [](const FontAtlas::Upload& a, const FontAtlas::Upload& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.pixels == b.pixels;
  };
  for (const FontAtlas::Upload& u : before)
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](auto& v) { return same(u, v); }))
        << "the bitmap at " << u.x << "," << u.y << " goes up again into the new texture";
  for (size_t i = 0; i < after.size(); ++i) {
    const FontAtlas::Upload& a = after[i];
    ASSERT_LE(a.x + a.w, FontAtlas::kWidth);
    ASSERT_LE(a.y + a.h, height);
    for (size_t j = i + 1; j < after.size(); ++j) {
      const FontAtlas::Upload& b = after[j];
      ASSERT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
          << "bitmaps overlap at " << a.x << "," << a.y << " and " << b.x << "," << b.y;
    }
  }
  // A quad laid out now points at its bitmap in the texture of the new height.
  const std::vector<GlyphQuad> h = Run("H", 0);
  ASSERT_EQ(h.size(), 1u);
  const int x = static_cast<int>(std::lround(h[0].u0 * FontAtlas::kWidth));
  const int top = static_cast<int>(std::lround(h[0].v1 * height));
  const int bottom = static_cast<int>(std::lround(h[0].v0 * height));
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const FontAtlas::Upload& u) {
    return u.x == x && u.y == top && u.y + u.h == bottom;
  }));
}

TEST_F(Layout, LinesStackDownAndSpacesDrawNothing) {
  auto quads = Run("A B\nC", 1);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_GT(quads[0].y0, quads[2].y1) << "the second line is below the first";
}

TEST_F(Layout, AGlyphNoFontHasDrawsAsABox) {
  // A code point from a private use area: no font here covers it.
  auto quads = Run("\xEE\x80\x80", 1);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_GT(quads[0].x1 - quads[0].x0, 5.0f);
  EXPECT_GT(quads[0].y1 - quads[0].y0, 5.0f);
  EXPECT_EQ(quads[0].u0, quads[0].u1) << "drawn from the solid texel";
}

// A shaper that draws its lines whole, as the browser's text engine does: every line with a
// Greek letter in it, as a block of ink 10 texels a character wide (or `width`, when wider) and
// `height` high; the rest glyph by glyph. It counts the lines it is asked to draw.
class WholeLines final : public Shaper {
 public:
  WholeLines(int width, int height, int* drawn) : width_(width), height_(height), drawn_(drawn) {}
  void AddFace(const ShaperFace& face) override { plain_->AddFace(face); }
  float ShapeLine(std::span<const uint32_t> line, std::span<const int> faces, float box_advance,
                  std::vector<PlacedGlyph>& out, int& missing) override {
    return plain_->ShapeLine(line, faces, box_advance, out, missing);
  }
  bool MeasureLine(std::span<const uint32_t> line, LineBox& box) override {
    if (std::none_of(line.begin(), line.end(), [](uint32_t c) { return c >= 0x370 && c < 0x400; }))
      return false;
    const int w = std::max(width_, 10 * static_cast<int>(line.size()));
    box = {static_cast<float>(w), 0, -height_ + 10, w, height_};
    return true;
  }
  void DrawLine(std::span<const uint32_t> line, const LineBox& box, uint8_t* pixels) override {
    ++*drawn_;
    std::fill_n(pixels, static_cast<size_t>(box.w) * box.h, static_cast<uint8_t>(line.size()));
  }

 private:
  std::unique_ptr<Shaper> plain_ = MakePlainShaper();
  int width_, height_;
  int* drawn_;
};

class LinesDrawnWhole : public ::testing::Test {
 protected:
  void Load(int width, int height) {
    std::string error;
    atlas_ = FontAtlas::Load({kFont}, error, std::make_unique<WholeLines>(width, height, &drawn_));
    if (!atlas_) GTEST_SKIP() << "DejaVu is not installed: " << error;
  }
  std::vector<GlyphQuad> Run(const std::string& text, int alignment = 0, int* missing = nullptr) {
    std::vector<GlyphQuad> quads;
    const int boxes = atlas_->Layout(text, 20.0f, alignment, 100.0f, 0.0f, 500.0f, 100.0f, quads);
    if (missing) *missing = boxes;
    return quads;
  }
  std::unique_ptr<FontAtlas> atlas_;
  int drawn_ = 0;
};

TEST_F(LinesDrawnWhole, ALineIsOneBitmapPlacedAsAGlyphLineIsAndDrawnOnce) {
  Load(0, 40);
  // Text 20 px high from a bake of 40: the line of four characters is 20 px wide.
  struct Case {
    int alignment;
    float left;
  } cases[] = {{0, 100.0f}, {1, 290.0f}, {2, 480.0f}};
  for (const Case& c : cases) {
    const auto quads = Run("Hi\nΣοφί", c.alignment);
    ASSERT_EQ(quads.size(), 3u) << "two glyphs, then the whole line";
    EXPECT_NEAR(quads[2].x0, c.left, 0.01f) << "alignment " << c.alignment;
    EXPECT_NEAR(quads[2].x1 - quads[2].x0, 20.0f, 0.01f);
    EXPECT_NEAR(quads[2].y1 - quads[2].y0, 20.0f, 0.01f);
    EXPECT_LT(quads[2].y1, quads[0].y1) << "the second line, below the first";
  }
  // Another text with the same line, and the same texts again: still drawn once.
  Run("Σοφί", 1);
  for (int frame = 0; frame < 3; ++frame) Run("Hi\nΣοφί", 0);
  EXPECT_EQ(drawn_, 1);
  // Its bitmap is what the shaper drew, where the quad's texture coordinates point.
  const auto quads = Run("Σοφί");
  ASSERT_EQ(quads.size(), 1u);
  const std::vector<FontAtlas::Upload> uploads = atlas_->TakeUploads();
  const auto line = std::find_if(uploads.begin(), uploads.end(), [&](const auto& u) {
    return u.x == std::lround(quads[0].u0 * FontAtlas::kWidth) &&
           u.y == std::lround(quads[0].v1 * atlas_->Height());
  });
  ASSERT_NE(line, uploads.end());
  EXPECT_EQ(line->w, 40);
  EXPECT_EQ(line->pixels, std::vector<uint8_t>(40 * 40, 4));
  EXPECT_EQ(std::lround(quads[0].u1 * FontAtlas::kWidth), line->x + 40);
  // A character no font has still counts as missing in a line drawn whole.
  int missing = -1;
  Run("Σ\xEE\x80\x80", 0, &missing);
  EXPECT_EQ(missing, 1);
}

TEST_F(LinesDrawnWhole, AFullAtlasStartsAfreshAndEveryFrameStillDrawsItsTexts) {
  Load(1000, 200);  // five lines fill the largest atlas
  // A leaderboard scrolling past sixty names, three on screen at a time.
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("Σ" + std::to_string(i));
  int generation = atlas_->Generation(), fresh_starts = 0;
  std::vector<FontAtlas::Upload> since_start;
  for (int frame = 0; frame + 3 <= 60; ++frame) {
    const bool largest = atlas_->Height() == FontAtlas::kMaxHeight;
    std::vector<GlyphQuad> quads;
    for (int i = frame; i < frame + 3; ++i)
      atlas_->Layout(names[static_cast<size_t>(i)], 20.0f, 0, 0.0f, 0.0f, 500.0f, 100.0f, quads);
    if (atlas_->Generation() != generation) {
      // The renderer lays the frame out again on a new texture.
      generation = atlas_->Generation();
      fresh_starts += largest;
      since_start.clear();
      quads.clear();
      for (int i = frame; i < frame + 3; ++i)
        atlas_->Layout(names[static_cast<size_t>(i)], 20.0f, 0, 0.0f, 0.0f, 500.0f, 100.0f, quads);
      ASSERT_EQ(atlas_->Generation(), generation) << "once a frame";
    }
    ASSERT_EQ(quads.size(), 3u) << "frame " << frame << ": no name drawn blank";
    EXPECT_LE(atlas_->Height(), FontAtlas::kMaxHeight);
    for (FontAtlas::Upload& u : atlas_->TakeUploads()) since_start.push_back(std::move(u));
    EXPECT_LE(since_start.size(), 1u + 5u) << "the solid texel and at most a full atlas of lines";
  }
  EXPECT_GT(fresh_starts, 5);
  // A frame of more text than even an empty atlas holds draws what fits, and the atlas starts
  // afresh once in it, not again when the renderer lays the frame out again.
  std::vector<GlyphQuad> quads;
  const int before = atlas_->Generation();
  for (int pass = 0; pass < 2; ++pass) {
    quads.clear();
    for (int i = 0; i < 7; ++i)
      atlas_->Layout("Ω" + std::to_string(i), 20.0f, 0, 0.0f, 0.0f, 500.0f, 100.0f, quads);
  }
  EXPECT_EQ(atlas_->Generation(), before + 1);
  EXPECT_EQ(quads.size(), 5u);
}

TEST_F(LinesDrawnWhole, LinesWithoutInkAreBoundedToo) {
  Load(0, 0);  // every line drawn whole is blank: it takes no room in the atlas
  const int before = atlas_->Generation();
  for (int i = 0; i < 5000; ++i) {
    Run("Σ" + std::to_string(i));
    atlas_->TakeUploads();
  }
  EXPECT_GE(atlas_->Generation(), before + 2) << "the atlas started afresh as lines piled up";
}

// Shaping with the fonts the window draws with.
class Shaping : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    atlas_ = FontAtlas::Load(runway::app::NativeFontFiles(), error);
    ASSERT_TRUE(atlas_) << error;
  }
  std::vector<GlyphQuad> Run(const std::string& text, int* missing = nullptr) {
    std::vector<GlyphQuad> quads;
    const int boxes = atlas_->Layout(text, 32.0f, 1, 0.0f, 0.0f, 1000.0f, 100.0f, quads);
    if (missing) *missing = boxes;
    return quads;
  }
  // The atlas column of the glyph a lone character draws as; it names that glyph.
  float GlyphOf(const std::string& text) {
    const auto quads = Run(text);
    EXPECT_EQ(quads.size(), 1u) << text;
    return quads.empty() ? -1.0f : quads[0].u0;
  }
  static const GlyphQuad* Find(const std::vector<GlyphQuad>& quads, float u0) {
    for (const GlyphQuad& q : quads)
      if (q.u0 == u0) return &q;
    return nullptr;
  }
  std::unique_ptr<FontAtlas> atlas_;
};

TEST_F(Shaping, ArabicLettersJoinAndRunRightToLeft) {
  // Dal and reh never join the letter after them: each keeps its lone form, so the glyphs can be
  // told apart; the first letter read is the rightmost.
  const float dal = GlyphOf("د"), reh = GlyphOf("ر");
  const auto word = Run("در");
  ASSERT_EQ(word.size(), 2u);
  const GlyphQuad* first = Find(word, dal);
  const GlyphQuad* second = Find(word, reh);
  ASSERT_TRUE(first && second);
  EXPECT_GT(first->x0, second->x1 - 1.0f) << "right to left";
  // Inside a word the same letters take their joined forms: glyphs the lone letters do not have.
  const float feh = GlyphOf("ف"), alef = GlyphOf("ا");
  for (const GlyphQuad& q : Run("فا")) EXPECT_TRUE(q.u0 != feh && q.u0 != alef) << "a joined form";
  // In a left-to-right text the Arabic word keeps its own order.
  const auto mixed = Run("A در");
  const GlyphQuad* a = nullptr;
  for (const GlyphQuad& q : mixed)
    if (q.u0 != dal && q.u0 != reh) a = &q;
  ASSERT_TRUE(a && Find(mixed, dal) && Find(mixed, reh));
  EXPECT_LT(a->x1, Find(mixed, reh)->x0);
  EXPECT_GT(Find(mixed, dal)->x0, Find(mixed, reh)->x0);
}

TEST_F(Shaping, DevanagariVowelSignGoesBeforeItsConsonant) {
  // The short i is written after the consonant and drawn to its left.
  const float ka = GlyphOf("क");
  const auto syllable = Run("कि");
  ASSERT_EQ(syllable.size(), 2u);
  const GlyphQuad* consonant = Find(syllable, ka);
  ASSERT_TRUE(consonant);
  const GlyphQuad& sign = &syllable[0] == consonant ? syllable[1] : syllable[0];
  EXPECT_LT(sign.x0, consonant->x0);
  // A consonant cluster with a virama is one conjunct, not a visible virama.
  EXPECT_LT(Run("प्र").size(), 3u);
}

TEST_F(Shaping, ThaiMarksSitOverTheirLetter) {
  const float ko = GlyphOf("ก");
  const auto syllable = Run("กิ่");  // ko kai, sara i, mai ek
  ASSERT_EQ(syllable.size(), 3u);
  const GlyphQuad* base = Find(syllable, ko);
  ASSERT_TRUE(base);
  for (const GlyphQuad& q : syllable) {
    if (&q == base) continue;
    EXPECT_GT(q.x1, base->x0) << "over the letter, not after it";
    EXPECT_LT(q.x0, base->x1);
    EXPECT_GT(q.y0, base->y0 + (base->y1 - base->y0) * 0.5f) << "above it";
  }
}

// Every name a leaderboard can show is drawn without a box.
TEST_F(Shaping, EveryNameOfTheNamesListHasItsGlyphs) {
  std::ifstream in(std::string(RUNWAY_SOURCE_CONTENT_DIR) + "/Names/PLACES.txt");
  ASSERT_TRUE(in);
  int names = 0;
  for (std::string name; std::getline(in, name);) {
    if (name.empty()) continue;
    ++names;
    int missing = -1;
    EXPECT_FALSE(Run(name, &missing).empty()) << name;
    EXPECT_EQ(missing, 0) << name;
  }
  EXPECT_GT(names, 0);
}

// The browser's text: the plain shaper over the fonts the browser build subsets.
class PlainShaping : public Shaping {
 protected:
  void SetUp() override {
    std::string error;
    atlas_ = FontAtlas::Load({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                              "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf",
                              "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
                              "/usr/share/fonts/truetype/tlwg/Garuda.ttf",
                              "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
                             error, MakePlainShaper());
    ASSERT_TRUE(atlas_) << error;
    shaped_ = FontAtlas::Load({kFont}, error);
    ASSERT_TRUE(shaped_) << error;
  }
  std::unique_ptr<FontAtlas> shaped_;
};

TEST_F(PlainShaping, LatinIsSetAsTheShaperSetsItKerningIncluded) {
  for (const std::string text : {"Hello World", "AVATAR", "To Wa"}) {
    std::vector<GlyphQuad> plain, shaped;
    atlas_->Layout(text, 32.0f, 0, 0.0f, 0.0f, 1000.0f, 100.0f, plain);
    shaped_->Layout(text, 32.0f, 0, 0.0f, 0.0f, 1000.0f, 100.0f, shaped);
    ASSERT_EQ(plain.size(), shaped.size()) << text;
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_NEAR(plain[i].x0, shaped[i].x0, 0.5f) << text << " glyph " << i;
      EXPECT_NEAR(plain[i].y0, shaped[i].y0, 0.5f) << text << " glyph " << i;
    }
  }
  // "AV" is kerned: V sits closer than A's advance puts it.
  std::ifstream in(kFont, std::ios::binary);
  const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)), {});
  stbtt_fontinfo info;
  ASSERT_TRUE(stbtt_InitFont(&info, whole.data(), 0));
  const float scale = stbtt_ScaleForPixelHeight(&info, FontAtlas::kBakePx), k = 32.0f / 40.0f;
  int advance = 0, lsb = 0, ax = 0, vx = 0, unused = 0;
  stbtt_GetCodepointHMetrics(&info, 'A', &advance, &lsb);
  stbtt_GetCodepointBitmapBox(&info, 'A', scale, scale, &ax, &unused, &unused, &unused);
  stbtt_GetCodepointBitmapBox(&info, 'V', scale, scale, &vx, &unused, &unused, &unused);
  const auto av = Run("AV");
  ASSERT_EQ(av.size(), 2u);
  EXPECT_LT(av[1].x0 - av[0].x0, (advance * scale + static_cast<float>(vx - ax)) * k - 0.5f);
}

TEST_F(PlainShaping, EveryNameOfTheNamesListHasItsGlyphsLeftToRightInStoredOrder) {
  std::ifstream in(std::string(RUNWAY_SOURCE_CONTENT_DIR) + "/Names/PLACES.txt");
  ASSERT_TRUE(in);
  for (std::string name; std::getline(in, name);) {
    if (name.empty()) continue;
    int missing = -1;
    const auto quads = Run(name, &missing);
    EXPECT_FALSE(quads.empty()) << name;
    EXPECT_EQ(missing, 0) << name;
  }
  // Right-to-left letters are not reordered: the first stored is the leftmost.
  const auto word = Run("در");
  ASSERT_EQ(word.size(), 2u);
  EXPECT_EQ(word[0].u0, GlyphOf("د"));
  EXPECT_LT(word[0].x0, word[1].x0);
}

}  // namespace
}  // namespace platform::window

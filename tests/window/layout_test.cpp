// The screens of a played match, read from the UI tree as the renderer draws it, at phone sizes
// from small to large and letter-boxed in landscape: no label overlaps another or is covered,
// none is cut by a mask, the screen or the box it sits in, and every text has a contrast of at
// least 4.5:1 against what lies under it, whether the 3D scene behind is dark or light.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <glm/vector_relational.hpp>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplayer.h"
#include "app/GameComponents.h"
#include "app/StartGame.h"
#include "app/host.h"
#include "app/test_dir.h"
#include "match_screens/MatchPanel.h"
#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window/text.h"
#include "ui/UiManager.h"

namespace runway::app {
namespace {

using platform::SceneObject;
using platform::window::FontAtlas;
using platform::window::GlyphQuad;

struct Box {
  glm::vec2 low{1e30f}, high{-1e30f};
  bool Empty() const { return !(low.x < high.x && low.y < high.y); }
  bool Contains(glm::vec2 p) const {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
  bool Inside(const Box& outer, float slack) const {
    return low.x >= outer.low.x - slack && low.y >= outer.low.y - slack &&
           high.x <= outer.high.x + slack && high.y <= outer.high.y + slack;
  }
  bool Overlaps(const Box& o, float slack) const {
    return low.x + slack < o.high.x && o.low.x + slack < high.x && low.y + slack < o.high.y &&
           o.low.y + slack < high.y;
  }
};

// What one node draws, in drawing order.
struct Drawn {
  bool is_text;
  const SceneObject* object;
  std::string path;
  Box rect, clip;
  glm::vec4 color;  // alpha with the canvas groups'
  const platform::Sprite* sprite = nullptr;
  float fill = 1.0f;
  Box ink;  // a text's glyphs
};

// RGBA pictures of the sprites, for the colour under a text.
class Pictures {
 public:
  glm::vec4 At(const platform::Sprite* sprite, glm::vec2 uv) {
    if (!sprite) return glm::vec4(1.0f);
    auto it = pictures_.find(sprite);
    if (it == pictures_.end()) {
      Picture p;
      if (unsigned char* data = stbi_load(sprite->file.c_str(), &p.w, &p.h, nullptr, 4)) {
        p.pixels.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
      }
      it = pictures_.emplace(sprite, std::move(p)).first;
    }
    const Picture& p = it->second;
    if (p.pixels.empty()) return glm::vec4(1.0f);
    const int x = std::clamp(static_cast<int>(uv.x * p.w), 0, p.w - 1);
    const int y = std::clamp(static_cast<int>((1.0f - uv.y) * p.h), 0, p.h - 1);  // rows from top
    const unsigned char* c = &p.pixels[(static_cast<size_t>(y) * p.w + x) * 4];
    return glm::vec4(c[0], c[1], c[2], c[3]) / 255.0f;
  }

 private:
  struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
  };
  std::map<const platform::Sprite*, Picture> pictures_;
};

float Luminance(glm::vec3 c) {
  auto lin = [](float v) {
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

float Contrast(glm::vec3 a, glm::vec3 b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

class LayoutCheck {
 public:
  LayoutCheck(FontAtlas& font, glm::vec2 screen) : font_(font), screen_(screen) {}

  // Walks the canvases as the renderer does and records what breaks the rules, once per label
  // and rule.
  void Check(platform::Scene& scene, double time) {
    drawn_.clear();
    for (size_t i = 0; i < scene.RootCount(); ++i) Find(*scene.Root(i));
    for (size_t t = 0; t < drawn_.size(); ++t)
      if (drawn_[t].is_text) CheckText(t, time);
    last_.clear();
    for (const Drawn& d : drawn_) last_[d.path] = d.is_text ? d.ink : d.rect;
  }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void Find(SceneObject& object) {
    if (!object.ActiveSelf()) return;
    if (object.GetComponent<platform::Canvas>()) {
      float alpha = 1.0f;
      for (SceneObject* p = object.Parent(); p; p = p->Parent())
        if (auto* group = p->GetComponent<platform::CanvasGroup>()) alpha *= group->Alpha();
      canvas_ = Corners(object);
      Box screen{{0.0f, 0.0f}, screen_};
      Walk(object, alpha, screen, "");
      return;
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) Find(*object.Child(i));
  }

  static Box Corners(const SceneObject& object) {
    glm::vec3 w[4];
    object.WorldCorners(w);
    Box b;
    for (const glm::vec3& c : w) {
      b.low = glm::min(b.low, glm::vec2(c));
      b.high = glm::max(b.high, glm::vec2(c));
    }
    return b;
  }

  void Walk(SceneObject& object, float alpha, Box clip, const std::string& parent_path) {
    if (!object.ActiveSelf() || object.DestroyRequested()) return;
    if (auto* group = object.GetComponent<platform::CanvasGroup>()) alpha *= group->Alpha();
    if (alpha <= 0.0f) return;
    const std::string path =
        parent_path.empty() ? object.Name() : parent_path + "/" + object.Name();
    if (object.IsRect() && object.GetComponent<platform::RectMask>()) {
      const Box mask = Corners(object);
      clip.low = glm::max(clip.low, mask.low);
      clip.high = glm::min(clip.high, mask.high);
    }
    if (object.IsRect()) {
      for (auto& c : object.Components()) {
        auto* graphic = dynamic_cast<platform::Graphic*>(c.get());
        if (!graphic) continue;
        Drawn d;
        d.is_text = false;
        d.object = &object;
        d.path = path;
        d.rect = Corners(object);
        d.clip = clip;
        d.color = glm::vec4(graphic->color.r, graphic->color.g, graphic->color.b,
                            graphic->color.a * alpha);
        if (d.color.a <= 0.0f) continue;
        if (auto* image = dynamic_cast<platform::Image*>(graphic)) {
          d.sprite = image->GetSprite();
          d.fill = std::clamp(image->fill, 0.0f, 1.0f);
          if (d.fill <= 0.0f) continue;
        } else if (auto* text = dynamic_cast<platform::Text*>(graphic)) {
          d.is_text = true;
          const glm::vec2 size = object.RectSize();
          glm::vec3 w[4];
          object.WorldCorners(w);
          const float scale = size.x > 0.0f ? glm::length(glm::vec2(w[3] - w[0])) / size.x : 1.0f;
          quads_.clear();
          font_.Layout(text->Value(), text->font_size * scale, text->alignment, d.rect.low.x,
                       d.rect.low.y, d.rect.high.x, d.rect.high.y, quads_);
          for (const GlyphQuad& q : quads_) {
            d.ink.low = glm::min(d.ink.low, glm::vec2(q.x0, q.y0));
            d.ink.high = glm::max(d.ink.high, glm::vec2(q.x1, q.y1));
          }
          if (d.ink.Empty()) continue;
        } else {
          continue;
        }
        drawn_.push_back(std::move(d));
      }
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) Walk(*object.Child(i), alpha, clip, path);
  }

  // The image's colour at `p`, or none (alpha 0) where it does not draw.
  glm::vec4 ImageAt(const Drawn& d, glm::vec2 p) {
    Box shown = d.rect;
    shown.high.x = d.rect.low.x + (d.rect.high.x - d.rect.low.x) * d.fill;
    if (!shown.Contains(p) || !d.clip.Contains(p)) return glm::vec4(0.0f);
    const glm::vec2 uv = (p - d.rect.low) / (d.rect.high - d.rect.low);
    return glm::vec4(d.color) * pictures_.At(d.sprite, uv);
  }

  // Moved since the last look: a label may pass beneath a picture, and is judged once it rests.
  bool Walking(const Drawn& d) const {
    auto it = last_.find(d.path);
    const Box now = d.is_text ? d.ink : d.rect;
    return it == last_.end() ||
           glm::any(glm::greaterThan(glm::abs(it->second.low - now.low), glm::vec2(0.5f))) ||
           glm::any(glm::greaterThan(glm::abs(it->second.high - now.high), glm::vec2(0.5f)));
  }

  static bool IsAncestor(const SceneObject* a, const SceneObject* of) {
    for (const SceneObject* p = of->Parent(); p; p = p->Parent())
      if (p == a) return true;
    return false;
  }

  void Report(const Drawn& t, const std::string& rule, double time, const std::string& what) {
    if (!reported_.insert(t.path + "|" + rule).second) return;
    std::ostringstream line;
    line.precision(3);
    line << screen_.x << "x" << screen_.y << " at " << time << " s: " << t.path << " \""
         << dynamic_cast<const platform::Text*>(t.object->GetComponent<platform::Text>())->Value()
         << "\" " << what;
    problems_.push_back(line.str());
  }

  void CheckText(size_t index, double time) {
    const Drawn& t = drawn_[index];
    const float slack = 1.5f * std::min(screen_.y / 1280.0f, screen_.x / 720.0f);  // 1.5 units
    if (t.color.a < 0.2f) return;  // fading in or out
    // A row scrolling past a mask is hidden by it; a label cut at its sides is not.
    if (!t.ink.Overlaps(t.clip, 0.0f)) return;
    if (t.ink.low.x < t.clip.low.x - slack || t.ink.high.x > t.clip.high.x + slack)
      Report(t, "mask", time, "is cut at its sides by a mask");
    const Box screen{{0.0f, 0.0f}, screen_};
    const bool masked = !screen.Inside(t.clip, 0.0f);
    Box shown = t.ink;
    shown.low = glm::max(shown.low, t.clip.low);
    shown.high = glm::min(shown.high, t.clip.high);
    if (Walking(t)) return;
    if (t.ink.low.x < t.rect.low.x - slack || t.ink.high.x > t.rect.high.x + slack)
      Report(t, "own", time, "is wider than its label");
    // A label laid inside an image's box stays inside it.
    for (const SceneObject* p = t.object->Parent(); p; p = p->Parent()) {
      auto it = std::find_if(drawn_.begin(), drawn_.end(),
                             [&](const Drawn& d) { return d.object == p && !d.is_text; });
      if (it == drawn_.end()) continue;
      if (t.rect.Inside(it->rect, slack) && !t.ink.Inside(it->rect, slack))
        Report(t, "box", time, "leaves the box of " + it->path);
      break;
    }
    for (size_t o = 0; o < drawn_.size(); ++o) {
      const Drawn& d = drawn_[o];
      if (o == index || d.color.a < 0.2f || IsAncestor(d.object, t.object)) continue;
      // Rows of one scroll view pass beneath each other.
      if (masked && d.clip.low == t.clip.low && d.clip.high == t.clip.high) continue;
      if (d.is_text) {
        Box other = d.ink;
        other.low = glm::max(other.low, d.clip.low);
        other.high = glm::min(other.high, d.clip.high);
        if (o > index && !other.Empty() && shown.Overlaps(other, slack))
          Report(t, "text", time, "overlaps " + d.path);
        continue;
      }
      // A picture drawn over the text hides it; a dim or fade over the whole canvas does not,
      // nor do the coins of a burst flying into the counter they fill.
      if (o < index || canvas_.Inside(d.rect, 1.0f) ||
          d.path.find("/CoinCollect/") != std::string::npos)
        continue;
      const glm::vec2 c = (shown.low + shown.high) * 0.5f;
      if (shown.Overlaps(d.rect, slack) && d.clip.Overlaps(shown, slack) &&
          std::max(ImageAt(d, c).a, ImageAt(d, glm::vec2(c.x, shown.low.y + slack)).a) > 0.3f)
        Report(t, "covered", time, "is covered by " + d.path);
    }
    // Contrast at points across the glyphs, over a black and over a white scene.
    for (float scene : {0.0f, 1.0f}) {
      float worst = 1e9f;
      for (float fx : {0.2f, 0.5f, 0.8f})
        for (float fy : {0.3f, 0.5f, 0.7f}) {
          const glm::vec2 p = glm::mix(shown.low, shown.high, glm::vec2(fx, fy));
          glm::vec3 under(scene);
          for (size_t o = 0; o < index; ++o) {
            if (drawn_[o].is_text) continue;
            const glm::vec4 c = ImageAt(drawn_[o], p);
            under = glm::mix(under, glm::vec3(c), c.a);
          }
          const glm::vec3 ink = glm::mix(under, glm::vec3(t.color), t.color.a);
          worst = std::min(worst, Contrast(ink, under));
        }
      if (worst < 4.5f) {
        std::ostringstream what;
        what.precision(2);
        what << "has a contrast of " << worst << ":1 over a " << (scene > 0 ? "light" : "dark")
             << " scene";
        Report(t, scene > 0 ? "light" : "dark", time, what.str());
      }
    }
  }

  FontAtlas& font_;
  glm::vec2 screen_;
  Pictures pictures_;
  std::vector<Drawn> drawn_;
  std::map<std::string, Box> last_;  // where each node drew at the last look
  Box canvas_;
  std::vector<GlyphQuad> quads_;
  std::set<std::string> reported_;
  std::vector<std::string> problems_;
};

// A whole match played by the built-in player at each size, from the boot screen back to the
// start screen, looked at every tenth of a second.
TEST(ScreenLayout, EveryLabelOfAMatchIsReadableAtEverySize) {
  std::string error;
  auto font = FontAtlas::Load(runway::app::NativeFontFiles(), error);
  ASSERT_TRUE(font) << error;
  platform::log::Capture log;
  const glm::vec2 sizes[] = {{360, 640}, {450, 800}, {1440, 2560}, {1280, 720}, {800, 1280}};
  std::vector<std::string> problems;
  for (glm::vec2 size : sizes) {
    testing::TestDir data;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data.Path();
    options.seed = 5;
    options.screen = size;
    options.config["mediation.sdk_key"] = std::string(86, 'k');
    auto runtime = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime);
    platform::ServicesConfig config;
    ASSERT_TRUE(platform::ServicesConfig::Parse("{}", config, error)) << error;
    platform::OutsideServices services(config, 5);
    StartGame(*runtime);
    AutoplayPolicy policy;
    ASSERT_TRUE(AutoplayPolicy::Parse("pick=right,kick=4,result=back", policy, error)) << error;
    Autoplayer player(*runtime, policy, 5);
    LayoutCheck check(*font, size);
    double next = 0.0, back_at = -1.0;
    bool paused = false;
    int frames = 0;
    while (frames++ < 60 * 120 && (back_at < 0.0 || runtime->GetEngine().Time() < back_at + 1.5)) {
      runtime->Step();
      services.Advance();
      player.AfterFrame();
      if (back_at < 0.0 && player.MatchesDone() == 1) back_at = runtime->GetEngine().Time();
      if (runtime->GetEngine().Time() >= next) {
        check.Check(runtime->GetScene(), runtime->GetEngine().Time());
        next += 0.1;
      }
      // The pause screen over the first offer, looked at twice: a label is judged once it rests.
      auto& panels = UiManager::Instance().Panels;
      MatchPanel* panel =
          panels.count("GamUI") ? dynamic_cast<MatchPanel*>(panels["GamUI"]) : nullptr;
      if (!paused && panel && panel->ItemButtonsOpen) {
        paused = true;
        runtime->Input().QueueTap(platform::UiInput::ScreenCentre(panel->PauseButton->Object()));
        runtime->Step();
        ASSERT_TRUE(panel->Paused()) << size.x << "x" << size.y;
        for (int look = 0; look < 2; ++look) {
          runtime->Step();
          check.Check(runtime->GetScene(), runtime->GetEngine().Time());
        }
        runtime->Input().QueueTap(platform::UiInput::ScreenCentre(panel->ResumeButton->Object()));
        runtime->Step();
        ASSERT_FALSE(panel->Paused()) << size.x << "x" << size.y;
      }
    }
    EXPECT_EQ(player.MatchesDone(), 1) << size.x << "x" << size.y;
    problems.insert(problems.end(), check.Problems().begin(), check.Problems().end());
  }
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << all;
}

}  // namespace
}  // namespace runway::app

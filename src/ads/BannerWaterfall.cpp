#include "ads/BannerWaterfall.h"

namespace {
// Banners skip unknown sources silently.
constexpr WaterfallLines kLines = {
    nullptr, nullptr, "正在加载Banner广告", nullptr, nullptr, nullptr, "当前全部广告均无填充",
};
}  // namespace

// Not asked again after a round of no: a shown network banner stays for the run, and a banner
// waterfall of placeholders never fills.
BannerWaterfall::BannerWaterfall() : AdWaterfall(kLines, false) {}

void BannerWaterfall::SetUpSource(BannerAdSource& source, const AdSourceEntry& entry) {
  source.Init(Name, entry.ad_id, entry.ad_order, FillEvent, RestartRequestEvent);
}

void BannerWaterfall::OnFill(bool filled) {
  platform::log::Info(std::string("是否找到Banner") + (filled ? "True" : "False"));
  if (Shown) return;
  if (filled) Shown = true;
  AdWaterfall::OnFill(filled);
}

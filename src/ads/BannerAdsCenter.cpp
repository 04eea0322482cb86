/*
 * Connects banner sources to the shared waterfall and latches the first fill: once IsLoaded is
 * set, FillFunc logs a report and returns before the base can act on it.
 */
#include "ads/BannerAdsCenter.h"

namespace {
// Banners skip unknown sources silently.
constexpr WaterfallLines kLines = {
    nullptr, nullptr, "正在加载Banner广告", nullptr, nullptr, nullptr, "当前全部广告均无填充",
};
}  // namespace

BannerAdsCenter::BannerAdsCenter() : AdWaterfall(kLines) {}

void BannerAdsCenter::InitSource(BannerAdsObjcte& source, const AdsIDJson& entry) {
  source.Init(Name, entry.ad_id, entry.ad_order, FillEvent, RestartRequestEvent);
}

void BannerAdsCenter::FillFunc(bool isFill) {
  platform::log::Info(std::string("是否找到Banner") + (isFill ? "True" : "False"));
  if (IsLoaded) return;
  // Set before the base call, so a report arriving during it is already dropped.
  if (isFill) IsLoaded = true;
  AdWaterfall::FillFunc(isFill);
}

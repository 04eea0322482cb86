/*
 * Gives the shared waterfall its interstitial log lines, turns its retries on, and passes each
 * source its row and handlers.
 */
#include "ads/InterstitialWaterfall.h"

namespace {
constexpr WaterfallLines kLines = {
    "未知插屏广告平台：",   nullptr, "正在加载插屏广告", nullptr, "广告有", "广告没有",
    "当前全部广告均无填充",
};
}  // namespace

InterstitialWaterfall::InterstitialWaterfall() : AdWaterfall(kLines, true) {}

void InterstitialWaterfall::SetUpSource(InterstitialAdSource& source, const AdSourceEntry& entry) {
  source.Init(entry.ad_id, entry.ad_order, FillEvent, RestartRequestEvent);
}

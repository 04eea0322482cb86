/*
 * Adds a payout to the shared waterfall: a source raises PlayOverEvent, and PlayOverFunc answers
 * with the set-up's reward reaction.
 */
#include "ads/RewardAdsCenter.h"

namespace {
constexpr WaterfallLines kLines = {
    "未知激励广告平台：",
    "有加载好的激励广告",
    "正在加载激励广告",
    "加载激励",
    nullptr,
    nullptr,
    "当前激励全部广告均无填充",
};
}  // namespace

RewardAdsCenter::RewardAdsCenter() : AdWaterfall(kLines) {}

void RewardAdsCenter::InitEvent() {
  // Added before the base set-up, so the payout is already listed if sources receive PlayOverEvent
  // there.
  PlayOverEvent.Add([this] { PlayOverFunc(); });
  AdWaterfall::InitEvent();
}

void RewardAdsCenter::InitSource(RewardAdsObjcte& source, const AdsIDJson& entry) {
  source.Init(entry.ad_id, entry.ad_order, PlayOverEvent, FillEvent, RestartRequestEvent);
}

void RewardAdsCenter::PlayOverFunc() {
  platform::log::Info("领取广告奖励：" + Name);
  React(Setup.payReward);
}

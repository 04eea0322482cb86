/*
 * Adds paying out to the shared waterfall: a source raises its reward event, and OnRewardEarned
 * logs it and runs the set-up's reaction.
 */
#include "ads/RewardedWaterfall.h"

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

RewardedWaterfall::RewardedWaterfall() : AdWaterfall(kLines, true) {}

void RewardedWaterfall::AttachHandlers() {
  // Must be attached before the sources are made, as each copies the list.
  RewardEarnedEvent.Add([this] { OnRewardEarned(); });
  AdWaterfall::AttachHandlers();
}

void RewardedWaterfall::SetUpSource(RewardedAdSource& source, const AdSourceEntry& entry) {
  source.Init(entry.ad_id, entry.ad_order, RewardEarnedEvent, FillEvent, RestartRequestEvent);
}

void RewardedWaterfall::OnRewardEarned() {
  platform::log::Info("领取广告奖励：" + Name);
  React(Setup.payReward);
}

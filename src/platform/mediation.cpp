/*
 * Keeps one process-wide pointer to the installed ad service and falls back to a do-nothing object
 * while that pointer is null. The pointer is read on each Mediation() call, so a reference kept
 * across SetMediation still names the earlier service.
 */
#include "platform/mediation.h"

namespace platform {

namespace {
class NullMediation final : public MediationService {
 public:
  void SetSdkKey(const std::string&) override {}
  void InitializeSdk() override {}
  void ShowMediationDebugger() override {}
  // The handler is dropped, not carried over to a service installed later.
  void AddSdkInitializedHandler(std::function<void()>) override {}
  void LoadRewardedAd(const std::string&) override {}
  bool IsRewardedAdReady(const std::string&) override { return false; }
  void ShowRewardedAd(const std::string&) override {}
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) override { return false; }
  void ShowInterstitial(const std::string&) override {}
  void CreateBanner(const std::string&, BannerPosition) override {}
  void SetBannerExtraParameter(const std::string&, const std::string&,
                               const std::string&) override {}
  void SetBannerBackgroundColor(const std::string&, float, float, float, float) override {}
  void ShowBanner(const std::string&) override {}
};

NullMediation g_null;
MediationService* g_service = nullptr;
}  // namespace

MediationService& Mediation() {
  return g_service ? *g_service : g_null;
}
void SetMediation(MediationService* service) {
  // Nothing is deleted here, so an owner must uninstall its service before destroying it.
  g_service = service;
}

}  // namespace platform

#include "platform/outside_services/mediation.h"

#include "platform/runtime.h"

namespace platform {

namespace {
class NullMediation final : public MediationService {
 public:
  void SetSdkKey(const std::string&) override {}
  void InitializeSdk() override {}
  void ShowMediationDebugger() override {}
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
}  // namespace

std::unique_ptr<MediationService> MakeNullMediation() {
  return std::make_unique<NullMediation>();
}

MediationService& Mediation() {
  if (Runtime::Exists()) return Runtime::Get().Mediation();
  // Objects torn down after their run detach here; outside a run nothing is ever raised.
  static NullMediation outside_a_run;
  return outside_a_run;
}
void SetMediation(MediationService* service) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (service || Runtime::Exists()) Runtime::Get().SetMediation(service);
}

}  // namespace platform

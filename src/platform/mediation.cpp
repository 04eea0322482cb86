#include "platform/mediation.h"

namespace platform {

namespace {
class NullMediation final : public MediationService {
 public:
  void SetSdkKey(const std::string&) override {}
  void InitializeSdk() override {}
  void ShowMediationDebugger() override {}
  void AddSdkInitializedHandler(std::function<void()>) override {}
};

NullMediation g_null;
MediationService* g_service = nullptr;
}  // namespace

MediationService& Mediation() { return g_service ? *g_service : g_null; }
void SetMediation(MediationService* service) { g_service = service; }

}  // namespace platform

#pragma once
// The ad-mediation service as the game sees it. The installed service is reached through
// Mediation(); until one is installed a null service answers (it never initialises and never has
// an ad), so callers never meet a null pointer.

#include <functional>
#include <string>

namespace platform {

class MediationService {
 public:
  virtual ~MediationService() = default;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void InitializeSdk() = 0;
  virtual void ShowMediationDebugger() = 0;
  // Called on the main thread once the service is initialised.
  virtual void AddSdkInitializedHandler(std::function<void()> handler) = 0;
};

MediationService& Mediation();
// Installs a service (null: back to the null service). The caller keeps ownership.
void SetMediation(MediationService* service);

}  // namespace platform

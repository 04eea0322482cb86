#pragma once
// The ad-mediation service as the game sees it. The service installed in the live runtime is
// reached through Mediation(); until one is installed the runtime's null service answers (it never
// initialises and never has an ad), so callers never meet a null pointer. Everything here is used
// on the main thread.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A list of notification handlers. A handler is attached either with a plain callable (detach by
// the returned handle) or as an (object, method) pair (detach by that same pair, so an adapter
// removes exactly its own handler). Raising calls the handlers attached when the raise began, in
// attach order: a handler may attach or detach during a raise without disturbing it.
template <class... Args>
class Notification {
 public:
  using Handler = std::function<void(Args...)>;
  using Handle = uint64_t;

  Handle Attach(Handler handler) { return Add(std::move(handler), nullptr, {}); }

  template <class T>
  Handle Attach(T* object, void (T::*method)(Args...)) {
    return Add([object, method](Args... args) { (object->*method)(args...); }, object,
               KeyOf(method));
  }

  // Removes the handler with this handle; false when there is none.
  bool Detach(Handle handle) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handle == handle; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  // Removes the last attachment of this object and method; false when there is none.
  template <class T>
  bool Detach(T* object, void (T::*method)(Args...)) {
    const MethodKey key = KeyOf(method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->object == object && it->method == key) {
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }

  template <class T>
  bool IsAttached(T* object, void (T::*method)(Args...)) const {
    const MethodKey key = KeyOf(method);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.object == object && e.method == key; });
  }

  void Raise(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) entry.handler(args...);
  }

  size_t Count() const { return entries_.size(); }

 private:
  // A member pointer's bytes identify the method; member pointers of classes without virtual
  // bases all have this size.
  using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    Handle handle;
    Handler handler;
    const void* object;
    MethodKey method;
  };

  template <class M>
  static MethodKey KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(MethodKey), "unsupported member pointer");
    MethodKey key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }

  Handle Add(Handler handler, const void* object, MethodKey method) {
    const Handle handle = ++next_;
    entries_.push_back({handle, std::move(handler), object, method});
    return handle;
  }

  std::vector<Entry> entries_;
  Handle next_ = 0;
};

struct AdErrorInfo {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
};

// Every notification names the ad unit it is about.
struct FullScreenAdNotifications {
  Notification<const std::string&> Loaded;
  Notification<const std::string&, const AdErrorInfo&> LoadFailed;
  Notification<const std::string&, const AdErrorInfo&> DisplayFailed;
  Notification<const std::string&> Hidden;
};

struct RewardedAdNotifications : FullScreenAdNotifications {
  Notification<const std::string&, const AdReward&> ReceivedReward;
};

enum class BannerPosition { TopCenter, BottomCenter };

class MediationService {
 public:
  virtual ~MediationService() = default;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void InitializeSdk() = 0;
  virtual void ShowMediationDebugger() = 0;
  // Called on the main thread once the service is initialised.
  virtual void AddSdkInitializedHandler(std::function<void()> handler) = 0;

  virtual void LoadRewardedAd(const std::string& ad_unit) = 0;
  virtual bool IsRewardedAdReady(const std::string& ad_unit) = 0;
  virtual void ShowRewardedAd(const std::string& ad_unit) = 0;

  virtual void LoadInterstitial(const std::string& ad_unit) = 0;
  virtual bool IsInterstitialReady(const std::string& ad_unit) = 0;
  virtual void ShowInterstitial(const std::string& ad_unit) = 0;

  virtual void CreateBanner(const std::string& ad_unit, BannerPosition position) = 0;
  virtual void SetBannerExtraParameter(const std::string& ad_unit, const std::string& key,
                                       const std::string& value) = 0;
  virtual void SetBannerBackgroundColor(const std::string& ad_unit, float r, float g, float b,
                                        float a) = 0;
  virtual void ShowBanner(const std::string& ad_unit) = 0;

  // The notifications, raised on the main thread.
  RewardedAdNotifications& RewardedEvents() { return rewarded_; }
  FullScreenAdNotifications& InterstitialEvents() { return interstitial_; }

 private:
  RewardedAdNotifications rewarded_;
  FullScreenAdNotifications interstitial_;
};

// The live runtime's service; outside a run (objects torn down after it), a null one.
MediationService& Mediation();
// Installs a service in the live runtime (null: back to its null service). The caller keeps
// ownership.
void SetMediation(MediationService* service);
// A service that never initialises and never has an ad; each runtime keeps one.
std::unique_ptr<MediationService> MakeNullMediation();

}  // namespace platform

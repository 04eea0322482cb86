#pragma once
// The ad source kinds by the name a placement row gives them: each network registers its kinds
// once (see AdNetworks.cpp), and the waterfalls make a placement's sources through it.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "ads/AdSources.h"

class AdSourceRegistry {
 public:
  // `Kind` derives from one of the three source bases and is made either from the set-up or
  // without arguments. A name registered again for the same ad type takes the new kind.
  template <class Kind>
  void Register(const std::string& name) {
    using Family = typename Kind::Family;
    static_assert(std::is_base_of_v<Family, Kind>);
    Kinds<Family>()[name] = [](const AdSetup& setup) -> std::unique_ptr<Family> {
      if constexpr (std::is_constructible_v<Kind, const AdSetup&>)
        return std::make_unique<Kind>(setup);
      else
        return std::make_unique<Kind>();
    };
  }

  // Whether a network registered the name, exactly as written, for the ad type `Family`.
  template <class Family>
  bool Knows(const std::string& name) const {
    return std::get<Table<Family>>(kinds_).count(name) != 0;
  }

  // A new source of the ad type `Family` for the name, exactly as written; none when no network
  // registered the name for that type.
  template <class Family>
  std::unique_ptr<Family> Create(const std::string& name, const AdSetup& setup) const {
    const auto& kinds = std::get<Table<Family>>(kinds_);
    auto it = kinds.find(name);
    return it == kinds.end() ? nullptr : it->second(setup);
  }

 private:
  template <class Family>
  using Table = std::map<std::string, std::unique_ptr<Family> (*)(const AdSetup&)>;
  template <class Family>
  Table<Family>& Kinds() {
    return std::get<Table<Family>>(kinds_);
  }
  std::tuple<Table<RewardedAdSource>, Table<InterstitialAdSource>, Table<BannerAdSource>> kinds_;
};

// Registers the source kinds of every network this build has.
void RegisterAdNetworks(AdSourceRegistry& registry);

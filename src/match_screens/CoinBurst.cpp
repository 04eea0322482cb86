/*
 * Plays bursts of pooled coins on a panel. Open claims a free burst record and starts BurstOut,
 * which spreads the coins and, after a pause, hands the same record to FlyToEnd. That routine
 * pulls the coins toward the end point, returns them to the idle list and frees the record. Init
 * has to come first, since new coins are made from the template it loads.
 */
#include "match_screens/CoinBurst.h"

#include "core/GameContext.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"

void CoinBurst::Init() {
  CoinTemplate = GameContext::Current().GetResources().LoadTemplate("Prefabs/UI/Coin");
  // Checked here because MakeCoin dereferences the template without a test.
  if (!CoinTemplate)
    throw platform::ContentError("Prefabs/UI/Coin",
                                 "the coin template of the coin burst is missing");
  IdleCoins.clear();
  Panel::Init();
  CloudRadius = 10.0f;
  BurstSeconds = 0.3f;
  HoldSeconds = 0.3f;
  CollectSeconds = 5.0f;
  CoinCountTo = 8;
  CoinCountFrom = 12;
}

void CoinBurst::Open(glm::vec3 start, glm::vec3 end) {
  Object().SetActive(true);
  Panel::Open();
  Burst* burst = nullptr;
  for (Burst& candidate : bursts_)
    if (!candidate.in_use) {
      burst = &candidate;
      break;
    }
  if (!burst) burst = &bursts_.emplace_back();
  burst->in_use = true;
  burst->coins.clear();
  // Counted up once per burst and down once in FlyToEnd; the panel hides when the two balance.
  ++running_;
  GetEngine().GetRoutines().Start(this, BurstOut(start, end, burst));
}

platform::Routine CoinBurst::BurstOut(glm::vec3 start, glm::vec3 end, Burst* burst) {
  std::vector<platform::SceneObject*>& coins = burst->coins;
  std::vector<glm::vec3>& targets = burst->targets;
  targets.clear();
  // A fresh draw before every coin: the count lands between the two bounds.
  for (int i = 0; i < platform::CosmeticRandom().Range(CoinCountFrom, CoinCountTo); ++i) {
    platform::SceneObject* coin = TakeCoin();
    coin->SetPosition(start);
    coins.push_back(coin);
    const glm::vec2 point = platform::CosmeticRandom().InsideUnitCircle();
    targets.push_back(start + glm::vec3(point.x * CloudRadius, point.y * CloudRadius, 0.0f));
  }
  float timer = 0.0f;
  for (;;) {
    // Tested before the time is advanced, so a step with a fraction of at least 1 is made before
    // the loop ends.
    if (timer >= BurstSeconds) break;
    timer += GetEngine().DeltaTime();
    for (size_t i = 0; i < coins.size(); ++i)
      coins[i]->SetPosition(platform::math::Lerp(start, targets[i], timer / BurstSeconds));
    co_await platform::NextFrame{};
  }
  co_await platform::WaitSeconds{HoldSeconds};
  co_await GetEngine().GetRoutines().Start(this, FlyToEnd(end, burst));
}

platform::Routine CoinBurst::FlyToEnd(glm::vec3 end, Burst* burst) {
  std::vector<platform::SceneObject*>& coins = burst->coins;
  float timer = 0.0f;
  for (;;) {
    if (timer >= BurstSeconds) {
      // The coins go back before the record is marked free. Their pointers stay in the burst's
      // list until Open clears it for the next use.
      ReturnCoins(coins);
      burst->in_use = false;
      // Bursts run side by side: only the last one to end hides the panel.
      if (--running_ == 0) Close();
      co_return;
    }
    timer += GetEngine().DeltaTime();
    for (size_t k = 0; k < coins.size(); ++k) {
      // The pull grows with time and with spawn order, and applies to the coin's current position,
      // so it compounds. With the values from Init, at 0.3 s the first coin moves 0.072 of its
      // remaining way and the eighth 0.576. BurstSeconds ends the flight; CollectSeconds sets just
      // the strength.
      const float pull = (timer / CollectSeconds) * static_cast<float>(k + 1) * 1.2f;
      coins[k]->SetPosition(platform::math::Lerp(coins[k]->Position(), end, pull));
    }
    co_await platform::NextFrame{};
  }
}

// Reuses the coin that has been idle longest, or makes one if none is idle. The position is left
// from its last use, so the caller must set it.
platform::SceneObject* CoinBurst::TakeCoin() {
  if (IdleCoins.empty()) return MakeCoin();
  platform::SceneObject* coin = IdleCoins.front();
  IdleCoins.erase(IdleCoins.begin());
  coin->SetActive(true);
  return coin;
}

platform::SceneObject* CoinBurst::MakeCoin() {
  GameContext& game = GameContext::Current();
  platform::SceneObject& coin =
      game.GetResources().Instantiate(*CoinTemplate, game.GetScene(), &Object());
  coin.SetPosition(glm::vec3(0.0f));
  coin.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  return &coin;
}

void CoinBurst::ReturnCoins(std::vector<platform::SceneObject*>& coins) {
  for (platform::SceneObject* coin : coins) {
    IdleCoins.push_back(coin);
    coin->SetActive(false);
  }
}

void CoinBurst::Close() {
  Panel::Close();
  Object().SetActive(false);
}

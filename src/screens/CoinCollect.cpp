/*
 * Plays a coin burst: coins scatter from a start point, pause, then fly to an end point. Open
 * claims a Burst slot and starts OnBoom, which spreads the coins and then waits on FlyToPos.
 * FlyToPos returns the coins to the KeyValues pool and frees the slot. Several bursts can overlap,
 * and running_ counts them so that the panel closes after the last.
 */
#include "screens/CoinCollect.h"

#include "core/GameContext.h"
#include "platform/math.h"
#include "platform/random.h"

void CoinCollect::Init() {
  PrefabCoin = GameContext::Current().GetResources().LoadTemplate("Prefabs/UI/Coin");
  if (!PrefabCoin)
    throw platform::ContentError("Prefabs/UI/Coin",
                                 "the coin template of the coin burst is missing");
  KeyValues.clear();
  Panel::Init();
  range = 10.0f;
  timeToBoom = 0.3f;
  timeToStop = 0.3f;
  timeToCollect = 5.0f;
  maxIcon = 8;
  minIcon = 12;
}

void CoinCollect::Open(glm::vec3 start, glm::vec3 end) {
  Object().SetActive(true);
  Panel::Open();
  Burst* burst = nullptr;
  for (Burst& candidate : bursts_)
    if (!candidate.in_use) {
      burst = &candidate;
      break;
    }
  // The routines hold this pointer across frames, so bursts_ must not move its elements when it
  // grows.
  if (!burst) burst = &bursts_.emplace_back();
  burst->in_use = true;
  // A reused slot still lists its previous coins, which are back in the pool and may belong to
  // another burst.
  burst->games.clear();
  ++running_;
  GetEngine().GetRoutines().Start(this, OnBoom(start, end, burst));
}

platform::Routine CoinCollect::OnBoom(glm::vec3 start, glm::vec3 end, Burst* burst) {
  std::vector<platform::SceneObject*>& games = burst->games;
  std::vector<glm::vec3>& targets = burst->targets;
  targets.clear();
  // A fresh draw before every coin: the count lands between the two bounds.
  for (int i = 0; i < platform::CosmeticRandom().Range(minIcon, maxIcon); ++i) {
    platform::SceneObject* coin = GetObj();
    coin->SetPosition(start);
    games.push_back(coin);
    const glm::vec2 point = platform::CosmeticRandom().InsideUnitCircle();
    // Spreads the coin over a disc of radius `range`: a draw of (0.5, -0.2) with range 10 lands at
    // start + (5, -2, 0).
    targets.push_back(start + glm::vec3(point.x * range, point.y * range, 0.0f));
  }
  float timer = 0.0f;
  for (;;) {
    // Checked before the step, so the last step reaches the full spread: a timer of 0.29 grows to
    // 0.306, a ratio of 1.02.
    if (timer >= timeToBoom) break;
    timer += GetEngine().DeltaTime();
    for (size_t i = 0; i < games.size(); ++i)
      games[i]->SetPosition(platform::math::Lerp(start, targets[i], timer / timeToBoom));
    co_await platform::NextFrame{};
  }
  co_await platform::WaitSeconds{timeToStop};
  // From here FlyToPos is responsible for the coins and the slot; this routine does not touch them
  // again.
  co_await GetEngine().GetRoutines().Start(this, FlyToPos(end, burst));
}

platform::Routine CoinCollect::FlyToPos(glm::vec3 end, Burst* burst) {
  std::vector<platform::SceneObject*>& games = burst->games;
  float timer = 0.0f;
  for (;;) {
    if (timer >= timeToBoom) {
      RecycleObj(games);
      // Freed after the coins are recycled, since the next Open may take the slot and clear its
      // list.
      burst->in_use = false;
      // Bursts run side by side: only the last one to end hides the panel.
      if (--running_ == 0) Close();
      co_return;
    }
    timer += GetEngine().DeltaTime();
    for (size_t k = 0; k < games.size(); ++k) {
      // Later coins are pulled harder: at timer 0.1 the first gets 0.1 / 5 * 1 * 1.2 = 0.024 and
      // the eighth 0.192. Each pull starts from the coin's current position, so the steps build on
      // one another.
      const float pull = (timer / timeToCollect) * static_cast<float>(k + 1) * 1.2f;
      games[k]->SetPosition(platform::math::Lerp(games[k]->Position(), end, pull));
    }
    co_await platform::NextFrame{};
  }
}

// A pooled coin keeps the position its last flight left it at, so the caller must place it.
platform::SceneObject* CoinCollect::GetObj() {
  if (KeyValues.empty()) return CreateCurrencyObj();
  platform::SceneObject* coin = KeyValues.front();
  KeyValues.erase(KeyValues.begin());
  coin->SetActive(true);
  return coin;
}

platform::SceneObject* CoinCollect::CreateCurrencyObj() {
  GameContext& game = GameContext::Current();
  // Created under this panel's object, so hiding the panel hides the coins too.
  platform::SceneObject& coin =
      game.GetResources().Instantiate(*PrefabCoin, game.GetScene(), &Object());
  coin.SetPosition(glm::vec3(0.0f));
  coin.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  return &coin;
}

// Leaves `games` itself unchanged; Open clears it when the slot is used again.
void CoinCollect::RecycleObj(std::vector<platform::SceneObject*>& games) {
  for (platform::SceneObject* coin : games) {
    KeyValues.push_back(coin);
    coin->SetActive(false);
  }
}

void CoinCollect::Close() {
  Panel::Close();
  Object().SetActive(false);
}

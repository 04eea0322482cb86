#pragma once
// The remote ad-probability table: one row per placement with its chance of playing. The table
// in force is published whole: a reader takes one shared reference and keeps a consistent table
// however often it is replaced meanwhile (remote configuration replaces it from a worker thread).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources.h"

struct RemoteConfigData {
  std::string Category;
  float gailv_android = 0.0f;
  float gailv_ios = 0.0f;
};

struct RemoteConfigJson {
  std::vector<RemoteConfigData> remoteConfigDatas;

  // Reads {"remoteConfigDatas": [{"Category", "gailv_android", "gailv_ios"}, ...]}; a row
  // without "gailv_ios" reads it as 0.
  static RemoteConfigJson Read(const platform::JsonReader& reader, const nlohmann::json& json);
  // Reads the remote value text (a JSON array of rows) into *out; returns what is wrong with it,
  // or nothing. `resources` serves the reader only.
  static std::optional<std::string> ReadValue(const std::string& value,
                                              platform::Resources& resources,
                                              RemoteConfigJson* out);
};

struct AdvertisementData {
 public:
  AdvertisementData();
  AdvertisementData(AdvertisementData&& other) noexcept;
  AdvertisementData& operator=(AdvertisementData&&) = delete;

  // Any thread: the table in force (never null).
  std::shared_ptr<const RemoteConfigJson> Current() const;
  // Any thread: replaces the table as a whole (null: an empty table).
  void Publish(std::shared_ptr<const RemoteConfigJson> table);

  // The data asset holds the stored table in the format of RemoteConfigJson.
  static AdvertisementData Read(const platform::JsonReader& reader, const nlohmann::json& json);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const RemoteConfigJson> CurrendRemoteComfigJson;
};

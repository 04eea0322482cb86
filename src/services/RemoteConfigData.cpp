/*
 * Reads remote configuration rows and shares the current table between threads. An asset and a
 * remote text value go through the same row reader; AdvertisementData then holds the result as an
 * immutable table that is replaced whole, never edited in place.
 */
#include "services/RemoteConfigData.h"

#include <exception>

#include "platform/json_input.h"

RemoteConfigJson RemoteConfigJson::Read(const platform::JsonReader& reader,
                                        const nlohmann::json& json) {
  RemoteConfigJson table;
  reader.Each(json, "remoteConfigDatas", [&](const nlohmann::json& row, size_t) {
    RemoteConfigData data;
    data.Category = reader.String(row, "Category");
    data.gailv_android = reader.Float(row, "gailv_android");
    // This build plays by the Android column; a table written for it alone is complete.
    data.gailv_ios = reader.Float(row, "gailv_ios", 0.0f);
    table.remoteConfigDatas.push_back(std::move(data));
  });
  return table;
}

std::optional<std::string> RemoteConfigJson::ReadValue(const std::string& value,
                                                       platform::Resources& resources,
                                                       RemoteConfigJson* out) {
  nlohmann::json json;
  // The value is the bare array, so it is wrapped in the object that Read expects: [] becomes an
  // object with an empty row list.
  const std::string text = "{\"remoteConfigDatas\":" + value + "}";
  if (std::optional<std::string> problem = platform::ParseJson(text, &json)) return problem;
  try {
    // The output is assigned only after the whole table has been read, so a bad row returns its
    // message and leaves the caller's table as it was.
    const platform::JsonReader reader(resources, "remote value \"advertisement\"");
    *out = Read(reader, json);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

AdvertisementData::AdvertisementData()
    : CurrendRemoteComfigJson(std::make_shared<const RemoteConfigJson>()) {}

// A mutex cannot be moved, so only the table pointer is taken, under the other object's lock. The
// source keeps its table too.
AdvertisementData::AdvertisementData(AdvertisementData&& other) noexcept
    : CurrendRemoteComfigJson(other.Current()) {}

std::shared_ptr<const RemoteConfigJson> AdvertisementData::Current() const {
  std::lock_guard lock(mutex_);
  // The returned copy keeps this table alive for the caller even if Publish replaces it meanwhile.
  return CurrendRemoteComfigJson;
}

void AdvertisementData::Publish(std::shared_ptr<const RemoteConfigJson> table) {
  // An empty table stands in for null, so readers of Current() need no null test.
  if (!table) table = std::make_shared<const RemoteConfigJson>();
  std::lock_guard lock(mutex_);
  CurrendRemoteComfigJson.swap(table);
  // The old table is released after the lock, when `table` goes out of scope.
}

AdvertisementData AdvertisementData::Read(const platform::JsonReader& reader,
                                          const nlohmann::json& json) {
  AdvertisementData data;
  data.Publish(std::make_shared<const RemoteConfigJson>(RemoteConfigJson::Read(reader, json)));
  return data;
}

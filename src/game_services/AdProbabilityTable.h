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

// One row: the chance, from 0 to 1, that a play of the placement shows an ad ("Category",
// "gailv_android" and "gailv_ios" in the stored and remote text).
struct AdProbability {
  std::string Placement;
  float AndroidProbability = 0.0f;
  float IosProbability = 0.0f;
};

// One whole table as read.
struct AdProbabilityRows {
  std::vector<AdProbability> Rows;

  // Reads {"remoteConfigDatas": [{"Category", "gailv_android", "gailv_ios"}, ...]}; a row
  // without "gailv_ios" reads it as 0.
  static AdProbabilityRows Read(const platform::JsonReader& reader, const nlohmann::json& json);
  // Reads the remote value text (a JSON array of rows) into *out; returns what is wrong with it,
  // or nothing. `resources` serves the reader only.
  static std::optional<std::string> ReadValue(const std::string& value,
                                              platform::Resources& resources,
                                              AdProbabilityRows* out);
};

// The table in force.
struct AdProbabilityTable {
 public:
  AdProbabilityTable();
  AdProbabilityTable(AdProbabilityTable&& other) noexcept;
  AdProbabilityTable& operator=(AdProbabilityTable&&) = delete;

  // Any thread: the table in force (never null).
  std::shared_ptr<const AdProbabilityRows> Current() const;
  // Any thread: replaces the table as a whole (null: an empty table).
  void Publish(std::shared_ptr<const AdProbabilityRows> table);

  // The data asset holds the stored table in the format of AdProbabilityRows.
  static AdProbabilityTable Read(const platform::JsonReader& reader, const nlohmann::json& json);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const AdProbabilityRows> current_;
};

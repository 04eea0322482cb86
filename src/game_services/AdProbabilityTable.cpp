/*
 * Parses ad-probability rows from JSON and holds the table in force for readers on several
 * threads. Stored assets and remote text go through the same row reader; ReadValue reports
 * failures as text, while Read lets the reader's exceptions pass. A published table is const and
 * replaced by swapping a shared pointer, so the mutex guards the pointer and not the rows.
 */
#include "game_services/AdProbabilityTable.h"

#include <exception>

#include "platform/json_input.h"

AdProbabilityRows AdProbabilityRows::Read(const platform::JsonReader& reader,
                                          const nlohmann::json& json) {
  AdProbabilityRows table;
  reader.Each(json, "remoteConfigDatas", [&](const nlohmann::json& row, size_t) {
    AdProbability data;
    data.Placement = reader.String(row, "Category");
    data.AndroidProbability = reader.Float(row, "gailv_android");
    // This build plays by the Android column; a table written for it alone is complete.
    data.IosProbability = reader.Float(row, "gailv_ios", 0.0f);
    table.Rows.push_back(std::move(data));
  });
  return table;
}

std::optional<std::string> AdProbabilityRows::ReadValue(const std::string& value,
                                                        platform::Resources& resources,
                                                        AdProbabilityRows* out) {
  nlohmann::json json;
  // The remote value is a bare array, so it is wrapped to fit Read: [] becomes
  // {"remoteConfigDatas":[]}.
  const std::string text = "{\"remoteConfigDatas\":" + value + "}";
  if (std::optional<std::string> problem = platform::ParseJson(text, &json)) return problem;
  // *out is assigned after Read has returned a whole table, so a bad row leaves the caller's old
  // rows untouched.
  try {
    const platform::JsonReader reader(resources, "remote value \"advertisement\"");
    *out = Read(reader, json);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

AdProbabilityTable::AdProbabilityTable() : current_(std::make_shared<const AdProbabilityRows>()) {}

// A mutex cannot be moved, so the new object gets its own and shares the table; `other` keeps its
// reference, and its Current() stays non-null.
AdProbabilityTable::AdProbabilityTable(AdProbabilityTable&& other) noexcept
    : current_(other.Current()) {}

std::shared_ptr<const AdProbabilityRows> AdProbabilityTable::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void AdProbabilityTable::Publish(std::shared_ptr<const AdProbabilityRows> table) {
  // Replaced before locking, so the allocation does not hold up readers.
  if (!table) table = std::make_shared<const AdProbabilityRows>();
  std::lock_guard lock(mutex_);
  current_.swap(table);
  // The old table is released after the lock, when `table` goes out of scope.
}

AdProbabilityTable AdProbabilityTable::Read(const platform::JsonReader& reader,
                                            const nlohmann::json& json) {
  AdProbabilityTable data;
  data.Publish(std::make_shared<const AdProbabilityRows>(AdProbabilityRows::Read(reader, json)));
  return data;
}

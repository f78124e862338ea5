// CloudRecord: one record of a cloud database: its id (record name in a zone), type, typed fields, the
// server's system fields ("creationDate", the change tag) once it has been saved.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere::platform {

inline constexpr const char* kDefaultCloudZoneName = "_defaultZone";

struct CloudRecordID {
  std::string recordName;
  std::string zoneName{kDefaultCloudZoneName};
  friend bool operator==(const CloudRecordID&, const CloudRecordID&) = default;
  friend auto operator<=>(const CloudRecordID&, const CloudRecordID&) = default;
};

// A file-backed field: at save the file is copied to the service; a fetched asset names the service's copy.
struct CloudAsset {
  std::filesystem::path fileURL;
  friend bool operator==(const CloudAsset&, const CloudAsset&) = default;
};

using CloudDate = std::chrono::system_clock::time_point;
using CloudBytes = std::vector<std::uint8_t>;
using CloudValue = std::variant<std::string, std::int64_t, double, CloudDate, CloudBytes, CloudAsset>;

class CloudRecord {
 public:
  CloudRecord(std::string recordType, CloudRecordID recordID)
      : recordType_(std::move(recordType)), recordID_(std::move(recordID)) {}

  const std::string& recordType() const { return recordType_; }
  const CloudRecordID& recordID() const { return recordID_; }
  // The same record (fields and system fields) under another record name in its zone.
  CloudRecord renamed(std::string recordName) const {
    CloudRecord copy = *this;
    copy.recordID_.recordName = std::move(recordName);
    return copy;
  }

  const std::map<std::string, CloudValue>& fields() const { return fields_; }
  const CloudValue* field(const std::string& key) const;
  void set(const std::string& key, CloudValue value) { fields_[key] = std::move(value); }
  void remove(const std::string& key) { fields_.erase(key); }
  // Typed reads: the value when the field exists and has that type.
  std::optional<std::string> string(const std::string& key) const;
  std::optional<std::int64_t> int64(const std::string& key) const;
  std::optional<CloudDate> date(const std::string& key) const;
  std::optional<CloudAsset> asset(const std::string& key) const;

  // System fields, set by the service.
  const std::optional<CloudDate>& creationDate() const { return creationDate_; }
  // The server's version of the record; none for a record never saved.
  const std::optional<std::string>& changeTag() const { return changeTag_; }
  void setSystemFields(std::optional<CloudDate> created, std::optional<CloudDate> modified, std::optional<std::string> tag) {
    creationDate_ = created;
    modificationDate_ = modified;
    changeTag_ = std::move(tag);
  }

 private:
  std::string recordType_;
  CloudRecordID recordID_;
  std::map<std::string, CloudValue> fields_;
  std::optional<CloudDate> creationDate_;
  std::optional<CloudDate> modificationDate_;
  std::optional<std::string> changeTag_;
};

}  // namespace quillmere::platform

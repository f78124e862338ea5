/*
 * Looks up a record's fields by name and reads them as one exact type. The typed getters go
 * through typed() and field(), so a missing key and a value of another type look the same to the
 * caller: none.
 */
#include "platform/cloud/CloudRecord.h"

namespace quillmere::platform {

namespace {
template <class T>
std::optional<T> typed(const CloudRecord& record, const std::string& key) {
  const CloudValue* value = record.field(key);
  if (!value) return std::nullopt;
  // No conversion takes place: a field holding the double 3.0 is none for int64().
  if (const T* held = std::get_if<T>(value)) return *held;
  return std::nullopt;
}
}  // namespace

const CloudValue* CloudRecord::field(const std::string& key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : &it->second;
}

std::optional<std::string> CloudRecord::string(const std::string& key) const { return typed<std::string>(*this, key); }
std::optional<std::int64_t> CloudRecord::int64(const std::string& key) const { return typed<std::int64_t>(*this, key); }
std::optional<CloudDate> CloudRecord::date(const std::string& key) const { return typed<CloudDate>(*this, key); }
std::optional<CloudAsset> CloudRecord::asset(const std::string& key) const { return typed<CloudAsset>(*this, key); }

}  // namespace quillmere::platform

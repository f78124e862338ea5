// The lossless JSON form of DefaultsValue, used by the preference files. Plain JSON carries null, Booleans,
// integers, doubles (always written with a point or exponent), texts, arrays and objects; the rest is
// tagged as a one-key object:
//   {"$data": "<base64>"}, {"$date": "2026-01-01T00:00:00.5Z"} (UTC, up to nanoseconds),
//   {"$double": "nan" | "inf" | "-inf"}, and {"$dict": {...}} around a dictionary that itself has exactly
//   one key beginning with "$", so that no stored dictionary is mistaken for a tag.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/foundation/DefaultsValue.h"

namespace quillmere::platform {

nlohmann::json toJSON(const DefaultsValue& value);
// Never fails: a tag whose payload does not decode is kept as the plain dictionary it is.
DefaultsValue fromJSON(const nlohmann::json& json);

// Dates as "YYYY-MM-DDTHH:MM:SS[.fraction]Z" (UTC); parse accepts exactly that form.
std::string formatISO8601(DefaultsValue::Date date);
std::optional<DefaultsValue::Date> parseISO8601(std::string_view text);

std::string base64Encode(const DefaultsValue::Data& data);
std::optional<DefaultsValue::Data> base64Decode(std::string_view text);

}  // namespace quillmere::platform

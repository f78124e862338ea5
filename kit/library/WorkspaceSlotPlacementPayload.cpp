/*
 * Turns a slot's placement into a compact JSON text and back. Writing goes from the slot through
 * of(), which copies the members, to encoded(), which checks the numbers and then builds the text
 * by hand; encodedFor() joins the two. Reading goes through decode(), which parses the text and
 * fills a fresh payload member by member. encoded() and decode() hand failures back as values,
 * while encodedFor() and the reading helpers throw; decode() catches what its helpers throw.
 */
#include "kit/library/WorkspaceSlotPlacementPayload.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/appearance/JSONReading.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

using nlohmann::json;
using platform::Expected;
using platform::unexpected;

namespace {

// Two numbers of a rectangle part ([x, y] or [width, height]).
std::pair<double, double> readPair(const json& value, const std::string& path) {
  // Elements after the second are ignored, so [1, 2, 3] reads as 1 and 2, while [1] fails.
  if (!value.is_array() || value.size() < 2)
    throw DecodingError::typeMismatch(path, "an array of two numbers");
  for (std::size_t i = 0; i < 2; ++i)
    if (!value[i].is_number()) throw DecodingError::typeMismatch(path + "[" + std::to_string(i) + "]", "a number");
  return {value[0].get<double>(), value[1].get<double>()};
}

// A member that is missing or null is absent.
const json* optionalMember(const json& object, const char* key) {
  // The pointer refers into the given object, so it must not outlive the parsed document.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

// No number is checked here: a slot with a NaN fraction still gives a payload, and the failure
// comes from encoded(). Optional members stay empty when the slot's are, which keeps them out of
// the text.
WorkspaceSlotPlacementPayload WorkspaceSlotPlacementPayload::of(const WorkspaceSlot& slot) {
  WorkspaceSlotPlacementPayload payload;
  payload.x = slot.frameFraction.x;
  payload.y = slot.frameFraction.y;
  payload.width = slot.frameFraction.width;
  payload.height = slot.frameFraction.height;
  payload.recordedFrame = slot.recordedFrame;
  if (slot.placementLayoutID) payload.placementLayoutID = slot.placementLayoutID->rawValue();
  if (slot.desktop) payload.desktop = Desktop{slot.desktop->uuid, slot.desktop->ordinal};
  payload.isFullScreen = slot.isFullScreen;
  return payload;
}

std::string WorkspaceSlotPlacementPayload::encodedFor(const WorkspaceSlot& slot) {
  auto encoded = of(slot).encoded();
  if (!encoded) throw encoded.error();
  return *encoded;
}

Expected<std::string, DecodingError> WorkspaceSlotPlacementPayload::encoded() const {
  auto finite = [](double v) { return std::isfinite(v); };
  // The first number that fails is the one named: with x NaN and width infinite the error names x.
  // The recorded frame is looked at only when these four pass, and is named as a whole.
  const char* bad = !finite(x) ? "x" : !finite(y) ? "y" : !finite(width) ? "width" : !finite(height) ? "height" : nullptr;
  if (!bad && recordedFrame) {
    const auto& r = *recordedFrame;
    if (!finite(r.origin.x) || !finite(r.origin.y) || !finite(r.size.width) || !finite(r.size.height))
      bad = "recordedFrame";
  }
  if (bad) return unexpected(DecodingError::dataCorrupted(bad, "Unable to encode a number that is not finite"));

  // Written in place of a document built and dumped (one row per slot on every import and save): the
  // members in the order the library's object keeps them (by name), numbers and texts as it writes them.
  std::string out;
  out.reserve(160);
  // The library's own shortest form of a double (as its writer calls it); every number here is finite.
  auto number = [&](double value) {
    // The writer adds no closing zero; it returns the end of what it wrote, and append takes the
    // characters up to there. A whole number keeps its fraction, so 1 is written as 1.0.
    std::array<char, 64> buffer;
    out.append(buffer.data(), nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value));
  };
  auto whole = [&](std::int64_t value) {
    // The longest 64-bit integer takes 20 characters with its sign, so 24 always suffice and the
    // conversion's error code needs no check.
    std::array<char, 24> buffer;
    out.append(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr);
  };
  // Invalid UTF-8 in a text is replaced rather than failing the write.
  auto text = [&](const std::string& value) { out += json(value).dump(-1, ' ', false, json::error_handler_t::replace); };
  // The desktop member sorts before height and carries its own trailing comma; each member after
  // height brings a leading one. As height is always written, the commas come out right whichever
  // optional members are present. A payload of x 0, y 0, width 0.5 and height 1 gives
  // {"height":1.0,"width":0.5,"x":0.0,"y":0.0}.
  out += '{';
  if (desktop) {
    out += "\"desktop\":{\"ordinal\":";
    whole(desktop->ordinal);
    out += ",\"uuid\":";
    text(desktop->uuid);
    out += "},";
  }
  out += "\"height\":";
  number(height);
  // A known false is written out, so that reading can tell it from a state that was not recorded.
  if (isFullScreen) out += *isFullScreen ? ",\"isFullScreen\":true" : ",\"isFullScreen\":false";
  if (placementLayoutID) {
    out += ",\"placementLayoutID\":";
    text(*placementLayoutID);
  }
  if (recordedFrame) {
    out += ",\"recordedFrame\":[[";
    number(recordedFrame->origin.x);
    out += ',';
    number(recordedFrame->origin.y);
    out += "],[";
    number(recordedFrame->size.width);
    out += ',';
    number(recordedFrame->size.height);
    out += "]]";
  }
  out += ",\"width\":";
  number(width);
  out += ",\"x\":";
  number(x);
  out += ",\"y\":";
  number(y);
  out += '}';
  return out;
}

Expected<WorkspaceSlotPlacementPayload, DecodingError> WorkspaceSlotPlacementPayload::decode(const std::string& text) {
  // With exceptions turned off, the parser returns a discarded value for bad text, an empty text
  // included, instead of throwing.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded())
    return unexpected(DecodingError::dataCorrupted("", "The given data was not valid JSON."));
  // The payload is returned only once every member has been read, so a failure halfway never
  // yields a partly filled one.
  try {
    coding::requireObject(document, "", "WorkspaceSlotPlacementPayload");
    WorkspaceSlotPlacementPayload payload;
    payload.x = coding::readDouble(document, "", "x");
    payload.y = coding::readDouble(document, "", "y");
    payload.width = coding::readDouble(document, "", "width");
    payload.height = coding::readDouble(document, "", "height");
    if (const json* frame = optionalMember(document, "recordedFrame")) {
      if (!frame->is_array() || frame->size() < 2)
        throw DecodingError::typeMismatch("recordedFrame", "an array of an origin and a size");
      auto origin = readPair((*frame)[0], "recordedFrame[0]");
      auto size = readPair((*frame)[1], "recordedFrame[1]");
      payload.recordedFrame = platform::Rect(origin.first, origin.second, size.first, size.second);
    }
    if (const json* layout = optionalMember(document, "placementLayoutID")) {
      if (!layout->is_string()) throw DecodingError::typeMismatch("placementLayoutID", "a string");
      payload.placementLayoutID = layout->get<std::string>();
    }
    if (const json* desktop = optionalMember(document, "desktop")) {
      coding::requireObject(*desktop, "desktop", "WorkspaceDesktop");
      payload.desktop = Desktop{coding::readString(*desktop, "desktop", "uuid"),
                                coding::readInt64(*desktop, "desktop", "ordinal")};
    }
    if (const json* fullScreen = optionalMember(document, "isFullScreen")) {
      if (!fullScreen->is_boolean()) throw DecodingError::typeMismatch("isFullScreen", "a boolean");
      payload.isFullScreen = fullScreen->get<bool>();
    }
    return payload;
  } catch (const DecodingError& error) {
    return unexpected(error);
  } catch (const json::exception& error) {
    return unexpected(DecodingError::dataCorrupted("", error.what()));
  }
}

}  // namespace quillmere

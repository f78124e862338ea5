/*
 * Carries out element operations through the platform's installed Accessibility object and turns
 * its error codes into Expected results. Attribute reads first check that the handle really holds
 * an element, then call the system, then pass the answer through AXValueCoding, so that text
 * reaches callers as valid UTF-8. Writes, actions and hit tests go straight to the system with
 * element(). Messaging timeouts are set through AXTimeoutPolicy, which systemWide applies to the
 * handle it creates.
 */
#include "core/services/AXAccess.h"

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

// Looked up anew on each call and not cached, so a platform installed later is picked up. Null has
// two causes, no platform or a platform without Accessibility, and callers treat them alike.
// installed() is asked before current() is used.
platform::Accessibility* accessibility() {
  return platform::Platform::installed() ? platform::Platform::current().accessibility : nullptr;
}

// Without an installed Accessibility every call fails as the system does when the API is off.
constexpr AXError kNoAccessibility = AXError::apiDisabled;

// T cannot be deduced from the error, so the caller names it.
template <typename T>
platform::Expected<T, AXError> failure(AXError error) {
  return platform::unexpected(error);
}

}  // namespace

// Picks the number by the alternative the value currently holds. Integers and doubles share 22,
// and points, sizes, rectangles, ranges and errors share 79, so the result cannot tell these
// apart; test the value itself for that. An opaque value reports the type id it carries.
std::uint64_t axTypeID(const AXValue& object) {
  struct TypeID {
    std::uint64_t operator()(std::monostate) const { return 16; }  // null
    std::uint64_t operator()(bool) const { return 21; }            // boolean
    std::uint64_t operator()(std::int64_t) const { return 22; }    // number
    std::uint64_t operator()(double) const { return 22; }
    std::uint64_t operator()(const std::string&) const { return 7; }  // string
    std::uint64_t operator()(const platform::Point&) const { return 79; }  // boxed Accessibility value
    std::uint64_t operator()(const platform::Size&) const { return 79; }
    std::uint64_t operator()(const platform::Rect&) const { return 79; }
    std::uint64_t operator()(const platform::AXRange&) const { return 79; }
    std::uint64_t operator()(AXError) const { return 79; }
    std::uint64_t operator()(const AXElement&) const { return kAXUIElementTypeID; }
    std::uint64_t operator()(const std::vector<AXValue>&) const { return 19; }  // array
    std::uint64_t operator()(const platform::AXOpaque& o) const { return o.typeId; }
  };
  return std::visit(TypeID{}, object.v);
}

// A handle holding some other value gives a default element instead of an error. Methods that must
// report the wrong type call requireElementType before this.
AXElement AXUIElement::element() const {
  if (const AXElement* e = object_.get<AXElement>()) return *e;
  return AXElement{};
}

AXUIElement AXUIElement::systemWide() {
  // Falls back to a locally made system-wide element, so the handle still passes
  // requireElementType when no Accessibility is installed; later calls then fail with apiDisabled.
  AXUIElement element(accessibility() ? accessibility()->systemWide() : AXElement::systemWide());
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::defaultTimeout, element);
  return element;
}

// Repairs text at any depth: a list is decoded item by item through this same function, so a bad
// string inside a nested list is mended too. Values of other types, AXError included, pass through
// unchanged, and callers that must not hand out errors filter them afterwards.
AXValue AXValueCoding::decode(AXValue value) {
  if (auto* text = std::get_if<std::string>(&value.v)) {
    if (!platform::UnicodeText::isValidUTF8(*text)) *text = platform::UnicodeText::validUTF8(*text);
  } else if (auto* list = std::get_if<std::vector<AXValue>>(&value.v)) {
    for (auto& item : *list) item = decode(std::move(item));
  }
  return value;
}

// Reports a wrong handle as illegalArgument before the system is called, and logs the type found.
// A handle holding a string, for example, is logged as type 7.
platform::Expected<void, AXError> AXUIElement::requireElementType() const {
  std::uint64_t type = axTypeID(object_);
  if (type == kAXUIElementTypeID) return {};
  Logger::error("Expected an AXUIElement, got CF type " + std::to_string(type));
  return platform::unexpected(AXError::illegalArgument);
}

// A given `copy` takes the place of the installed Accessibility, so the read works without a
// platform. The type check comes first in either case. The value is returned as received, not
// decoded, and may accompany an error, so look at the error before using it.
AXUIElement::RawRead AXUIElement::copyRaw(std::string_view name, const AXCopyAttributeFunction* copy) const {
  if (auto checked = requireElementType(); !checked) return {checked.error(), {}};
  RawRead read;
  if (copy) {
    read.error = (*copy)(element(), name, read.value);
  } else if (auto* ax = accessibility()) {
    read.error = ax->copyAttribute(element(), name, read.value);
  } else {
    read.error = kNoAccessibility;
  }
  return read;
}

platform::Expected<std::optional<std::vector<AXUIElement>>, AXError> AXUIElement::elementsAttribute(
    std::string_view name, const AXCopyAttributeFunction& copy) const {
  return attribute<std::vector<AXUIElement>>(name, copy);
}

platform::Expected<std::map<std::string, AXValue, std::less<>>, AXError> AXUIElement::attributeValues(
    std::span<const std::string> names) const {
  auto* ax = accessibility();
  if (!ax) {
    // Checked here as well, so that a wrong handle gives illegalArgument, and not apiDisabled,
    // even when there is no Accessibility to ask.
    if (auto checked = requireElementType(); !checked) return platform::unexpected(checked.error());
    return platform::unexpected(kNoAccessibility);
  }
  return attributeValues(names, [ax](const AXElement& e, std::span<const std::string> n, std::vector<AXValue>& out) {
    return ax->copyAttributes(e, n, out);
  });
}

platform::Expected<std::map<std::string, AXValue, std::less<>>, AXError> AXUIElement::attributeValues(
    std::span<const std::string> names, const AXCopyMultipleAttributesFunction& copy) const {
  if (auto checked = requireElementType(); !checked) return platform::unexpected(checked.error());
  std::vector<AXValue> answers;
  AXError error = copy(element(), names, answers);
  if (error != AXError::success) return platform::unexpected(error);
  std::map<std::string, AXValue, std::less<>> values;
  // Answers are matched to names by position, so a shorter answer list leaves the remaining names
  // out of the map instead of reading past its end.
  std::size_t count = std::min(names.size(), answers.size());
  for (std::size_t i = 0; i < count; ++i) {
    AXValue decoded = AXValueCoding::decode(std::move(answers[i]));
    // An error in a slot concerns that one attribute, so the others are kept. For names {A, B}
    // answered by {text, error} the map holds A alone, and a caller sees B as missing.
    if (decoded.is<AXError>()) continue;
    values.insert_or_assign(names[i], std::move(decoded));
  }
  return values;
}

// Gives one answer per name, in the order asked, where the map form drops what could not be read.
// A caller may therefore index the result by the position of the name.
platform::Expected<std::vector<AXValue>, AXError> AXUIElement::attributeValuesInOrder(std::span<const std::string> names) const {
  if (auto checked = requireElementType(); !checked) return platform::unexpected(checked.error());
  auto* ax = accessibility();
  if (!ax) return platform::unexpected(kNoAccessibility);
  std::vector<AXValue> answers;
  AXError error = ax->copyAttributes(element(), names, answers);
  if (error != AXError::success) return platform::unexpected(error);
  // Keeps the promise of one slot per name: three names with two answers get a default value in
  // the third slot, and surplus answers are cut off.
  answers.resize(names.size());
  for (AXValue& answer : answers) {
    answer = AXValueCoding::decode(std::move(answer));
    // The slot is emptied, not removed, since removing it would shift the answers after it onto
    // the wrong names.
    if (answer.is<AXError>()) answer = AXValue{};
  }
  return answers;
}

platform::Expected<std::int64_t, AXError> AXUIElement::attributeValueCount(std::string_view name) const {
  if (auto checked = requireElementType(); !checked) return platform::unexpected(checked.error());
  auto* ax = accessibility();
  if (!ax) return platform::unexpected(kNoAccessibility);
  std::int64_t count = 0;
  AXError error = ax->attributeValueCount(element(), name, count);
  if (error != AXError::success) return platform::unexpected(error);
  return count;
}

platform::Expected<std::vector<AXValue>, AXError> AXUIElement::attributeValues(std::string_view name,
                                                                               std::int64_t index,
                                                                               std::int64_t maxValues) const {
  if (auto checked = requireElementType(); !checked) return platform::unexpected(checked.error());
  auto* ax = accessibility();
  if (!ax) return platform::unexpected(kNoAccessibility);
  std::vector<AXValue> values;
  AXError error = ax->copyAttributeValues(element(), name, index, maxValues, values);
  if (error != AXError::success) return platform::unexpected(error);
  // Decoded but not filtered: an item that is an AXError stays in the list.
  for (auto& value : values) value = AXValueCoding::decode(std::move(value));
  return values;
}

platform::Expected<void, AXError> AXUIElement::setAttribute(std::string_view name, const AXValue& value) const {
  auto* ax = accessibility();
  if (!ax) return platform::unexpected(kNoAccessibility);
  // Encoded on the way out, the counterpart of the decoding done by the reads.
  AXError error = ax->setAttribute(element(), name, AXValueCoding::encode(value));
  if (error != AXError::success) return platform::unexpected(error);
  return {};
}

platform::Expected<bool, AXError> AXUIElement::isAttributeSettable(std::string_view name) const {
  auto* ax = accessibility();
  if (!ax) return failure<bool>(kNoAccessibility);
  bool settable = false;
  AXError error = ax->isSettable(element(), name, settable);
  if (error != AXError::success) return failure<bool>(error);
  return settable;
}

platform::Expected<std::optional<AXUIElement>, AXError> AXUIElement::element(platform::Point at) const {
  auto* ax = accessibility();
  if (!ax) return failure<std::optional<AXUIElement>>(kNoAccessibility);
  AXElement hit;
  // The system call takes floats, so coordinates lose precision here; whole numbers stay exact up
  // to 16777216.
  AXError error = ax->elementAtPosition(element(), static_cast<float>(at.x), static_cast<float>(at.y), hit);
  if (error != AXError::success) return failure<std::optional<AXUIElement>>(error);
  // Success with a null element means that nothing was found at the point. It becomes an empty
  // optional, so callers can tell it from a failed call.
  if (hit.isNull()) return std::optional<AXUIElement>{};
  return std::optional<AXUIElement>(AXUIElement(hit));
}

platform::Expected<pid_t, AXError> AXUIElement::pid() const {
  auto* ax = accessibility();
  if (!ax) return failure<pid_t>(kNoAccessibility);
  pid_t out = 0;
  AXError error = ax->pid(element(), out);
  if (error != AXError::success) return failure<pid_t>(error);
  return out;
}

platform::Expected<std::vector<std::string>, AXError> AXUIElement::actionNames() const {
  auto* ax = accessibility();
  if (!ax) return failure<std::vector<std::string>>(kNoAccessibility);
  std::vector<std::string> names;
  AXError error = ax->copyActionNames(element(), names);
  if (error != AXError::success) return failure<std::vector<std::string>>(error);
  return names;
}

platform::Expected<void, AXError> AXUIElement::performAction(std::string_view action) const {
  auto* ax = accessibility();
  if (!ax) return platform::unexpected(kNoAccessibility);
  AXError error = ax->performAction(element(), action);
  if (error != AXError::success) return platform::unexpected(error);
  return {};
}

std::vector<AXUIElement> AXUIElement::children() const {
  auto read = attribute<std::vector<AXUIElement>>(childrenAttribute);
  // A failed read and an absent attribute both end as an empty list. Callers that need to know why
  // there are no children should read the attribute itself.
  if (!read || !*read) return {};
  return std::move(**read);
}

std::vector<AXUIElement> AXUIElement::children(const AXCopyAttributeFunction& copy) const {
  auto read = elementsAttribute(childrenAttribute, copy);
  if (!read || !*read) return {};
  return std::move(**read);
}

// Set on the system-wide element, the timeout acts as the default for the process's other
// elements. Nothing happens without an installed Accessibility, so this has to run after the
// platform is installed.
void AXTimeoutPolicy::configureSystemWideDefault() {
  if (auto* ax = accessibility()) ax->setMessagingTimeout(ax->systemWide(), defaultTimeout);
}

void AXTimeoutPolicy::setTimeout(float seconds, const AXUIElement& element) {
  if (auto* ax = accessibility()) ax->setMessagingTimeout(element.element(), seconds);
}

}  // namespace quillmere

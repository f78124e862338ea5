/*
 * Default list reads built on copyAttribute: each fetches the whole attribute, then counts it or
 * cuts out a range. Both clear their output first, so an error leaves zero or an empty list.
 */
#include "platform/ax/Accessibility.h"

#include <algorithm>

namespace quillmere::platform {

AXError Accessibility::attributeValueCount(const AXElement& element, std::string_view name, std::int64_t& out) {
  out = 0;
  AXValue value;
  if (AXError e = copyAttribute(element, name, value); e != AXError::success) return e;
  const auto* list = value.get<std::vector<AXValue>>();
  if (!list) return AXError::illegalArgument;
  out = static_cast<std::int64_t>(list->size());
  return AXError::success;
}

AXError Accessibility::copyAttributeValues(const AXElement& element, std::string_view name, std::int64_t index,
                                           std::int64_t maxValues, std::vector<AXValue>& out) {
  out.clear();
  // Checked before the read, so a negative argument costs no exchange.
  if (index < 0 || maxValues < 0) return AXError::illegalArgument;
  AXValue value;
  if (AXError e = copyAttribute(element, name, value); e != AXError::success) return e;
  auto* list = value.get<std::vector<AXValue>>();
  if (!list) return AXError::illegalArgument;
  const auto size = static_cast<std::int64_t>(list->size());
  // An index equal to the size passes and gives an empty range.
  if (index > size) return AXError::illegalArgument;
  // With 5 values, index 3 and maxValues 10, end is 5 and two values come back.
  const std::int64_t end = std::min(size, index + maxValues);
  out.assign(std::make_move_iterator(list->begin() + index), std::make_move_iterator(list->begin() + end));
  return AXError::success;
}

}  // namespace quillmere::platform

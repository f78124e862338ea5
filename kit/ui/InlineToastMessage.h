// InlineToastMessage: an outcome a settings pane reports in place (a finished export, a failed write): a
// kind, an already localised title and an optional second line, with a fresh identity per message so
// that two messages with the same words still count as two. Values.
#pragma once

#include <optional>
#include <string>

#include "kit/vocabulary/UUID.h"

namespace quillmere {

struct InlineToastMessage {
  enum class Kind { success, warning, failure, info };

  UUID id{UUID::random()};
  Kind kind{Kind::info};
  std::string title;
  std::optional<std::string> subtitle;

  InlineToastMessage(Kind kind, std::string title, std::optional<std::string> subtitle = std::nullopt)
      : kind(kind), title(std::move(title)), subtitle(std::move(subtitle)) {}

  // Identity only: kind and texts take no part.
  friend bool operator==(const InlineToastMessage& a, const InlineToastMessage& b) { return a.id == b.id; }
};

}  // namespace quillmere

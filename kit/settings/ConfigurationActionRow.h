// ConfigurationActionRow: a row of the Configuration pane that runs one action on the whole library: the
// title with a help badge carrying the explanation, an optional status text (one line, cut in the middle),
// and an icon-only button (a progress indicator while loading) whose tooltip and accessibility label name
// the action. The row holds no state; its callers rebuild it when what it shows changes. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/TransferIcon.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct ConfigurationActionRow {
  struct Glyph {
    enum class Kind { transfer, symbol };
    Kind kind{Kind::symbol};
    TransferGlyph::Direction direction{TransferGlyph::Direction::upload};  // for `transfer`
    std::string symbolName;                                               // for `symbol`

    static Glyph transfer(TransferGlyph::Direction direction) { return {Kind::transfer, direction, {}}; }
    static Glyph symbol(std::string name) { return {Kind::symbol, TransferGlyph::Direction::upload, std::move(name)}; }
    friend bool operator==(const Glyph&, const Glyph&) = default;
  };
  // The status text, already localised; a warning is drawn in the warning colour.
  struct Trailing {
    std::string text;
    bool isWarning{false};
    friend bool operator==(const Trailing&, const Trailing&) = default;
  };

  std::string titleKey;
  std::string descriptionKey;
  Glyph glyph;
  std::string actionLabelKey;
  std::optional<Trailing> trailingText;
  bool isLoading{false};
  bool isEnabled{true};
  std::function<void()> action;
  // On the button, so that pressing the row's identifier presses the action.
  std::string accessibilityIdentifier;

  // The button takes presses only when enabled and not loading.
  bool acceptsPress() const { return isEnabled && !isLoading; }
  // The English default of a key the rows use ("" for a key without one: the key itself shows).
  static std::string englishDefault(const std::string& key);
  static std::string localized(const std::string& key);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere

/*
 * Turns a list of acknowledgements into the licence sheet. One optional identity in the sheet's
 * view state names the open row; body works out from it a flag for each row and hands the row a
 * closure that changes it, so opening one row closes the one before. The rows form a card that
 * scrolls between a fixed title and a fixed footer. joinedEntries and monogram touch no view
 * state: the first prepares the list before a sheet is made, the second serves the row's badge.
 */
#include "kit/settings/AcknowledgementsSheet.h"

#include <optional>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/execution/Action.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
namespace Color = DesignTokens::Color;

// Works on its own copy of the kit's list and appends to it, so the caller's list stays as it was.
// The provider runs on each call, so the result is a snapshot. Nothing is merged: an entry in both
// lists appears twice.
std::vector<Acknowledgement> AcknowledgementsSheet::joinedEntries(std::vector<Acknowledgement> moduleEntries) {
  // Two tests: the optional may hold nothing, or it may hold an empty std::function, which would
  // throw when called.
  if (const auto& provider = AboutPaneExtensions::productAcknowledgements(); provider && *provider) {
    auto product = (*provider)();
    moduleEntries.insert(moduleEntries.end(), product.begin(), product.end());
  }
  return moduleEntries;
}

// By user-perceived characters: a name may begin with a letter outside ASCII ("Émile" gives "É").
std::string AcknowledgementsSheet::monogram(const std::string& name) {
  // Clusters rather than bytes, so a letter made of several bytes or with a combining accent is
  // taken whole.
  const std::vector<std::string> characters = platform::UnicodeText::graphemeClusters(name);
  std::string result;
  int taken = 0;
  bool previousUpper = false;
  for (const std::string& c : characters) {
    const bool upper = platform::UnicodeText::isUppercaseCharacter(c);
    // A capital counts only where a run begins. "OpenSSL" gives "OS": O is taken, the first S
    // starts a new run, and the second S and the L continue it. "SQLite" gives just "S".
    if (upper && !previousUpper && taken < 2) {
      result += c;
      ++taken;
    }
    // Updated for each character, taken or not, since a character that is not a capital is what
    // ends a run.
    previousUpper = upper;
  }
  // An empty name returns here with an empty monogram; front() below needs at least one character.
  // A name without capitals, such as "zlib", goes on and gives "Z".
  if (!result.empty() || characters.empty()) return result;
  return platform::UnicodeText::uppercased(characters.front());
}

namespace {

// The sum has to follow the label's leading padding, the badge's width and trailing padding, and
// the stack's spacing. The licence text and the dividers both start at this inset.
constexpr double kRowInset = 56;  // 16 + 28 + 4 + 8: where the names start

// One component's row: a button and, when open, the licence text under it. Hovering is the row's
// own state; whether it is open is decided by the sheet, and the row merely calls toggle.
struct AcknowledgementRow {
  Acknowledgement entry;
  bool isExpanded{false};
  std::function<void()> toggle;

  ui::View body(ui::BodyContext& ctx) const {
    auto hovered = ctx.state(false);
    // Hidden from accessibility because the button's label already speaks the full name.
    ui::View badge = typeStyle(ui::Text(AcknowledgementsSheet::monogram(entry.name)), DesignTokens::Typography::caption, false, false)
                         .fontWeight(ui::FontWeight::semibold)
                         .lineLimit(1)
                         .fixedSize()
                         .foregroundStyle(ui::Color::secondary())
                         .frame(28, 28)
                         .background(ui::ShapeStyle(Color::fillFaint()), ui::Shape::roundedRectangle(7))
                         .padding(ui::Edges::trailing, 4)
                         .accessibilityHidden();
    ui::View pill = typeStyle(ui::Text(entry.license), DesignTokens::Typography::caption, false, true)
                        .lineLimit(1)
                        .fixedSize()
                        .padding(ui::Edges::horizontal, 7)
                        .padding(ui::Edges::vertical, 2)
                        .background(ui::ShapeStyle(Color::fillFaint()), ui::Shape::capsule(ui::RoundedCornerStyle::continuous));
    // The spacer pushes the licence pill and the chevron to the trailing edge. The rectangular
    // content shape makes the empty stretch between them and the name respond to the pointer too.
    ui::View label = ui::HStack({std::move(badge), typeStyle(ui::Text(entry.name), DesignTokens::Typography::rowLabel, false, true),
                                 ui::Spacer(), std::move(pill),
                                 ui::View(DisclosureChevron{DisclosureChevron::Style::expandable(isExpanded)}).accessibilityHidden()},
                                ui::VerticalAlignment::center(), 8)
                         .padding(ui::Edges::horizontal, 16)
                         .frame(ui::FlexibleFrame().minHeight(48).maxWidth(ui::kInfinity))
                         .background(ui::ShapeStyle(hovered.get() ? Color::surfaceTertiary() : ui::Color::clear()))
                         .contentShape(ui::Shape::rectangle())
                         .onHover([hovered](bool inside) {
                           ui::withAnimation(ui::Animation::easeOut(0.15), [&] { hovered.set(inside); });
                         });
    // Accessibility gets the name and licence as the label and the open or closed state as the
    // value, which replaces the hidden chevron.
    std::vector<ui::View> parts{WorkspaceLinkPointerStyle{true}.apply(
        ui::Button(std::move(label), toggle)
            .buttonStyle(ui::plainButtonStyle())
            .accessibilityLabel(entry.name + ", " + entry.license)
            .accessibilityValue(isExpanded ? standardLocalize("common.expanded", "Expanded")
                                           : standardLocalize("common.collapsed", "Collapsed")))};
    // The licence text is built for an open row alone, so closed rows cost no text layout.
    if (isExpanded) {
      ui::View text = ui::Text(entry.text)
                          .font(ui::Font::monospaced(11))
                          .textSelection(true)
                          .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                          .padding(12);
      // The height is fixed, so a long licence scrolls in its own box instead of stretching the
      // card. The padding comes after the background and the clip, which keeps the inset outside
      // the tinted box.
      parts.push_back(ui::ScrollView(std::move(text))
                          .frame(std::nullopt, 240)
                          .background(ui::ShapeStyle(Color::fillFaint()), ui::Shape::roundedRectangle(10))
                          .clipShape(ui::Shape::roundedRectangle(10))
                          .padding(ui::EdgeInsets{0, kRowInset, 16, 16}));
    }
    return ui::VStack(std::move(parts), ui::HorizontalAlignment::center(), 0);
  }
};

}  // namespace

ui::View AcknowledgementsSheet::body(ui::BodyContext& ctx) const {
  // Starts empty, so the sheet opens with all rows closed.
  auto expandedID = ctx.state(std::optional<std::string>());
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const ui::DismissAction dismiss = ctx.environment(ui::env::dismiss);

  std::vector<ui::View> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Acknowledgement& entry = entries[i];
    // An empty optional equals no string, so nothing counts as open at first, even an entry whose
    // identity is "". Identities should be unique in the joined list, as entries sharing one would
    // open together.
    const bool expanded = expandedID.get() == entry.identity;
    // The identity is copied because the closure outlives this pass of the loop. The state is read
    // at the click: with "a" open, clicking "b" stores "b", and clicking "b" again stores nothing.
    auto toggle = [expandedID, identity = entry.identity, reduceMotion] {
      auto change = [&] { expandedID.set(expandedID.get() == identity ? std::nullopt : std::optional<std::string>(identity)); };
      if (reduceMotion) change();
      else ui::withAnimation(ui::Animation::easeOut(0.15), change);
    };
    ui::View row = ui::View(AcknowledgementRow{entry, expanded, toggle}).id(ui::Identity(entry.identity));
    // Drawn as an overlay, the divider adds no height to the row. The last row gets none: of three
    // rows, the first two have one.
    if (i + 1 < entries.size())
      row = row.overlay(ui::ColorView(Color::divider()).frame(std::nullopt, 1).padding(ui::Edges::leading, kRowInset),
                        ui::Alignment::bottom());
    rows.push_back(std::move(row));
  }
  // The clip keeps the hover fill of the first and last rows inside the card's rounded corners.
  ui::View card = ui::VStack(std::move(rows), ui::HorizontalAlignment::center(), 0)
                      .background(ui::ShapeStyle(Color::surfaceSecondary()), ui::Shape::roundedRectangle(14))
                      .clipShape(ui::Shape::roundedRectangle(14))
                      .padding(ui::EdgeInsets{0, 24, 24, 24});
  ui::View title = ui::Text(standardLocalize("Open Source Licenses", "Open Source Licenses"))
                       .font(ui::Font::system(24, ui::FontWeight::bold))
                       .accessibilityAddTraits(ui::kTraitHeader)
                       .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                       .padding(ui::EdgeInsets{24, 24, 20, 24});
  // The visible button answers to Return. Escape needs a second button to carry its shortcut, so
  // an invisible one sits in the background, hidden from accessibility to avoid a nameless
  // duplicate.
  ui::View done = ui::Button(standardLocalize("common.done", "Done"), [dismiss] { dismiss(); })
                      .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::primary,
                                                            false, 80, false))
                      .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                      .accessibilityIdentifier(doneIdentifier)
                      .background(ui::Button("", [dismiss] { dismiss(); })
                                      .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                                      .opacity(0)
                                      .accessibilityHidden());
  ui::View footer = ui::HStack({ui::Spacer(0), std::move(done)}).padding(ui::EdgeInsets{16, 24, 20, 24});
  return ui::VStack({std::move(title), ui::ScrollView(std::move(card)), ui::Divider(), std::move(footer)},
                    ui::HorizontalAlignment::center(), 0)
      // The settings window's size: the sheet, a window of its own centred on it, covers it whole.
      .frame(DesignTokens::PaneMetrics::windowWidth, DesignTokens::PaneMetrics::windowHeight)
      .background(ui::ShapeStyle(Color::surface()))
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier(identifier);
}

}  // namespace quillmere

#include "kit/settings/AboutSettingsView.h"

#include <regex>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "kit/execution/Action.h"
#include "kit/settings/AcknowledgementsSheet.h"
#include "kit/settings/SettingsPane.h"
#include "kit/ui/AccentSurface.h"
#include "kit/ui/AppIconAssetName.h"
#include "kit/ui/SettingsScrollView.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
namespace Color = DesignTokens::Color;

namespace {

// One "%@" of an already localised format, filled with `argument` (taken as data).
std::string fill(std::string format, const std::string& argument) {
  if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, argument);
  return format;
}

constexpr double kTitleInset = 16 + 18 + 10;  // where the row titles start

struct AboutLinkRow {
  AboutLinkItem item;

  ui::View body(ui::BodyContext& ctx) const {
    auto hovered = ctx.state(false);
    const auto* link = std::get_if<AboutLink>(&item.value);
    const AboutLinkGlyph::Value glyph = link ? link->glyph : AboutLinkGlyph::licenses;
    const std::string title = link ? link->title : AboutSettingsView::licensesTitle;
    return ui::HStack({ui::View(AboutLinkGlyphView{glyph, 18}),
                       typeStyle(ui::Text(standardLocalize(title, title)), DesignTokens::Typography::rowLabel, false, true),
                       ui::Spacer(0),
                       ui::Image::system(link ? "arrow.up.right" : "chevron.right")
                           .font(ui::Font::system(12, ui::FontWeight::semibold))
                           .foregroundStyle(ui::Color::tertiary())
                           .accessibilityHidden()},
                      ui::VerticalAlignment::center(), 10)
        .padding(ui::Edges::horizontal, 16)
        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
        .frame(std::nullopt, 44)
        .background(ui::ShapeStyle(hovered.get() ? Color::surfaceTertiary() : ui::Color::clear()))
        .contentShape(ui::Shape::rectangle())
        .onHover([hovered](bool inside) { ui::withAnimation(ui::Animation::easeOut(0.15), [&] { hovered.set(inside); }); });
  }
};

// A URL has a scheme: a letter, then letters, digits, "+", "-" or ".", then ":" and something after it.
bool isValidURL(const std::string& url) {
  static const std::regex pattern("^[A-Za-z][A-Za-z0-9+.-]*:.+");
  return std::regex_search(url, pattern);
}

}  // namespace

namespace {
std::string storedText(const char* key, const char* fallback) {
  auto store = AppPreferences::defaults();
  auto value = store ? store->stringForKey(key) : std::nullopt;
  return value && !value->empty() ? *value : fallback;
}
void storeText(const char* key, const std::string& value) {
  if (auto store = AppPreferences::defaults()) store->set(key, platform::DefaultsValue(value));
}
}  // namespace

std::string AboutPaneSettings::websiteBaseURL() { return storedText(websiteBaseURLKey, defaultWebsiteBaseURL); }
std::string AboutPaneSettings::storeID() { return storedText(storeIDKey, defaultStoreID); }
void AboutPaneSettings::setStoreID(const std::string& value) { storeText(storeIDKey, value); }

std::vector<AboutLink> AboutLink::webLinks(bool isSandboxed, const std::string& storeReviewURL, const std::string& localePath,
                                           const std::string& websiteBaseURL) {
  const std::string base = websiteBaseURL + localePath;
  std::vector<AboutLink> links{{"Website", base + (isSandboxed ? "/lite" : "/"), AboutLinkGlyph::website},
                               {"Report an Issue", base + "/contact", AboutLinkGlyph::reportIssue},
                               {"Privacy Policy", base + "/privacy", AboutLinkGlyph::privacyPolicy}};
  if (isSandboxed && appStoreID(storeReviewURL)) links.push_back({"Rate on App Store", storeReviewURL, AboutLinkGlyph::rateOnAppStore});
  return links;
}

std::optional<std::string> AboutLink::appStoreID(const std::string& url) {
  static const std::regex pattern("/app/id([0-9]{9,})\\?");
  std::smatch match;
  if (!std::regex_search(url, match, pattern)) return std::nullopt;
  return match[1].str();
}

std::string AboutLink::storeReviewURL(const std::string& storeID) {
  return "macappstore://store.example.com/app/id" + storeID + "?action=write-review";
}

std::string AboutSettingsView::websiteLocalePath(const std::vector<std::string>& preferredLanguages) {
  if (!preferredLanguages.empty() && preferredLanguages.front().rfind("zh", 0) == 0) return "/zh";
  return "";
}

// The languages the user prefers, as the system's global defaults keep them.
std::string AboutSettingsView::websiteLocalePath() {
  auto store = AppPreferences::defaults();
  return websiteLocalePath(store ? store->stringArrayForKey("AppleLanguages").value_or(std::vector<std::string>{})
                                 : std::vector<std::string>{});
}

std::vector<AboutLinkItem> AboutSettingsView::linkItems() {
  const bool sandboxed = WindowControlBackend::current() == WindowControlBackend::systemEvents;
  std::vector<AboutLinkItem> items;
  for (auto& link : AboutLink::webLinks(sandboxed, AboutLink::storeReviewURL(AboutPaneSettings::storeID()), websiteLocalePath(),
                                        AboutPaneSettings::websiteBaseURL()))
    items.push_back({std::move(link)});
  items.push_back({AboutLinkItem::Licenses{}});
  return items;
}

ui::View AboutSettingsView::body(ui::BodyContext& ctx) const {
  auto presentsLicenses = ctx.state(false);
  const bool isFull = WindowControlBackend::current() == WindowControlBackend::accessibility;

  ui::View version = typeStyle(ui::Text(fill(standardLocalize("settings.about.version", "Version %@"), appShortVersionString())),
                               DesignTokens::Typography::caption, false, true)
                         .monospacedDigit()
                         .padding(ui::Edges::vertical, 3)
                         .padding(ui::Edges::horizontal, 10)
                         .background(ui::ShapeStyle(Color::fillFaint()), ui::Shape::capsule(ui::RoundedCornerStyle::continuous))
                         .padding(ui::Edges::top, 8);
  ui::View header =
      ui::VStack({ui::Image::named(appIconAssetName(isFull), ui::ImageOptions::resizableImage())
                      .aspectRatio(std::nullopt, ui::ContentMode::fit)
                      .frame(96, 96)
                      .accessibilityLabel(standardLocalize("App Icon", "App Icon")),
                  ui::Text(AppDisplayName::current())
                      .font(ui::Font::system(24, ui::FontWeight::bold))
                      .foregroundStyle(ui::Color::primary())
                      .padding(ui::Edges::top, 12),
                  std::move(version)},
                 ui::HorizontalAlignment::center(), 0)
          .padding(ui::EdgeInsets{28, 24, 24, 24})
          .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
          .background(ui::View(AccentSurface{ui::Shape::roundedRectangle(14, ui::RoundedCornerStyle::continuous), AccentSurfaceTone::accent}));

  const auto items = linkItems();
  std::vector<ui::View> rows;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const AboutLinkItem& item = items[i];
    ui::View row;
    if (const auto* link = std::get_if<AboutLink>(&item.value)) {
      if (!isValidURL(link->urlString)) continue;
      const std::string url = link->urlString;
      row = ui::Button(ui::View(AboutLinkRow{item}),
                       [url] {
                         if (platform::Platform::installed() && platform::Platform::current().workspace)
                           platform::Platform::current().workspace->openURL(url);
                       })
                .buttonStyle(ui::plainButtonStyle())
                .accessibilityAddTraits(ui::kTraitLink)
                .accessibilityLabel(standardLocalize(link->title, link->title));
    } else {
      row = ui::Button(ui::View(AboutLinkRow{item}), [presentsLicenses] { presentsLicenses.set(true); })
                .buttonStyle(ui::plainButtonStyle())
                .accessibilityLabel(standardLocalize(licensesTitle, licensesTitle));
    }
    // Every row, web link or licences, shows the pointing hand.
    row = WorkspaceLinkPointerStyle{true}.apply(std::move(row));
    if (i + 1 < items.size())
      row = row.overlay(ui::ColorView(Color::divider()).frame(std::nullopt, 1).padding(ui::Edges::leading, kTitleInset),
                        ui::Alignment::bottom());
    rows.push_back(std::move(row).id(ui::Identity(std::to_string(i))));
  }
  ui::View links = ui::VStack(std::move(rows), ui::HorizontalAlignment::center(), 0)
                       .background(ui::ShapeStyle(Color::surfaceSecondary()), ui::Shape::roundedRectangle(14))
                       .clipShape(ui::Shape::roundedRectangle(14));

  ui::View content = ui::VStack({std::move(header), std::move(links)}, ui::HorizontalAlignment::center(), 12)
                         .padding(ui::EdgeInsets{8, 24, 24, 24})
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::top()));
  ui::View footer = typeStyle(ui::Text(fill(standardLocalize("settings.about.copyright", "© %@"), makerName)),
                              DesignTokens::Typography::callout, false, true)
                        .multilineTextAlignment(ui::TextAlignment::center)
                        .padding(ui::Edges::bottom, 12)
                        .padding(ui::Edges::horizontal, 24);
  auto entries = moduleEntries;
  return ui::VStack({ui::View(SettingsScrollView{std::move(content)}), std::move(footer)}, ui::HorizontalAlignment::center(), 0)
      .sheet(presentsLicenses.binding(),
             [entries] {
               return ui::View(AcknowledgementsSheet{
                   AcknowledgementsSheet::joinedEntries(entries ? entries() : std::vector<Acknowledgement>{})});
             });
}

}  // namespace quillmere

// The About pane: the application's icon, name and version in a header card; a card of link rows (the
// website, the issue page, the privacy policy, in the sandboxed flavour the store's rating page, and the
// open-source licences, which open the acknowledgements sheet); a footer line kept at the bottom. The
// website base address and the store id are settings (AppPreferences). Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/settings/AboutLinkGlyph.h"
#include "kit/settings/Acknowledgements.h"
#include "kit/settings/SameCallback.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct AboutLink {
  std::string title;  // English, also the key of its translation
  std::string urlString;
  AboutLinkGlyph::Value glyph{AboutLinkGlyph::website};
  friend bool operator==(const AboutLink&, const AboutLink&) = default;

  // Website, Report an Issue, Privacy Policy under `base` + `localePath`, then Rate on App Store when
  // sandboxed and the review address holds a store id.
  static std::vector<AboutLink> webLinks(bool isSandboxed, const std::string& storeReviewURL, const std::string& localePath,
                                         const std::string& websiteBaseURL);
  // The digits of "/app/id" + nine or more digits + "?"; none without a match.
  static std::optional<std::string> appStoreID(const std::string& url);
  // The store application's review address of a store id.
  static std::string storeReviewURL(const std::string& storeID);
};

// The settings the About pane reads each time its links are built: the website's base address (https,
// no trailing slash) and the product's store id, in the standard user defaults. Their defaults point at
// no real site: an address under the reserved example domain, and nine digits so the rating row appears.
struct AboutPaneSettings {
  static constexpr const char* websiteBaseURLKey = "aboutWebsiteBaseURL";
  static constexpr const char* storeIDKey = "aboutStoreID";
  static constexpr const char* defaultWebsiteBaseURL = "https://quillmere.example.com";
  static constexpr const char* defaultStoreID = "000000000";

  static std::string websiteBaseURL();
  static std::string storeID();
  static void setStoreID(const std::string& value);
};

// A row of the links card: a web link, or the licences row.
struct AboutLinkItem {
  struct Licenses {
    friend bool operator==(const Licenses&, const Licenses&) = default;
  };
  std::variant<AboutLink, Licenses> value;
  friend bool operator==(const AboutLinkItem&, const AboutLinkItem&) = default;
};

struct AboutSettingsView {
  static constexpr const char* licensesTitle = "Open Source Licenses";
  static constexpr const char* makerName = "The Quillmere Authors";

  // "/zh" when the first preferred language begins with "zh", else empty.
  static std::string websiteLocalePath(const std::vector<std::string>& preferredLanguages);
  static std::string websiteLocalePath();
  // The rows, from the running flavour and the settings.
  static std::vector<AboutLinkItem> linkItems();

  // The kit module's acknowledgements (the composition root reads its resource bundle).
  std::function<std::vector<Acknowledgement>()> moduleEntries;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const AboutSettingsView& a, const AboutSettingsView& b) {
    return sameCallback(a.moduleEntries, b.moduleEntries);
  }
};

}  // namespace quillmere

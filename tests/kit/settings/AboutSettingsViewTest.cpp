// The About pane: its links per flavour, language and store id (from the settings), the rows it shows,
// the acknowledgements sheet with the kit's entries first and the full flavour's after them, the
// monograms of the sheet's rows, and the link glyphs' geometry.
#include <gtest/gtest.h>

#include <map>

#include "SettingsViewsFixture.h"
#include "kit/app/ProductVariant.h"
#include "kit/settings/AboutLinkGlyph.h"
#include "kit/settings/Acknowledgements.h"
#include "kit/settings/AboutSettingsView.h"
#include "kit/settings/AcknowledgementsSheet.h"
#include "platform/ui/Accessibility.h"

namespace quillmere {
namespace {

using namespace platform::ui;

std::vector<std::string> titles(const std::vector<AboutLink>& links) {
  std::vector<std::string> out;
  for (const auto& l : links) out.push_back(l.title);
  return out;
}

TEST(AboutLinkTest, LinksPerFlavourLanguageAndStoreID) {
  const std::string base = "https://quillmere.example.com";
  struct Case {
    bool sandboxed;
    std::string review;
    std::string localePath;
    std::vector<std::string> titles;
    std::string website;
  } cases[] = {
      {false, AboutLink::storeReviewURL("000000000"), "", {"Website", "Report an Issue", "Privacy Policy"}, base + "/"},
      {true, AboutLink::storeReviewURL("000000000"), "", {"Website", "Report an Issue", "Privacy Policy", "Rate on App Store"},
       base + "/lite"},
      {true, AboutLink::storeReviewURL("00000000"), "", {"Website", "Report an Issue", "Privacy Policy"}, base + "/lite"},
      {true, "macappstore://store.example.com/app/id123456789", "", {"Website", "Report an Issue", "Privacy Policy"},
       base + "/lite"},
      {false, "", "/zh", {"Website", "Report an Issue", "Privacy Policy"}, base + "/zh/"},
  };
  for (const Case& c : cases) {
    const auto links = AboutLink::webLinks(c.sandboxed, c.review, c.localePath, base);
    EXPECT_EQ(titles(links), c.titles) << c.review;
    EXPECT_EQ(links[0].urlString, c.website);
    EXPECT_EQ(links[1].urlString, base + c.localePath + "/contact");
    EXPECT_EQ(links[2].urlString, base + c.localePath + "/privacy");
    if (links.size() == 4) {
      EXPECT_EQ(links[3].urlString, c.review);
    }
  }
  EXPECT_EQ(AboutLink::appStoreID("macappstore://x/app/id1234567890?action=write-review"), std::optional<std::string>("1234567890"));
  EXPECT_EQ(AboutSettingsView::websiteLocalePath({"zh-Hans", "en"}), "/zh");
  EXPECT_EQ(AboutSettingsView::websiteLocalePath({"zh-Hant"}), "/zh");
  EXPECT_EQ(AboutSettingsView::websiteLocalePath({"en", "zh-Hans"}), "");
  EXPECT_EQ(AboutSettingsView::websiteLocalePath({}), "");
}

TEST(AcknowledgementsSheetTest, Monograms) {
  const std::pair<const char*, const char*> cases[] = {
      {"SQLite", "S"}, {"JSON for Modern C++", "JM"}, {"OpenSSL", "OS"}, {"libcurl", "L"}, {"ICU", "I"}, {"", ""},
      {"DejaVu Fonts", "DV"},
      // Whole characters, not bytes: a first letter outside ASCII, one made of two scalars, and a name
      // without capitals, whose first character is upper-cased.
      {"\u00C9mile", "\u00C9"}, {"\u00E9mile", "\u00C9"}, {"e\u0301cole", "E\u0301"}, {"\u00C6r\u00F8 \u0141\u00F3d\u017A", "\u00C6\u0141"},
  };
  for (const auto& [name, monogram] : cases) EXPECT_EQ(AcknowledgementsSheet::monogram(name), monogram) << name;
}

TEST(AboutLinkGlyphTest, StrokesScaleAndTheStarsStayInside) {
  EXPECT_DOUBLE_EQ(AboutLinkGlyphView::strokeStyle(18).lineWidth, 1.3125);
  EXPECT_DOUBLE_EQ(AboutLinkGlyphView::strokeStyle(36).lineWidth, 2.625);
  const auto star = AboutLinkGlyph::layers(AboutLinkGlyph::rateOnAppStore);
  ASSERT_EQ(star.size(), 2u);
  EXPECT_FALSE(star[0].fillOpacity.has_value());
  EXPECT_EQ(star[1].ink, std::optional<AboutLinkGlyph::Hue>(AboutLinkGlyph::Hue::yellow));
  const Rect outer = star[0].path.boundingRect(), inner = star[1].path.boundingRect();
  EXPECT_NEAR(outer.minX(), 2, 1e-9);
  EXPECT_NEAR(outer.maxY(), 15.1, 1e-9);
  EXPECT_NEAR(inner.minX(), 6.2, 1e-9);
  EXPECT_NEAR(inner.maxX(), 11.8, 1e-9);
  for (auto glyph : AboutLinkGlyph::allCases)
    for (const auto& layer : AboutLinkGlyph::layers(glyph)) EXPECT_TRUE(Rect(0, 0, 18, 18).contains(layer.path.boundingRect()));
}

class AboutPaneTest : public testing::SettingsViewsFixture {
 protected:
  ~AboutPaneTest() override { AboutPaneExtensions::setProductAcknowledgements(std::nullopt); }
  static std::vector<Acknowledgement> kitEntries() {
    return {{"sqlite", "SQLite", "3", "Public Domain", "Public domain."}, {"icu", "ICU", "72", "Unicode-3.0", "Unicode."}};
  }
  View pane() { return View(AboutSettingsView{&AboutPaneTest::kitEntries}); }
  static std::vector<std::string> buttons(const AXElement& tree) {
    std::vector<std::string> out;
    for (const auto* e : tree.all())
      if (e->role == "AXButton") out.push_back(e->label);
    return out;
  }
};

TEST_F(AboutPaneTest, RowsFollowTheFlavourAndTheStoreIDSetting) {
  struct Case {
    WindowControlBackend backend;
    std::string storeID;
    std::vector<std::string> rows;
  } cases[] = {
      {WindowControlBackend::accessibility, "000000000", {"Website", "Report an Issue", "Privacy Policy", "Open Source Licenses"}},
      {WindowControlBackend::systemEvents, "000000000",
       {"Website", "Report an Issue", "Privacy Policy", "Rate on App Store", "Open Source Licenses"}},
      {WindowControlBackend::systemEvents, "1234", {"Website", "Report an Issue", "Privacy Policy", "Open Source Licenses"}},
  };
  for (const Case& c : cases) {
    ScopedWindowControlBackend scoped(c.backend);
    AboutPaneSettings::setStoreID(c.storeID);
    ViewHarness h(loop, pane(), options(815, 640));
    EXPECT_EQ(buttons(h.accessibility()), c.rows) << c.storeID;
  }
}

TEST_F(AboutPaneTest, TheSheetListsTheKitsEntriesThenTheFullFlavours) {
  AboutPaneExtensions::setProductAcknowledgements(
      AboutPaneExtensions::Provider([] { return std::vector<Acknowledgement>{{"skylight", "SkyKit", "1", "MIT", "MIT."}}; }));
  ViewHarness h(loop, pane(), options(815, 640));
  const AXElement tree = h.accessibility();
  const AXElement* licenses = tree.findByLabel("Open Source Licenses");
  ASSERT_NE(licenses, nullptr);
  licenses->perform();
  h.settle();
  ASSERT_NE(h.sheet(), nullptr);
  auto sheet = h.presentedContent();
  ASSERT_TRUE(sheet);
  const AXElement sheetTree = sheet->accessibility();
  ASSERT_NE(sheetTree.find(AcknowledgementsSheet::identifier), nullptr) << sheetTree.dump();
  std::vector<std::string> rows;
  for (const auto* e : sheetTree.all())
    if (e->role == "AXButton" && e->label.find(", ") != std::string::npos) rows.push_back(e->label);
  EXPECT_EQ(rows, (std::vector<std::string>{"SQLite, Public Domain", "ICU, Unicode-3.0", "SkyKit, MIT"}));
  // One row expands at a time; the expanded one shows its licence.
  const AXElement* icu = sheetTree.findByLabel("ICU, Unicode-3.0");
  ASSERT_NE(icu, nullptr);
  EXPECT_EQ(icu->value, "Collapsed");
  icu->perform();
  sheet->settle();
  EXPECT_TRUE(sheet->findText("Unicode.").exists());
  EXPECT_EQ(sheet->accessibility().findByLabel("ICU, Unicode-3.0")->value, "Expanded");
}

// The header card is the accent surface: a 1-point outline of the accent colour inside its edge over a
// faint wash, where a flat tint would be one colour to its edge. Every row shows the pointing hand.
TEST_F(AboutPaneTest, TheHeaderIsAnAccentSurfaceAndEveryRowShowsThePointingHand) {
  ScopedWindowControlBackend scoped(WindowControlBackend::accessibility);
  ViewHarness h(loop, pane(), options(815, 640));
  const Bitmap image = h.render();
  // The card runs from 24 to 791 across, from 8 down, over no background: the outline at its edge is the
  // accent at 0.15, the wash inside it far fainter.
  const RGBA edge = image.colorAt({24.5, 60}), inside = image.colorAt({40, 60});
  EXPECT_GT(edge.alpha, 0.15);
  EXPECT_LT(inside.alpha, 0.08);
  EXPECT_GT(edge.blue, edge.red) << "the outline is the accent's";
  const AXElement tree = h.accessibility();
  for (const char* title : {"Website", "Report an Issue", "Privacy Policy", "Open Source Licenses"}) {
    const AXElement* row = tree.findByLabel(title);
    ASSERT_NE(row, nullptr) << title;
    h.moveMouse(row->frame.center());
    EXPECT_EQ(h.host().cursor(), std::optional<Cursor>(Cursor::pointingHand)) << title;
  }
}

// Every licence the program ships is the text under which its component is used, the licence its pill
// names by its SPDX id, never a distributor's packaging file or a pointer to a file of the build machine.
TEST(AcknowledgementsTest, EveryShippedEntryCarriesTheLicenceItsPillNames) {
  const auto entries = Acknowledgements::load(ResourceBundles::kit());
  // Words of each licence's own text, by the id on its pill.
  const std::map<std::string, std::vector<std::string>> licenceWords = {
      {"blessing", {"The author disclaims copyright to this source code", "May you share freely, never taking more than you give"}},
      {"MIT", {"Permission is hereby granted, free of charge", "The above copyright notice and this permission notice shall"}},
      {"Apache-2.0", {"Apache License\n                           Version 2.0", "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"}},
      {"curl", {"COPYRIGHT AND PERMISSION NOTICE", "Permission to use, copy, modify, and distribute this software for any purpose"}},
      {"LGPL-2.1-only OR MPL-1.1",
       {"GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 2.1", "MOZILLA PUBLIC LICENSE\n                                Version 1.1"}},
      {"LGPL-2.0-or-later", {"GNU LIBRARY GENERAL PUBLIC LICENSE\n                       Version 2,", "or (at your option) any later version"}},
      {"Bitstream-Vera", {"Bitstream Vera", "the Font Software"}},
  };
  // Each component: its pill and the holder its text names.
  const std::map<std::string, std::pair<std::string, std::string>> components = {
      {"sqlite", {"blessing", "a blessing"}},
      {"nlohmann-json", {"MIT", "Niels Lohmann"}},
      {"openssl", {"Apache-2.0", "The OpenSSL Project Authors"}},
      {"curl", {"curl", "Daniel Stenberg"}},
      {"cairo", {"LGPL-2.1-only OR MPL-1.1", "Cairo is free software"}},
      {"pango", {"LGPL-2.0-or-later", "Red Hat"}},
      {"icu", {"MIT", "Unicode, Inc."}},
      {"dejavu-fonts", {"Bitstream-Vera", "Bitstream, Inc."}},
  };
  // What a packaging file of a distribution says, which no licence does.
  const char* const packaging[] = {"Format: http", "Files:", "Upstream-", "License:", "Debian", "debian/", "/usr/share/"};
  ASSERT_EQ(entries.size(), components.size());
  for (const Acknowledgement& e : entries) {
    ASSERT_TRUE(components.count(e.identity)) << e.identity;
    const auto& [pill, holder] = components.at(e.identity);
    EXPECT_EQ(e.license, pill) << e.identity;
    if (const auto words = licenceWords.find(e.license); words == licenceWords.end()) {
      ADD_FAILURE() << e.identity << ": no licence " << e.license;
    } else {
      for (const std::string& w : words->second) EXPECT_NE(e.text.find(w), std::string::npos) << e.identity << ": " << w;
    }
    EXPECT_NE(e.text.find(holder), std::string::npos) << e.identity << ": " << holder;
    for (const char* marker : packaging) EXPECT_EQ(e.text.find(marker), std::string::npos) << e.identity << ": " << marker;
    // A licence that is no GNU licence names none.
    if (e.license.find("GPL") == std::string::npos) {
      EXPECT_EQ(e.text.find("General Public License"), std::string::npos) << e.identity << ": a GNU licence under " << e.license;
    }
  }
}

}  // namespace
}  // namespace quillmere

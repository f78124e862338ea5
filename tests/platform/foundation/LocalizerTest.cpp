/*
 * Checks how a visible text is found and filled in: a JSON table is parsed, a key is looked up,
 * the caller's English default stands in when the table has no usable entry, and arguments then
 * replace the placeholders. A bad table is an error from fromJSON, whereas forBundle still returns
 * a working localizer and keeps the problem as text. Keys that had to be shown for want of a text
 * go into a static list shared by all instances, so the test that reads it clears it first.
 */
#include "platform/foundation/Localizer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::platform {
namespace {

// Uses EXPECT because ASSERT can only return from a void function. After a bad table the empty
// localizer lets the test run on, and its lookups then give the defaults.
Localizer table(std::string_view json) {
  auto localizer = Localizer::fromJSON(json);
  EXPECT_TRUE(localizer) << (localizer ? "" : localizer.error());
  return localizer ? std::move(localizer).value() : Localizer();
}

TEST(LocalizerTest, TheTableWinsAndTheEnglishDefaultFillsIn) {
  Localizer localizer = table(R"({"menu.quit": "Quit Now", "files": {"one": "a file", "other": "files"}})");
  EXPECT_EQ(localizer.string("menu.quit", "Quit", "status menu"), "Quit Now");
  EXPECT_EQ(localizer.string("menu.about", "About", "status menu"), "About");
  // A plural entry is not a plain text: the plain default is used.
  EXPECT_EQ(localizer.string("files", "Files"), "Files");
  EXPECT_EQ(Localizer().string("menu.quit", "Quit"), "Quit");
}

TEST(LocalizerTest, PluralsPickEnglishForms) {
  const PluralForms defaults("%lld window", "%lld windows");
  Localizer none;
  EXPECT_EQ(none.plural("windows", 1, defaults), "1 window");
  EXPECT_EQ(none.plural("windows", 0, defaults), "0 windows");
  EXPECT_EQ(none.plural("windows", 2, defaults), "2 windows");
  // The form goes by magnitude here, so -1 takes the singular while the number keeps its sign.
  EXPECT_EQ(none.plural("windows", -1, defaults), "-1 window");
  // The optional third form serves zero; without it, as above, zero takes the "other" form.
  EXPECT_EQ(none.plural("windows", 0, {"%lld window", "%lld windows", "No windows"}), "No windows");

  // Forms in the table win over the defaults, and a form without a placeholder simply shows no
  // number.
  Localizer localizer = table(R"({"windows": {"zero": "none", "one": "one window", "other": "%lld windows"}})");
  EXPECT_EQ(localizer.plural("windows", 0, defaults), "none");
  EXPECT_EQ(localizer.plural("windows", 1, defaults), "one window");
  EXPECT_EQ(localizer.plural("windows", 5, defaults), "5 windows");
  // Arguments given explicitly replace the count.
  EXPECT_EQ(none.plural("moved", 2, {"%lld window to %@", "%lld windows to %@"}, "", {2, "Display 2"}),
            "2 windows to Display 2");
}

// Substitution goes through the format once and does not look again at inserted text. In "%@ and
// %@" with "%@" and "x", the first argument stays as a literal "%@" and "x" goes to the second
// placeholder.
TEST(LocalizerTest, ArgumentsAreDataNeverFormats) {
  struct Case {
    const char* format;
    std::vector<LocalizedArgument> arguments;
    const char* expected;
  };
  // Placeholders with no argument left, and conversions that are not supported, stay in the text
  // as written. "%2$@" picks by position, counted from 1. 2.25 is exact in binary, so "%.1f" meets
  // a tie and rounds to the even digit, giving 2.2.
  const Case cases[] = {
      {"Hello %@", {std::string("%s %@ %n %lld")}, "Hello %s %@ %n %lld"},
      {"%@ and %@", {std::string("%@"), std::string("x")}, "%@ and x"},
      {"%lld items", {std::int64_t{42}}, "42 items"},
      {"%d/%i/%ld/%u", {std::int64_t{-1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}}, "-1/2/3/4"},
      {"%2$@ before %1$@", {std::string("one"), std::string("two")}, "two before one"},
      {"100%% of %@", {std::string("it")}, "100% of it"},
      {"%.1f%%", {2.25}, "2.2%"},
      {"%f", {std::int64_t{1}}, "1.000000"},
      {"%@", {2.5}, "2.5"},
      {"%@", {3.0}, "3"},
      {"%lld", {std::string("text for a number")}, "text for a number"},
      {"missing %@ and %lld", {}, "missing %@ and %lld"},
      {"unknown %s %x %", {std::string("a")}, "unknown %s %x %"},
      {"trailing %l", {std::int64_t{1}}, "trailing %l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Localizer::substitute(c.format, c.arguments), c.expected);
  }
  EXPECT_EQ(Localizer().format("greet", "Welcome, %@!", "", {std::string("%s%s%s%n")}), "Welcome, %s%s%s%n!");
}

TEST(LocalizerTest, BadTablesAreReported) {
  // A plural entry needs "other", the form for counts without one of their own, so "one" alone is
  // refused, as is a value that is neither a text nor a set of forms.
  for (const char* bad : {"not json", "[]", R"({"k": 1})", R"({"k": {"one": "x"}})", R"({"k": {"other": 2}})"}) {
    EXPECT_FALSE(Localizer::fromJSON(bad)) << bad;
  }
  TemporaryDirectory temp;
  std::filesystem::create_directories(temp / "strings");
  std::ofstream(temp / "strings" / "en.json") << "{broken";
  // A broken table is reported but does not stop lookups; a bundle with no table at all, checked
  // last, is not a problem.
  Localizer fallback = Localizer::forBundle(Bundle({}, temp.path()));
  EXPECT_FALSE(fallback.loadProblem().empty());
  EXPECT_EQ(fallback.string("k", "Default"), "Default");
  EXPECT_TRUE(Localizer::forBundle(Bundle({}, temp / "nowhere")).loadProblem().empty());
}

TEST(LocalizerTest, TheShippedEnglishTableLoads) {
  Bundle bundle;
  auto path = bundle.resourcePath("en", "json", "strings");
  ASSERT_TRUE(path);
  auto localizer = Localizer::fromFile(*path);
  ASSERT_TRUE(localizer) << localizer.error();
  EXPECT_EQ(Localizer::forBundle(bundle).loadProblem(), "");
}

// A lookup that would show its key is recorded, so that the runs showing the program's surfaces fail on it;
// a key with a text, a real English default, or a default that reads as a text is not.
TEST(LocalizerTest, KeysShownForWantOfATextAreRecorded) {
  // The list outlives a single test, so keys recorded earlier in the process would otherwise show
  // up here.
  Localizer::clearKeysWithoutText();
  const Localizer localizer = table(R"({"dock.preview.close": "Close", "counts": {"one": "a", "other": "b"}})");
  EXPECT_EQ(localizer.string("dock.preview.close", "dock.preview.close"), "Close");
  EXPECT_EQ(localizer.string("menu.about", "About"), "About");
  EXPECT_EQ(localizer.string("Fill", "Fill"), "Fill") << "a text used as its own key";
  EXPECT_EQ(localizer.string("Center 60.5", "Center 60.5"), "Center 60.5") << "a text with a space";
  EXPECT_TRUE(Localizer::keysWithoutText().empty());

  // The three recorded keys equal their default, contain a dot and have no space. "Fill" above has
  // no dot and "Center 60.5" has a space, so both pass as real texts.
  EXPECT_EQ(localizer.string("dock.preview.minimize", "dock.preview.minimize"), "dock.preview.minimize");
  EXPECT_EQ(localizer.format("settings.delay", "settings.delay", "", {std::int64_t{2}}), "settings.delay");
  // Recorded a second time from another instance, yet the list below holds it once.
  EXPECT_EQ(Localizer().string("dock.preview.minimize", "dock.preview.minimize"), "dock.preview.minimize") << "no table";
  EXPECT_EQ(localizer.string("counts.x", "counts.x"), "counts.x");
  EXPECT_EQ(Localizer::keysWithoutText(), (std::vector<std::string>{"dock.preview.minimize", "settings.delay", "counts.x"}))
      << "each key once, in the order met";
  Localizer::clearKeysWithoutText();
  EXPECT_TRUE(Localizer::keysWithoutText().empty());
}

}  // namespace
}  // namespace quillmere::platform

/*
 * Pins down how a DefaultsValue is read and stored. The lenient coerced reads turn one kind into
 * another, while the strict get reads answer only for the kind held. The JSON tests send values
 * through toJSON, text and fromJSON, with dates, data and special doubles written as tagged
 * objects, and also check the date and base64 helpers behind those tags. The last test covers the
 * repair of broken UTF-8.
 */
#include "platform/foundation/DefaultsValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/DefaultsValueJSON.h"

namespace quillmere::platform {
namespace {

using namespace std::chrono_literals;

// One input with the result expected from each of the four coerced reads. An empty asString means
// that the kind has no text form, which differs from the empty text.
struct CoercionCase {
  DefaultsValue value;
  bool asBool;
  std::int64_t asInteger;
  double asDouble;
  std::optional<std::string> asString;
};

TEST(DefaultsValueTest, CoercionsFollowTheUserDefaultsRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Texts are read as far as they parse: "2.5e3x" gives the integer 2, since the digits stop at
  // the point, but the double 2500. Likewise "1e999" gives 1 and infinity. Numbers out of integer
  // range saturate, and NaN gives 0 as an integer but true as a boolean.
  const CoercionCase cases[] = {
      {DefaultsValue(), false, 0, 0.0, std::nullopt},
      {true, true, 1, 1.0, "1"},
      {false, false, 0, 0.0, "0"},
      {0, false, 0, 0.0, "0"},
      {2, true, 2, 2.0, "2"},
      {-1, true, -1, -1.0, "-1"},
      {0.0, false, 0, 0.0, "0"},
      {0.25, true, 0, 0.25, "0.25"},
      {-2.9, true, -2, -2.9, "-2.9"},
      {1e300, true, std::numeric_limits<std::int64_t>::max(), 1e300, "1e+300"},
      {nan, true, 0, nan, "nan"},
      {"YES", true, 0, 0.0, "YES"},
      {"yes", true, 0, 0.0, "yes"},
      {"True", true, 0, 0.0, "True"},
      {"1", true, 1, 1.0, "1"},
      {"2", false, 2, 2.0, "2"},  // only "1" among digit texts reads as true
      {"NO", false, 0, 0.0, "NO"},
      {"on", false, 0, 0.0, "on"},
      {"", false, 0, 0.0, ""},
      {" 42abc", false, 42, 42.0, " 42abc"},
      {"-17.8", false, -17, -17.8, "-17.8"},
      {"+5", false, 5, 5.0, "+5"},
      {"abc", false, 0, 0.0, "abc"},
      {"99999999999999999999", false, std::numeric_limits<std::int64_t>::max(), 1e20, "99999999999999999999"},
      {"-99999999999999999999", false, std::numeric_limits<std::int64_t>::min(), -1e20, "-99999999999999999999"},
      {"2.5e3x", false, 2, 2500.0, "2.5e3x"},
      {"1e999", false, 1, std::numeric_limits<double>::infinity(), "1e999"},
      {DefaultsValue::Data{1, 2}, false, 0, 0.0, std::nullopt},
      {DefaultsValue::Array{1}, false, 0, 0.0, std::nullopt},
      {DefaultsValue::Dictionary{{"a", 1}}, false, 0, 0.0, std::nullopt},
      {DefaultsValue::Date(1s), false, 0, 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.description());
    EXPECT_EQ(c.value.coercedBool(), c.asBool);
    EXPECT_EQ(c.value.coercedInteger(), c.asInteger);
    // NaN is unequal to itself, so the ordinary comparison would fail even for a correct result.
    if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(c.value.coercedDouble()));
    } else {
      EXPECT_DOUBLE_EQ(c.value.coercedDouble(), c.asDouble);
    }
    EXPECT_EQ(c.value.coercedString(), c.asString);
  }
}

TEST(DefaultsValueTest, StrictReadsKeepBooleansAndNumbersApart) {
  DefaultsValue one(1), yes(true), text("true");
  EXPECT_FALSE(one.getBool());
  EXPECT_FALSE(yes.getInteger());
  EXPECT_FALSE(text.getBool());
  EXPECT_TRUE(yes.isBool());
  // Equality also looks at the kind, so 1, 1.0 and true are three different values.
  EXPECT_NE(one, DefaultsValue(1.0));
  EXPECT_NE(DefaultsValue(true), DefaultsValue(1));
  EXPECT_EQ(DefaultsValue(std::vector<std::string>{"a", "b"}).getStringArray(), (std::vector<std::string>{"a", "b"}));
  // One element that is not text makes the whole read fail; the 1 is neither skipped nor
  // converted.
  EXPECT_FALSE((DefaultsValue(DefaultsValue::Array{"a", 1}).getStringArray()));
}

TEST(DefaultsValueJSONTest, EveryKindSurvivesTheRoundTrip) {
  // A date before 1970 with a fraction catches rounding toward zero, which would turn -1.5 seconds
  // into -1.
  const DefaultsValue::Date beforeEpoch{std::chrono::duration_cast<DefaultsValue::Date::duration>(-1500ms)};
  const DefaultsValue::Date withNanos{std::chrono::duration_cast<DefaultsValue::Date::duration>(
      std::chrono::nanoseconds(1'767'225'600'123'456'789))};
  // The two integer limits would come back changed if they passed through a double.
  const DefaultsValue values[] = {
      DefaultsValue(),
      true,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      1.0,  // stays a double, not an integer
      -0.5,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      "text with \"quotes\" and \xC3\xA9",
      DefaultsValue::Data{},
      DefaultsValue::Data{0, 1, 2, 253, 254, 255, 0x80},
      beforeEpoch,
      withNanos,
      DefaultsValue::Array{1, "two", DefaultsValue::Array{}, DefaultsValue::Dictionary{}},
      // Dictionaries that look like tags must stay dictionaries.
      DefaultsValue::Dictionary{{"$data", "AAAA"}},
      DefaultsValue::Dictionary{{"$date", "2026-01-01T00:00:00Z"}},
      DefaultsValue::Dictionary{{"$dict", DefaultsValue::Dictionary{{"$x", 1}}}},
      DefaultsValue::Dictionary{{"$data", "AAAA"}, {"other", 1}},
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value.description());
    nlohmann::json json = toJSON(value);
    // Going through the dumped text, and not just the JSON object, also tests number formatting
    // and string escapes.
    DefaultsValue back = fromJSON(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(back, value) << json.dump();
  }
  DefaultsValue nanBack = fromJSON(nlohmann::json::parse(toJSON(std::nan("")).dump()));
  ASSERT_TRUE(nanBack.getDouble());
  EXPECT_TRUE(std::isnan(*nanBack.getDouble()));
}

// A tag whose payload does not fit is kept as an ordinary dictionary with its one entry, so
// nothing is lost and nothing throws.
TEST(DefaultsValueJSONTest, BadTagPayloadsStayPlainDictionaries) {
  for (const char* text : {R"({"$data": "not base64!"})", R"({"$date": "yesterday"})", R"({"$double": "1.5"})",
                           R"({"$dict": 3})", R"({"$data": "QQ="})"}) {
    SCOPED_TRACE(text);
    auto json = nlohmann::json::parse(text);
    DefaultsValue value = fromJSON(json);
    ASSERT_NE(value.getDictionary(), nullptr);
    EXPECT_EQ(value.getDictionary()->size(), 1u);
  }
  // This is 2^64 - 1, too large for a signed 64-bit integer, so it is kept as a double.
  EXPECT_EQ(fromJSON(nlohmann::json::parse("18446744073709551615")), DefaultsValue(18446744073709551615.0));
}

TEST(DefaultsValueJSONTest, DatesUseOneStrictUTCForm) {
  EXPECT_EQ(formatISO8601(DefaultsValue::Date{}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(formatISO8601(DefaultsValue::Date{std::chrono::duration_cast<DefaultsValue::Date::duration>(1767225600500ms)}),
            "2026-01-01T00:00:00.5Z");
  // One millisecond before the epoch belongs to the previous day, so the seconds must round down
  // and the fraction stay positive.
  EXPECT_EQ(formatISO8601(DefaultsValue::Date{std::chrono::duration_cast<DefaultsValue::Date::duration>(-1ms)}),
            "1969-12-31T23:59:59.999Z");
  EXPECT_TRUE(parseISO8601("2024-02-29T23:59:59.000000001Z"));
  // These fail on the calendar (2023 is no leap year), the ranges, the separator, the missing Z, a
  // fraction of no or ten digits, trailing text, and a year past 2262, where a 64-bit count of
  // nanoseconds ends.
  for (const char* bad : {"2023-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-01-01T24:00:00Z", "2026-01-01 00:00:00Z",
                          "2026-01-01T00:00:00", "2026-01-01T00:00:00.Z", "2026-01-01T00:00:00.1234567890Z",
                          "2026-01-01T00:00:00Zjunk", "3000-01-01T00:00:00Z"}) {
    EXPECT_FALSE(parseISO8601(bad)) << bad;
  }
}

TEST(DefaultsValueJSONTest, Base64IsStrict) {
  EXPECT_EQ(base64Encode({'f', 'o', 'o', 'b'}), "Zm9vYg==");
  EXPECT_EQ(base64Decode("Zm9vYg=="), (DefaultsValue::Data{'f', 'o', 'o', 'b'}));
  // These have missing or misplaced padding, a space, or stray bits: in "Yh==" the h leaves a 1 in
  // the four bits that the single byte does not use, where "Yg==" leaves zeros.
  for (const char* bad : {"Zm9", "Zm9vYg=", "Zm=vYg==", "Zm9vYh==", "Zm 9"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(DefaultsValueTest, SanitizedUtf8ReplacesOnlyBrokenSequences) {
  EXPECT_EQ(sanitizedUtf8("plain \xE2\x82\xAC \xF0\x9F\x98\x80"), "plain \xE2\x82\xAC \xF0\x9F\x98\x80");
  // The literal is split because b is a hex digit and would otherwise become part of the \xFF
  // escape.
  EXPECT_EQ(sanitizedUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // The two bytes of the broken sequence become one replacement character, U+FFFD, not one for
  // each byte.
  EXPECT_EQ(sanitizedUtf8("\xE2\x82"), "\xEF\xBF\xBD");             // truncated
  EXPECT_EQ(sanitizedUtf8("\xC0\xAF"), "\xEF\xBF\xBD");             // overlong
  EXPECT_EQ(sanitizedUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD");         // surrogate
}

}  // namespace
}  // namespace quillmere::platform

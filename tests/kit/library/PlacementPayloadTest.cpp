/*
 * Pins the stored text of a workspace slot's placement: what encoded() writes, what decode()
 * accepts, and that the second undoes the first. Encoding is checked against fixed fragments and
 * against a document built separately with nlohmann::json, while decoding runs through a table of
 * texts that must or must not be read. Either call can come back without a value, which is how
 * refusal shows. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "kit/library/WorkspaceSlotPlacementPayload.h"

namespace quillmere {
namespace {

using Payload = WorkspaceSlotPlacementPayload;

TEST(PlacementPayload, TheSmallestPayloadHasExactlyTheFourNumbers) {
  Payload p{.x = 0, .y = 0, .width = 0.5, .height = 1};
  auto text = p.encoded();
  ASSERT_TRUE(text);
  auto json = nlohmann::json::parse(*text);
  // The optional members are unset, so a size of 4 also shows that none of them is written as
  // null.
  EXPECT_EQ(json.size(), 4u);
  for (const char* key : {"x", "y", "width", "height"}) EXPECT_TRUE(json.contains(key)) << key;
  EXPECT_EQ(text->find(' '), std::string::npos);  // compact
  auto back = Payload::decode(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
}

TEST(PlacementPayload, OptionalMembersRoundTripAndAbsentOnesAreLeftOut) {
  Payload p{.x = 0.1, .y = 0.2, .width = 1.0 / 3, .height = 0.75};
  p.recordedFrame = platform::Rect(10, 20, 300, 400);
  p.placementLayoutID = "layout.place.custom.A";
  p.desktop = Payload::Desktop{"D-1", 3};
  // Set to false on purpose: a writer that tested the value instead of its presence would drop the
  // member.
  p.isFullScreen = false;
  auto text = p.encoded();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"isFullScreen\":false"), std::string::npos);
  // The frame is nested as origin then size, and whole doubles keep their ".0".
  EXPECT_NE(text->find("\"recordedFrame\":[[10.0,20.0],[300.0,400.0]]"), std::string::npos) << *text;
  auto back = Payload::decode(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);

  p.isFullScreen.reset();
  EXPECT_EQ(p.encoded()->find("isFullScreen"), std::string::npos);
}

// The text a row holds is what the JSON library writes for the same document, byte for byte: rows
// written before and after read alike, and the copy compares equal.
TEST(PlacementPayload, EncodesAsTheJSONLibraryWritesTheDocument) {
  // Builds the expected text independently of encoded(). The library's default object keeps its
  // keys sorted, so the order of the assignments here does not matter, but encoded() has to write
  // its members in that sorted order to match.
  auto document = [](const Payload& p) {
    nlohmann::json object = nlohmann::json::object();
    object["x"] = p.x;
    object["y"] = p.y;
    object["width"] = p.width;
    object["height"] = p.height;
    if (p.recordedFrame)
      object["recordedFrame"] = nlohmann::json::array({nlohmann::json::array({p.recordedFrame->origin.x, p.recordedFrame->origin.y}),
                                                       nlohmann::json::array({p.recordedFrame->size.width, p.recordedFrame->size.height})});
    if (p.placementLayoutID) object["placementLayoutID"] = *p.placementLayoutID;
    if (p.desktop) object["desktop"] = nlohmann::json{{"uuid", p.desktop->uuid}, {"ordinal", p.desktop->ordinal}};
    if (p.isFullScreen) object["isFullScreen"] = *p.isFullScreen;
    // An indent of -1 gives the compact form. The replace handler writes U+FFFD for invalid UTF-8,
    // where the default handler would throw on the broken bytes below.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  std::vector<Payload> payloads{
      Payload{.x = 0, .y = 0, .width = 0.5, .height = 1},
      Payload{.x = -0.0, .y = 1e-300, .width = 1.0 / 3, .height = 123456789.125},
      Payload{.x = 0.1, .y = 0.2, .width = 2e21, .height = -7,
              .recordedFrame = platform::Rect(-10.5, 20, 300, 400), .placementLayoutID = "layout.place.custom.A",
              .desktop = Payload::Desktop{"D-1", -3}, .isFullScreen = true},
      Payload{.x = 0, .y = 0, .width = 1, .height = 1, .placementLayoutID = std::string("quote \" back \\ tab \t \x01 \xff\xfe end"),
              .desktop = Payload::Desktop{"\xc3\xa9t\xc3", 0}, .isFullScreen = false},
  };
  for (const Payload& p : payloads) {
    auto text = p.encoded();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, document(p));
  }
}

// The four numbers are required and may not be null or text. Member order and unknown members do
// not matter. An optional member may be null, but otherwise needs its exact shape: a flat frame,
// an ordinal of 1.5 or a flag given as 1 refuses the whole text.
TEST(PlacementPayload, DecodingFollowsTheMemberRules) {
  struct Case {
    const char* text;
    bool decodes;
  } cases[] = {
      {"{}", false},
      {R"({"x":0,"y":0,"width":1})", false},
      {R"({"x":0,"y":0,"width":1,"height":null})", false},
      {R"({"x":"0","y":0,"width":1,"height":1})", false},
      {R"({"height":1,"width":1,"y":0,"x":0,"other":[1,2]})", true},
      {R"({"x":0,"y":0,"width":1,"height":1,"recordedFrame":null,"desktop":null})", true},
      {R"({"x":0,"y":0,"width":1,"height":1,"recordedFrame":[10,20,300,400]})", false},
      {R"({"x":0,"y":0,"width":1,"height":1,"recordedFrame":[[10,20]]})", false},
      {R"({"x":0,"y":0,"width":1,"height":1,"desktop":{"uuid":"u"}})", false},
      {R"({"x":0,"y":0,"width":1,"height":1,"desktop":{"uuid":"u","ordinal":1.5}})", false},
      {R"({"x":0,"y":0,"width":1,"height":1,"placementLayoutID":5})", false},
      {R"({"x":0,"y":0,"width":1,"height":1,"isFullScreen":1})", false},
      {"[1,2,3,4]", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Payload::decode(c.text).hasValue(), c.decodes) << c.text;

  // The table sees only whether a text decodes, so this checks that each number of the frame lands
  // in its place.
  auto frame = Payload::decode(R"({"x":0,"y":0,"width":1,"height":1,"recordedFrame":[[10,20],[300,400]]})");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->recordedFrame, platform::Rect(10, 20, 300, 400));
}

TEST(PlacementPayload, ANumberThatIsNotFiniteCannotBeWritten) {
  // JSON has no form for infinity or NaN, so there is no text at all, even when the bad number
  // sits inside the optional frame.
  EXPECT_FALSE((Payload{.x = std::numeric_limits<double>::infinity(), .width = 1, .height = 1}.encoded()));
  Payload p{.width = 1, .height = 1};
  p.recordedFrame = platform::Rect(0, std::numeric_limits<double>::quiet_NaN(), 1, 1);
  EXPECT_FALSE(p.encoded());
  Payload nan{.x = std::numeric_limits<double>::quiet_NaN()};
  // Equality follows that of doubles: a payload holding NaN differs even from itself.
  EXPECT_NE(nan, nan);
}

TEST(PlacementPayload, NumbersReadBackExactly) {
  // 0.1 + 0.2 is 0.30000000000000004, which takes 17 significant digits; a writer that kept 16
  // would read back 0.3.
  Payload p{.x = 0.1 + 0.2, .y = 1e-300, .width = 123456789.123456789, .height = -0.0};
  auto back = Payload::decode(*p.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, p.x);
  EXPECT_EQ(back->y, p.y);
  EXPECT_EQ(back->width, p.width);
}

}  // namespace
}  // namespace quillmere

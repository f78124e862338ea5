/*
 * Covers the backup document in both directions: decoding bytes into a LibraryBackup, and building
 * one from a runtime snapshot to encode it. The decoding tests change a minimal valid document and
 * look at the defaults or the error that results. The export tests start from richSnapshot(),
 * whose contents are entered out of order so that sorting is visible. The round trip joins the
 * two, because decoded bytes must encode to the same bytes again.
 */
#include <gtest/gtest.h>

#include "BackupTestSupport.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere::testing_support {
namespace {

using nlohmann::json;

// Decodes the bytes and returns the error thrown, so that callers can compare its kind and details
// with ==.
LibraryBackupError errorOf(const std::string& bytes) {
  try {
    LibraryBackupImporter::decode(bytes);
  } catch (const LibraryBackupError& e) {
    return e;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
  // needed. The error returned below is a filler that matches none of the expected ones.
  ADD_FAILURE() << "decoded: " << bytes.substr(0, 80);
  return LibraryBackupError::duplicate("<none>");
}

TEST(BackupFormatTest, OptionalMembersAndTheirDefaults) {
  auto doc = minimalBackup();
  auto b = decodeJSON(doc);
  EXPECT_TRUE(b.cycles.empty());
  // A null list of cycles reads the same as an absent one.
  doc["cycles"] = nullptr;
  EXPECT_TRUE(decodeJSON(doc).cycles.empty());

  doc["behavior"] = json::object();
  auto behavior = decodeJSON(doc).behavior;
  EXPECT_EQ(behavior, LibraryBackup::BehaviorDTO{}) << "an empty behaviour object reads as the defaults";
  EXPECT_FALSE(behavior.switcherEnabled);

  // The single enableHapticFeedback switch fills in for the separate haptic members the document
  // leaves out, while one that is present keeps its own value. Here the gesture and dock gesture
  // haptics read true and the palette's stays false.
  doc["behavior"] = {{"enableHapticFeedback", true}, {"paletteHapticsEnabled", false}};
  behavior = decodeJSON(doc).behavior;
  EXPECT_TRUE(behavior.gestureHapticsEnabled);
  EXPECT_FALSE(behavior.paletteHapticsEnabled);
  EXPECT_TRUE(behavior.dockGestureHapticsEnabled);
  // Null counts as absent for the single switch and for an ordinary member alike.
  doc["behavior"] = {{"enableHapticFeedback", nullptr}, {"switcherEnabled", nullptr}};
  behavior = decodeJSON(doc).behavior;
  EXPECT_FALSE(behavior.dockPreviewHapticsEnabled);
  EXPECT_FALSE(behavior.switcherEnabled);

  doc = minimalBackup();
  doc["triggerSettings"]["gesturePresentation"] = "sparkly";
  // Unknown members are passed over, both at the top level and inside the palette.
  doc["unknownMember"] = {1, 2, 3};
  doc["palette"]["extra"] = "ignored";
  auto t = decodeJSON(doc).triggerSettings;
  EXPECT_EQ(t.gesturePresentation, "sparkly") << "names are kept as text; the replace applies the fall-back";
  // An absent gestureTiming stays unset instead of taking a default, and a null level is kept as
  // an empty optional in its place, so the positions of later levels do not shift.
  EXPECT_FALSE(t.gestureTiming);
  EXPECT_EQ(decodeJSON(doc).gestures.levels, (std::vector<std::optional<std::string>>{std::nullopt, "control"}));
}

TEST(BackupFormatTest, MalformedDocumentsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
  };
  // Each case spoils one thing in a document that otherwise decodes. Wrong types are not
  // converted, so "1" is no keyCode. Flags are read as a signed 64-bit number, so
  // 18446744073709551615, which is 2^64 - 1, does not fit.
  const Case cases[] = {
      {"no version", [](json& d) { d.erase("version"); }},
      {"version as text", [](json& d) { d["version"] = "1"; }},
      {"missing layouts", [](json& d) { d.erase("layouts"); }},
      {"null palette", [](json& d) { d["palette"] = nullptr; }},
      {"delay as text", [](json& d) { d["behavior"]["dockPreviewShowDelay"] = "0.2"; }},
      {"keyCode as text", [](json& d) { d["shortcuts"]["a"] = {{"keyCode", "1"}, {"modifierFlags", 0}}; }},
      {"fractional keyCode", [](json& d) { d["shortcuts"]["a"] = {{"keyCode", 1.5}, {"modifierFlags", 0}}; }},
      {"flags beyond 64 bits", [](json& d) { d["shortcuts"]["a"] = {{"keyCode", 1}, {"modifierFlags", 18446744073709551615u}}; }},
      {"legacy switch of the wrong type", [](json& d) { d["behavior"]["enableHapticFeedback"] = 1; }},
      {"member that is not text", [](json& d) { d["palette"]["actions"] = {1}; }},
      {"binding that is not text", [](json& d) { d["gestures"]["bindings"]["swipeLeft"] = {{"0", 5}}; }},
      {"level of the wrong type", [](json& d) { d["gestures"]["levels"] = {true}; }},
      {"layout without rectangle", [](json& d) { d["layouts"] = {{{"actionID", "layout.place.custom.a"}, {"name", "n"}}}; }},
      {"workspace without autoApply", [](json& d) {
         d["workspaces"] = {{{"actionID", "workspace.place.a"}, {"name", "n"}, {"content", {{"slots", json::array()}}}}};
       }},
      {"top level array", [](json& d) { d = json::array({d}); }},
  };
  for (const auto& c : cases) {
    auto doc = minimalBackup();
    c.change(doc);
    EXPECT_EQ(errorOf(doc.dump()), LibraryBackupError::malformed()) << c.what;
  }
  // Besides broken syntax and bytes that are not UTF-8, this holds 1e999, which is well-formed
  // JSON but too large for a double.
  for (const char* bytes : {"", "not json", "{\"version\": 1,", "[1e999]", "{\"version\": 1e999}", "\xff\xfe"})
    EXPECT_EQ(errorOf(bytes), LibraryBackupError::malformed()) << bytes;
  std::string text = minimalBackup().dump();
  // The number is spliced in as text because a json value cannot hold 1e999. The 21 characters
  // replaced are the member with its value 0.5, so this relies on dump() writing no spaces and on
  // that value in minimalBackup().
  text.replace(text.find("\"customRelativeX\":0.5"), 21, "\"customRelativeX\":1e999");
  EXPECT_EQ(errorOf(text), LibraryBackupError::malformed()) << "a number past double's range is refused";
  EXPECT_EQ(errorOf(std::string(100000, '[')), LibraryBackupError::malformed()) << "deep nesting is refused before parsing";
  EXPECT_EQ(errorOf(std::string(LibraryBackupImporter::maximumFileSize + 1, ' ')), LibraryBackupError::malformed());
}

TEST(BackupFormatTest, TheVersionIsCheckedFirst) {
  // Both members are wrong here and the version has to win: a document of another format is
  // reported as such, with the version found and the one supported, and not as malformed.
  EXPECT_EQ(errorOf(R"({"version": 2, "layouts": "not even an array"})"), LibraryBackupError::unsupportedVersion(2, 1));
  EXPECT_EQ(errorOf(R"({"layouts": []})"), LibraryBackupError::malformed());
}

// A snapshot that fills most kinds of content. Layout B is entered before A, workspace Z before Y,
// cycle b before a, and level 1 before 0, so a sorted export cannot come from the order of entry.
LibraryRuntimeSnapshot richSnapshot() {
  LibraryRuntimeSnapshot s;
  s.customLayouts[ActionID("layout.place.custom.B")] = {"Later", GridRect(6, 0, 6, 12), 20, 30};
  s.customLayouts[ActionID("layout.place.custom.A")] = {"Earlier", GridRect(0, 0, 6, 12), 10, 40};
  // Both workspaces have 5 as their first time, which leaves the action id to decide their order.
  LibraryRuntimeSnapshot::Workspace w1{ActionID("workspace.place.Z"), "Z", {}, 5, 5};
  LibraryRuntimeSnapshot::Workspace w2{ActionID("workspace.place.Y"), "Y", {}, 5, 6};
  WorkspaceSlot slot;
  slot.id = *UUID::parse("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
  slot.app = AppIdentifier{"com.example.a", "A"};
  slot.frameFraction = NormalizedRect(0.1, 0.2, 0.3, 0.4);
  slot.recordedFrame = platform::Rect(1, 2, 300, 400);
  slot.placementLayoutID = ActionID("layout.place.custom.A");
  slot.desktop = WorkspaceDesktop{"D1", 2};
  w1.content.slots = {slot};
  w1.content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::wake, WorkspaceTrigger::login};
  w1.content.launchMissingApps = true;
  w1.content.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 1728, 1117), true, "UUID-1", "Built-in", std::nullopt}}};
  s.workspaces = {w1, w2};
  s.cycles[ActionID("layout.cycle.user-b")] = {"B", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.custom.A")}, false, 0};
  s.cycles[ActionID("layout.cycle.user-a")] = {"A", {ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center")}, false, 0};
  // The true marks this cycle as built in, which keeps it out of the export.
  s.cycles[ActionID("layout.cycle.maximize")] = {"Cycle Maximize", {ActionID("layout.place.preset.fill")}, true, 0};
  s.paletteConfig.orderedActionIDs = {ActionID("layout.place.custom.A"), ActionID("layout.place.preset.fill")};
  s.shortcutBindings[ActionID("layout.place.custom.A")] = {18, 0x1C0000};
  s.shortcutBindings[ActionID("core.screen.left")] = {123, 0xFFFFFFFFFFFFFFFF};
  s.gestureMappings["swipeLeft"][1] = ActionID("layout.cycle.user-a");
  s.gestureMappings["swipeLeft"][0] = ActionID("__gesture_disabled__");
  s.behavior.switcherEnabled = true;
  return s;
}

TEST(BackupExportTest, TheDocumentHasAFixedShapeAndOrder) {
  LibraryBackup b(richSnapshot());
  auto doc = json::parse(b.encoded());
  EXPECT_EQ(doc["layouts"][0]["actionID"], "layout.place.custom.A") << "earlier creation first";
  EXPECT_EQ(doc["workspaces"][0]["actionID"], "workspace.place.Y") << "equal times by action id";
  ASSERT_EQ(doc["cycles"].size(), 2u) << "built-in cycles are left out";
  EXPECT_EQ(doc["cycles"][0]["actionID"], "layout.cycle.user-a");
  // The flags with all 64 bits set are written as the signed number -1, since the importer refuses
  // the unsigned form.
  EXPECT_EQ(doc["shortcuts"]["core.screen.left"]["modifierFlags"], -1);
  EXPECT_EQ(doc["gestures"]["bindings"]["swipeLeft"]["1"], "layout.cycle.user-a");
  EXPECT_EQ(doc["gestures"]["levels"], json::parse(R"([null, "control"])"));
  EXPECT_EQ(doc["behavior"]["switcherEnabled"], true);
  // An unset optional is left out of the document, not written as null.
  EXPECT_FALSE(doc["triggerSettings"].contains("gestureTiming"));
  // The export does not write the single haptic switch, although the importer still reads it.
  EXPECT_FALSE(doc["behavior"].contains("enableHapticFeedback"));
  // Index 1 is workspace Z, because Y sorts before it. Its triggers come out as login, then wake,
  // whatever the order they were entered in.
  EXPECT_EQ(doc["workspaces"][1]["content"]["triggers"], json::parse(R"(["login", "wake"])"));
  EXPECT_EQ(doc["workspaces"][1]["content"]["slots"][0]["id"], "6F9619FF-8B86-D011-B42D-00CF4FC964FF");

  // With nothing left to export, the collections are still written, as an empty array or object.
  LibraryRuntimeSnapshot onlyBuiltins;
  onlyBuiltins.cycles[ActionID("layout.cycle.maximize")] = {"Cycle Maximize", {}, true, 0};
  auto empty = json::parse(LibraryBackup(onlyBuiltins).encoded());
  EXPECT_EQ(empty["cycles"], json::array());
  EXPECT_EQ(empty["shortcuts"], json::object());
  EXPECT_EQ(empty["behavior"]["switcherEnabled"], false);
}

TEST(BackupExportTest, BytesAreStableAndRoundTrip) {
  const auto s = richSnapshot();
  const std::string first = LibraryBackup(s).encoded();
  // The second snapshot is built anew, so equal bytes mean that nothing particular to one object
  // or one moment enters the text.
  EXPECT_EQ(LibraryBackup(richSnapshot()).encoded(), first) << "same library, same bytes";
  EXPECT_EQ(LibraryBackupImporter::decode(first).encoded(), first) << "read back and written again, the same bytes";
  EXPECT_EQ(LibraryBackupImporter::decode(first), LibraryBackup(s));
}

// JSON cannot hold infinity or NaN, and nlohmann::json would write null in their place. The export
// throws instead, also for a number deep inside a workspace slot.
TEST(BackupExportTest, NumbersThatAreNotFiniteAreRefused) {
  auto s = richSnapshot();
  s.paletteConfig.customRelativeX = std::numeric_limits<double>::infinity();
  EXPECT_THROW(LibraryBackup(s).encoded(), LibraryBackupEncodingError);
  s = richSnapshot();
  s.workspaces[0].content.slots[0].frameFraction.width = std::nan("");
  EXPECT_THROW(LibraryBackup(s).encoded(), LibraryBackupEncodingError);
}

}  // namespace
}  // namespace quillmere::testing_support

/*
 * Takes backup documents through the importer's steps and pins what each step drops, changes or
 * refuses, and how a refusal is worded. The order is decode, pruneReferences, cleanNames,
 * validate: pruning removes references to things that do not exist outside the file, cleaning
 * edits the names in place, and validation judges what is left. A PrunedBackup carries the result
 * from one step to the next. Refusals are thrown as LibraryBackupError, which the helpers turn
 * into a value or a text that the tables can compare.
 */
#include <gtest/gtest.h>

#include "kit/vocabulary/UUID.h"

#include "BackupTestSupport.h"

namespace quillmere::testing_support {
namespace {

using nlohmann::json;

// The ids that exist without the file defining them. A case that is meant to pass may refer only
// to these or to ids its own document defines.
const LibraryBackupImporter::KnownActionIDs kKnown{"layout.place.preset.fill", "layout.place.preset.leftHalf",
                                                   "layout.place.preset.center", "layout.cycle.maximize",
                                                   "__gesture_disabled__", "switcher.allWindows"};

// Decoding comes first, so a document of the wrong shape throws here before any pruning.
LibraryBackupImporter::PrunedBackup prune(const json& doc) {
  return LibraryBackupImporter::pruneReferences(decodeJSON(doc), kKnown);
}

// Returns the error of a refused file, or nullopt when it passes. Pruning runs inside the try, so
// an error from decoding is returned like one from validation. Names are not cleaned on this path;
// importReason does that.
std::optional<LibraryBackupError> validationError(const json& doc) {
  try {
    LibraryBackupImporter::validate(prune(doc), &kKnown);
  } catch (const LibraryBackupError& e) {
    return e;
  }
  return std::nullopt;
}

// `count` slots of distinct ids, and a display topology of `count` displays.
json slots(int count) {
  json list = json::array();
  // The ids are random because a repeated slot id is refused as a duplicate, which would hide the
  // limit on their number.
  for (int i = 0; i < count; ++i) list.push_back(slotJSON(UUID::random().uppercaseText()));
  return list;
}
// Returns the whole topology object and not just its list. The displays are 100 wide and stand
// side by side, so the third starts at x 200, and only the first is primary.
json displays(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"frame", {{i * 100, 0}, {100, 100}}}, {"isPrimary", i == 0}});
  return {{"displays", std::move(list)}};
}

// The id doubles as the name. The members are taken as given, so a test can repeat one or leave
// too few.
json cycle(const std::string& id, std::vector<std::string> members) {
  return {{"actionID", id}, {"name", id}, {"sortOrder", 0}, {"members", std::move(members)}};
}

TEST(ImporterPruneTest, UnknownOutsideReferencesAreDroppedAndCounted) {
  auto doc = minimalBackup();
  doc["palette"]["actions"] = {"layout.place.preset.fill", "layout.place.preset.gone", "layout.place.custom.X"};
  // Both cycles name one unknown layout. The first keeps two members and stays. The second is left
  // with one, too few for a cycle, and is dropped, which in turn removes the palette and shortcut
  // references to it made below.
  doc["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.leftHalf", "layout.place.preset.gone"}),
                               cycle("layout.cycle.user-2", {"layout.place.preset.fill", "layout.place.preset.missing"})});
  doc["palette"]["actions"].push_back("layout.cycle.user-2");
  doc["shortcuts"]["layout.cycle.user-2"] = {{"keyCode", 1}, {"modifierFlags", 0}};
  doc["gestures"]["bindings"]["dock.swipeUp"] = {{"0", "nothing.known"}};
  doc["gestures"]["bindings"]["swipeLeft"] = {{"0", "nothing.known"}};
  auto pruned = prune(doc);
  // References are listed cycles first, then palette, shortcuts and gestures, with repeats kept:
  // "gone" stands once for the first cycle and once for the palette. The cycles have to come
  // first, since only then is it known whether a reference to one still holds. The second cycle is
  // listed for the palette entry and the shortcut that named it, not for its own removal.
  EXPECT_EQ(pruned.skippedReferences,
            (std::vector<std::string>{"layout.place.preset.gone", "layout.place.preset.missing", "layout.place.preset.gone",
                                      "layout.cycle.user-2", "layout.cycle.user-2", "nothing.known"}));
  const auto& b = pruned.backup;
  // The custom layout X is of a family that files define themselves. Pruning leaves such a
  // reference in place, so that validate can report it as dangling instead of letting it vanish.
  EXPECT_EQ(b.palette.actions, (std::vector<std::string>{"layout.place.preset.fill", "layout.place.custom.X"}))
      << "a file reference is kept even when undefined";
  ASSERT_EQ(b.cycles.size(), 1u);
  EXPECT_EQ(b.cycles[0].members, (std::vector<std::string>{"layout.place.preset.fill", "layout.place.preset.leftHalf"}));
  // This gesture goes as a whole and adds nothing to the skipped list, which is why
  // "nothing.known" is listed once although two gestures name it.
  EXPECT_EQ(b.gestures.bindings.count("dock.swipeUp"), 0u);
  EXPECT_TRUE(b.gestures.bindings.at("swipeLeft").empty()) << "the gesture stays, without bindings";
  EXPECT_TRUE(b.shortcuts.empty());
}

TEST(ImporterValidateTest, TheValidationTable) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    // Empty when the file has to pass.
    std::optional<LibraryBackupError> expected;
  };
  // Written in lower case, while the duplicate error below names it in upper case: the error shows
  // the importer's own form of the id and not the file's spelling.
  const std::string slot = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
  std::vector<std::string> twelve, thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back("layout.place.custom." + std::to_string(i));
  // The first twelve of the thirteen ids, so the two palette cases differ by a single card, on
  // either side of the limit of 12.
  twelve.assign(thirteen.begin(), thirteen.begin() + 12);
  // Defines the layouts that the palette cases refer to. Without this the references would dangle,
  // and the count would not be what decides.
  auto withLayouts = [](json& d, const std::vector<std::string>& ids) {
    for (const auto& id : ids) d["layouts"].push_back(layoutJSON(id));
  };
  const Case cases[] = {
      {"a consistent file", [](json& d) {
         d["layouts"].push_back(layoutJSON("layout.place.custom.A"));
         d["palette"]["actions"] = {"layout.place.custom.A", "layout.place.preset.fill"};
         d["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.custom.A", "layout.place.preset.fill"})});
         // References may form a chain inside the file: this gesture points to a cycle whose
         // members include a layout defined above. With two levels, the keys "0" and "1" are both
         // in range.
         d["gestures"]["bindings"]["swipeLeft"] = {{"1", "layout.cycle.user-1"}, {"0", "__gesture_disabled__"}};
         d["shortcuts"]["switcher.allWindows"] = {{"keyCode", 48}, {"modifierFlags", 1048576}};
       }, std::nullopt},
      {"undefined custom layout", [](json& d) { d["palette"]["actions"] = {"layout.place.custom.nope"}; },
       LibraryBackupError::danglingReference("layout.place.custom.nope")},
      {"duplicate layout", [](json& d) {
         d["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.A")};
       }, LibraryBackupError::duplicate("layout.place.custom.A")},
      {"slot id twice across workspaces", [slot](json& d) {
         // Slot ids must be unique in the whole file, so one slot in each of two workspaces is
         // enough to clash.
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1", json::array({slotJSON(slot)})),
                                         workspaceJSON("workspace.place.2", json::array({slotJSON(slot)}))});
       }, LibraryBackupError::duplicate("6F9619FF-8B86-D011-B42D-00CF4FC964FF")},
      {"a thousand slots", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.1", slots(1000))}); }, std::nullopt},
      {"a thousand and one slots", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.1", slots(1001))}); },
       LibraryBackupError::workspaceTooLarge("workspace.place.1", "slots", 1001, 1000)},
      {"sixty-four displays", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         // The limit is 64 displays; this case sits on it and the next one is a single display
         // past it.
         d["workspaces"][0]["content"]["displayTopology"] = displays(64);
       }, std::nullopt},
      {"sixty-five displays", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(65);
       }, LibraryBackupError::workspaceTooLarge("workspace.place.1", "displays", 65, 64)},
      {"twelve palette cards", [&](json& d) { withLayouts(d, twelve); d["palette"]["actions"] = twelve; }, std::nullopt},
      {"thirteen palette cards", [&](json& d) { withLayouts(d, thirteen); d["palette"]["actions"] = thirteen; },
       LibraryBackupError::malformed()},
      {"layout of the wrong family", [](json& d) { d["layouts"] = json::array({layoutJSON("workspace.place.A")}); }, LibraryBackupError::malformed()},
      {"workspace of the wrong family", [](json& d) { d["workspaces"] = json::array({workspaceJSON("layout.place.custom.A")}); },
       LibraryBackupError::malformed()},
      {"built-in cycle id", [](json& d) {
         // This id is in kKnown, so a file may refer to the cycle but may not define it. Both
         // members are known, which keeps pruning from dropping the cycle before validate sees it.
         d["cycles"] = json::array({cycle("layout.cycle.maximize", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
       }, LibraryBackupError::malformed()},
      {"repeated cycle member", [](json& d) {
         // Two entries are enough to survive pruning, so the cycle reaches validate and is refused
         // for the repeat.
         d["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.fill"})});
       }, LibraryBackupError::malformed()},
      {"level key past the levels", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"2", "layout.place.preset.fill"}}; },
       LibraryBackupError::malformed()},
      {"level key that is no number", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"one", "layout.place.preset.fill"}}; },
       LibraryBackupError::malformed()},
      {"level key within the levels", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"1", "layout.place.preset.fill"}}; },
       std::nullopt},
      {"layout of no cells", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         // The origin lies on the grid, so it is the empty size alone that is refused.
         d["layouts"][0]["gridRect"] = {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout past the grid's edge", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         // The right edge is 6 + 7 = 13, one past the 12 columns.
         d["layouts"][0]["gridRect"] = {{"x", 6}, {"y", 0}, {"width", 7}, {"height", 12}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout far off the grid", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         // Close to the lowest signed 64-bit number, about -9.22e18. It still decodes as an
         // integer, so the grid check has to refuse it without relying on small values.
         d["layouts"][0]["gridRect"] = {{"x", -9000000000000000000}, {"y", 0}, {"width", 6}, {"height", 12}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout of the whole grid", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         // An edge of 0 + 12 = 12 is still inside, so the largest layout passes.
         d["layouts"][0]["gridRect"] = {{"x", 0}, {"y", 0}, {"width", 12}, {"height", 12}};
       }, std::nullopt},
      {"empty layout id", [](json& d) { d["layouts"] = json::array({layoutJSON("layout.place.custom.")}); },
       LibraryBackupError::emptyIdentifier("layout.place.custom.")},
      {"empty workspace id", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.")}); },
       LibraryBackupError::emptyIdentifier("workspace.place.")},
      {"empty cycle id", [](json& d) {
         // The family's prefix with nothing after it. The two known members keep the cycle through
         // pruning, so the empty id is what gets reported.
         d["cycles"] = json::array({cycle("layout.cycle.", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
       }, LibraryBackupError::emptyIdentifier("layout.cycle.")},
  };
  for (const auto& c : cases) {
    auto doc = minimalBackup();
    c.change(doc);
    auto error = validationError(doc);
    if (c.expected) {
      // ASSERT ends the test here when there is no error, because the next line dereferences it.
      ASSERT_TRUE(error) << c.what;
      EXPECT_EQ(*error, *c.expected) << c.what << ": " << error->what() << " " << error->text();
    } else {
      EXPECT_FALSE(error) << c.what << ": " << (error ? error->text() : "");
    }
  }
}

TEST(ImporterValidateTest, OutsideReferencesAreCheckedOnlyWithAKnownSet) {
  auto doc = minimalBackup();
  doc["palette"]["actions"] = {"core.unknown"};
  auto b = decodeJSON(doc);
  // Put together by hand with an empty list of skipped references, because pruneReferences would
  // have removed "core.unknown" and left nothing to check.
  LibraryBackupImporter::PrunedBackup unpruned{b, {}};
  // A null set switches off the check of ids from outside the file; with a set, the same unpruned
  // reference is refused.
  EXPECT_NO_THROW(LibraryBackupImporter::validate(unpruned, nullptr));
  EXPECT_THROW(LibraryBackupImporter::validate(unpruned, &kKnown), LibraryBackupError);
}

}  // namespace
}  // namespace quillmere::testing_support

namespace quillmere::testing_support {
namespace {

// The string constructor repeats a single char, so a piece of several bytes needs this.
std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The description a failed import logs, or "" when the file passes.
std::string importReason(const json& doc) {
  try {
    auto pruned = prune(doc);
    // Cleaning changes the backup inside pruned, so validate measures the cleaned names, as an
    // import does.
    LibraryBackupImporter::cleanNames(pruned.backup);
    LibraryBackupImporter::validate(pruned, &kKnown);
  } catch (const LibraryBackupError& e) {
    return e.what();
  }
  return "";
}

TEST(ImporterBoundsTest, NamesAndSlotTextsBeyondTheirBoundsAreRefusedWithTheReason) {
  // "é" written as e and a combining accent is one character of three bytes.
  const std::string accented = "e\xCC\x81";
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    // Empty when the file has to pass.
    std::string reason;
  };
  const Case cases[] = {
      {"a layout name of 256 characters", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
         d["layouts"][0]["name"] = std::string(256, 'x');
       }, ""},
      {"one of 257", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
         // One character past the bound. The reason names the item by its action id and gives both
         // the count and the limit.
         d["layouts"][0]["name"] = std::string(257, 'x');
       }, "the name of layout.place.custom.A has 257 characters (at most 256)"},
      {"256 characters of several bytes each", [&](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
         // This is 768 bytes and 512 code points, yet it passes: the bound counts characters as a
         // reader sees them, so a letter with its accent counts once.
         d["layouts"][0]["name"] = repeated(accented, 256);
       }, ""},
      {"a megabyte name", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         // Names have a second bound, in bytes. At 1024 * 1024 = 1,048,576 bytes this one breaks
         // both, and the byte count is what the reason gives, with its digits grouped by commas.
         d["workspaces"][0]["name"] = std::string(1024 * 1024, 'w');
       }, "the name of workspace.place.1 has 1,048,576 bytes (at most 16,384)"},
      {"a cycle name", [](json& d) {
         d["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
         d["cycles"][0]["name"] = std::string(300, 'c');
       }, "the name of layout.cycle.user-1 has 300 characters (at most 256)"},
      {"a long but real window title", [](json& d) {
         json slot = slotJSON(UUID::random().uppercaseText());
         // Window titles have a wider bound than names: 1,024 characters, which this title just
         // meets.
         slot["windowSelector"]["titleSnapshot"] = std::string(1024, 't');
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1", json::array({slot}))});
       }, ""},
      {"a window title past the bound", [](json& d) {
         json slot = slotJSON(UUID::random().uppercaseText());
         // The slot has index 0 in the document, but the reason counts windows from 1.
         slot["windowSelector"]["titleSnapshot"] = std::string(1025, 't');
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1", json::array({slot}))});
       }, "workspace workspace.place.1 has window 1 with a title that has 1,025 characters (at most 1,024)"},
      {"a long but real display name", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(2);
         // Set on the second display, so a bound that looked only at the first would not be tested
         // by this case.
         d["workspaces"][0]["content"]["displayTopology"]["displays"][1]["name"] = std::string(1024, 'd');
       }, ""},
      {"a display name of 4 MiB", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(2);
         // 4 << 20 is 4,194,304 bytes. Index 1 is reported as display 2, and the byte bound is
         // named ahead of the bound of 1,024 characters, which is broken as well.
         d["workspaces"][0]["content"]["displayTopology"]["displays"][1]["name"] = std::string(4 << 20, 'd');
       }, "workspace workspace.place.1 has display 2 with a name that has 4,194,304 bytes (at most 65,536)"},
      {"a display name one character past the bound", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(1);
         d["workspaces"][0]["content"]["displayTopology"]["displays"][0]["name"] = std::string(1025, 'd');
       }, "workspace workspace.place.1 has display 1 with a name that has 1,025 characters (at most 1,024)"},
      {"a display id past the bound", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(1);
         // The id of a display is bounded like its name, with a wording of its own.
         d["workspaces"][0]["content"]["displayTopology"]["displays"][0]["uuid"] = std::string(70000, 'u');
       }, "workspace workspace.place.1 has display 1 with an id that has 70,000 bytes (at most 65,536)"},
      {"a name past the bound in bytes, refused by its size before it is cleaned", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
         // Trimmed, this name would be just "x" and would pass. The size that counts is the raw
         // one, 20,000 + 1 bytes, so cleaning must not shorten an oversized name before it is
         // refused.
         d["layouts"][0]["name"] = std::string(20000, ' ') + "x";
       }, "the name of layout.place.custom.A has 20,001 bytes (at most 16,384)"},
  };
  for (const auto& c : cases) {
    auto doc = minimalBackup();
    c.change(doc);
    EXPECT_EQ(importReason(doc), c.reason) << c.what;
  }
}

TEST(ImporterBoundsTest, EveryRefusalDescribesTheReasonTheImporterFound) {
  struct Case {
    const char* what;
    std::string bytes;
    // Empty means something else than in the table above: the file must still be refused, but the
    // detail after the common opening is left open.
    std::string reason;
  };
  // Returns bytes instead of a json value, because some cases are raw text. The one with the byte
  // 0xFF could not be made here, since dump() throws on invalid UTF-8 by default.
  auto with = [](const std::function<void(json&)>& change) {
    auto doc = minimalBackup();
    change(doc);
    return doc.dump();
  };
  const Case cases[] = {
      {"a workspace of 1,001 slots", with([](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.1", slots(1001))}); }),
       "workspace workspace.place.1 has 1,001 slots (at most 1,000)"},
      {"a shortcut to a workspace the file lacks", with([](json& d) { d["shortcuts"]["workspace.place.gone"] = {{"keyCode", 1}, {"modifierFlags", 0}}; }),
       "the file refers to workspace.place.gone, which neither the file nor this version defines"},
      {"a repeated id", with([](json& d) { d["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.A")}; }),
       "the file holds layout.place.custom.A more than once"},
      {"another version", R"({"version": 7})", "the file is of backup format version 7 (this version reads 1)"},
      {"no version", R"({"layouts": []})", "the file is not a library backup: it has no whole-number \"version\""},
      {"a member of the wrong type", with([](json& d) { d["layouts"] = "none"; }), ""},
      {"bytes that are not UTF-8", "{\"version\": 1, \"x\": \"\xFF\"}", ""},
  };
  for (const auto& c : cases) {
    // Stays empty when nothing is thrown, and that fails either check below, so a file accepted by
    // mistake cannot slip through.
    std::string reason;
    try {
      // Decoding is inside the try because several of these files are refused there, before there
      // is anything to prune.
      auto pruned = LibraryBackupImporter::pruneReferences(LibraryBackupImporter::decode(c.bytes), kKnown);
      LibraryBackupImporter::cleanNames(pruned.backup);
      LibraryBackupImporter::validate(pruned, &kKnown);
    } catch (const LibraryBackupError& e) {
      reason = e.what();
    }
    if (c.reason.empty()) {
      // Refused, and the description says more than the kind's name.
      EXPECT_EQ(reason.rfind("the file is not a library backup: ", 0), 0u) << c.what << ": " << reason;
      // A longer text means that some detail follows the common opening.
      EXPECT_GT(reason.size(), std::string("the file is not a library backup: ").size()) << c.what;
    } else {
      EXPECT_EQ(reason, c.reason) << c.what;
    }
  }
}

TEST(ImporterBoundsTest, NamesAreCleanedAsTheEditorsCleanThem) {
  auto doc = minimalBackup();
  doc["layouts"] = json::array({layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.B"), layoutJSON("layout.place.custom.C"),
                                layoutJSON("layout.place.custom.D")});
  // The length 14 covers the text up to and including the "m". The zero byte is added separately,
  // because a plain literal would end at it. Cleaning removes the newline, the escape and the zero
  // byte without putting spaces in their place, and the printable "[31m" stays.
  doc["layouts"][0]["name"] = std::string("Two\nLines\x1B[31m", 14) + std::string(1, '\0') + "End";
  doc["layouts"][1]["name"] = "";
  // Nothing but whitespace, which counts as blank just like the empty name before it.
  doc["layouts"][2]["name"] = " \t\n ";
  // This name comes after the blank ones on purpose: the numbering has to know all the layout
  // names of the file before it fills the first gap. "Untitled" is taken, so B becomes "Untitled
  // 2" and C "Untitled 3".
  doc["layouts"][3]["name"] = "Untitled";
  doc["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
  // Whitespace and line ends around a name are trimmed.
  doc["workspaces"][0]["name"] = "  Desk\r\n";
  doc["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
  // A lone delete character is a control character, so the name turns blank. A cycle then gets its
  // own default, "New Cycle", and not the one for layouts.
  doc["cycles"][0]["name"] = "\x7F";
  auto pruned = prune(doc);
  LibraryBackupImporter::cleanNames(pruned.backup);
  const auto& b = pruned.backup;
  EXPECT_EQ(b.layouts[0].name, "TwoLines[31mEnd");
  EXPECT_EQ(b.layouts[1].name, "Untitled 2") << "a blank name becomes the untitled one, numbered past the file's own";
  EXPECT_EQ(b.layouts[2].name, "Untitled 3");
  EXPECT_EQ(b.layouts[3].name, "Untitled");
  EXPECT_EQ(b.workspaces[0].name, "Desk");
  EXPECT_EQ(b.cycles[0].name, "New Cycle");
  // The names that cleaning fills in have to satisfy validation as well.
  EXPECT_NO_THROW(LibraryBackupImporter::validate(pruned, &kKnown));
}

}  // namespace
}  // namespace quillmere::testing_support

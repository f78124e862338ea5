// Builders of backup documents for the backup tests: a minimal valid version-1 document as JSON, which a
// test changes in one place and feeds to the importer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "kit/library/backup/LibraryBackupImporter.h"

namespace quillmere::testing_support {

// Each call parses a fresh document, so a test may change its copy freely. The optional cycles are
// left out. The two gesture levels make "0" and "1" the only level keys a binding can use, which
// the importer tests rely on.
inline nlohmann::json minimalBackup() {
  return nlohmann::json::parse(R"({
    "version": 1,
    "layouts": [],
    "workspaces": [],
    "palette": {"actions": [], "customRelativeX": 0.5, "customRelativeY": 0.0, "followsMouse": false},
    "shortcuts": {},
    "gestures": {"bindings": {}, "levels": [null, "control"]},
    "triggerSettings": {"gestureTriggerModifier": "option", "triggerKeyboardEnabled": true, "triggerHotkeyEnabled": true,
      "triggerTrackpadGestureEnabled": true, "triggerMouseGestureEnabled": true, "triggerPaletteEnabled": true,
      "gesturePresentation": "animated", "keyboardPresentation": "animated", "palettePresentation": "previewFirst"},
    "behavior": {"switcherEnabled": false}
  })");
}

// Goes through text, so the importer's reading of bytes is tested too. A refusal comes out as a
// LibraryBackupError.
inline LibraryBackup decodeJSON(const nlohmann::json& doc) { return LibraryBackupImporter::decode(doc.dump()); }

// The rectangle is the left half of the 12 by 12 grid. The id is not checked, so tests can pass
// one of the wrong family.
inline nlohmann::json layoutJSON(const std::string& id) {
  return {{"actionID", id}, {"name", "L"}, {"gridRect", {{"x", 0}, {"y", 0}, {"width", 6}, {"height", 12}}}};
}

// A slot id may occur only once in a file, so callers wanting several slots must pass different
// ones.
inline nlohmann::json slotJSON(const std::string& uuid) {
  return {{"id", uuid},
          {"app", {{"bundleID", "com.example.a"}}},
          {"frameFraction", {{"x", 0}, {"y", 0}, {"width", 0.5}, {"height", 1}}},
          {"displayIndex", 0},
          {"windowSelector", {{"titleMatch", "similar"}}}};
}

// The autoApplyOnTopologyMatch member is required, so it is written even when false.
inline nlohmann::json workspaceJSON(const std::string& id, nlohmann::json slots = nlohmann::json::array()) {
  return {{"actionID", id}, {"name", "W"}, {"content", {{"slots", std::move(slots)}, {"autoApplyOnTopologyMatch", false}}}};
}

}  // namespace quillmere::testing_support

/*
 * Turns a press of Save into one of three outcomes, checking first and writing second. The sheet's
 * Save closure looks up the current registry and hands it, with its catalogue, to handleSave. That
 * asks saveConflict for an objection, calls the injected save function and then reports to the
 * opener. Names are compared with the catalogue's custom placements, areas with the registry's
 * actions, presets included. Apart from an empty fallback registry, nothing is kept here between
 * calls; each sheet carries its session and callbacks by value.
 */
#include "kit/actions/LayoutEditorCoordinator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/actions/CustomLayoutEditorViewController.h"
#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// The names as one English list: "A", "A and B", "A, B, and C".
std::string listText(const std::vector<std::string>& names) {
  // Zero and one name are settled first because the code below takes end() - 1 and back(), which
  // need a non-empty vector.
  if (names.size() <= 1) return names.empty() ? std::string() : names.front();
  if (names.size() == 2) return names[0] + " and " + names[1];
  std::vector<std::string> head(names.begin(), names.end() - 1);
  return joined(head, ", ") + ", and " + names.back();
}

// Gives a pointer, not a copy, so use it only while `action` is alive and unchanged. Null means
// the action is not a custom placement.
const GridRect* customRect(const CatalogAction& action) {
  const auto* custom = action.content.customPlacement();
  return custom ? &custom->gridRect : nullptr;
}

// Fractions reached by different arithmetic can differ in their last bits, so exact equality would
// miss real matches. A difference of exactly the tolerance still counts as equal.
bool near(double a, double b) { return std::abs(a - b) <= NormalizedRect::tolerance; }

// Stops at the first clash. `skipping` leaves out the layout being edited, which would otherwise
// clash with its own stored entry.
std::optional<ActionID> nameClash(const CatalogAction& candidate, const std::optional<ActionID>& skipping,
                                  const ActionCatalog& catalog) {
  for (const auto& existing : catalog.customPlacementActions()) {
    if (skipping && existing.id == *skipping) continue;
    // "é" typed as one character or as "e" and an accent is one name.
    if (platform::UnicodeText::canonicallyEqual(existing.name, candidate.name)) return existing.id;
  }
  return std::nullopt;
}

}  // namespace

// Depends on kind and names alone, so equal conflicts share an id. A duplicateName without names
// gives the bare prefix instead of reading an empty vector.
std::string LayoutEditorSaveConflict::id() const {
  if (kind == Kind::duplicateName) return "duplicateName:" + (names.empty() ? std::string() : names.front());
  return "duplicateGeometry:" + joined(names, "|");
}

std::string LayoutEditorSaveConflict::title() const {
  if (kind == Kind::duplicateName)
    return appshell::localized("editor.error.duplicate", "Layout Already Exists", "Layout Already Exists");
  return appshell::localized("editor.error.duplicateGeometry.title", "Layout Matches Existing Action",
                             "Layout Matches Existing Action");
}

std::string LayoutEditorSaveConflict::message() const {
  if (kind == Kind::duplicateName) {
    return appshell::localizedFormat("editor.error.duplicate.message",
                                     "A layout named \u201c%@\u201d already exists\nLayout names must be unique",
                                     "A layout named \u201c%@\u201d already exists. Please choose a different name.",
                                     {names.empty() ? std::string() : names.front()});
  }
  // The names are joined before formatting, so one placeholder serves however many actions match:
  // "Left" and "Half" go in as "Left and Half".
  return appshell::localizedFormat("editor.error.duplicateGeometry.message",
                                   "This layout covers the same area as: %@\nThe selected area must differ",
                                   "This layout matches these existing actions: %@. Please choose a different geometry.",
                                   {listText(names)});
}

// Compares areas as normalized fractions instead of grid rectangles, which lets a custom layout
// match a preset as well as another custom layout. A candidate without a custom rectangle matches
// nothing.
std::vector<std::string> LayoutEditorCoordinator::matchingGeometryNames(const CatalogAction& candidate,
                                                                        const std::optional<ActionID>& excluding,
                                                                        const ActionRegistry& registry) {
  const GridRect* rect = customRect(candidate);
  if (!rect) return {};
  const NormalizedRect wanted = rect->normalized();
  std::vector<std::string> names;
  for (const auto& registered : registry.cachedAllActions()) {
    // The edited layout may itself be registered and would then be reported as matching its own
    // area.
    if (excluding && registered.id == *excluding) continue;
    const LayoutAction* layout = registered.action.layout();
    const PlacementSpec* place = layout ? layout->place() : nullptr;
    if (!place) continue;
    std::optional<NormalizedRect> area;
    if (const PresetLayout* preset = place->preset()) {
      // The center preset gets its area here, not from unitRect(): the middle half in each
      // direction. A candidate with x 0.25, y 0.25, width 0.5 and height 0.5 therefore matches it.
      area = *preset == PresetLayout::center ? NormalizedRect{0.25, 0.25, 0.5, 0.5} : preset->unitRect();
    } else if (const CustomPlacement* custom = place->custom()) {
      area = custom->gridRect.normalized();
    }
    if (!area) continue;
    // One differing component is enough to rule a match out, so areas that merely overlap or share
    // a corner pass as different.
    if (!near(area->x, wanted.x) || !near(area->y, wanted.y) || !near(area->width, wanted.width) ||
        !near(area->height, wanted.height))
      continue;
    // Compared by display name, not id: two matching actions with the same name appear once in the
    // alert.
    if (std::find(names.begin(), names.end(), registered.displayName) == names.end())
      names.push_back(registered.displayName);
  }
  return names;
}

// The name is checked before the area, so a candidate that fails both is reported for its name
// only. A dismissOnly session has no conflicts, since it writes nothing.
std::optional<LayoutEditorSaveConflict> LayoutEditorCoordinator::saveConflict(const CatalogAction& candidate,
                                                                              const LayoutEditorSession& session,
                                                                              const ActionCatalog& catalog,
                                                                              const ActionRegistry& registry) {
  using K = LayoutEditorSaveBehavior::Kind;
  const std::optional<ActionID> editedID = session.layout ? std::optional<ActionID>(session.layout->id) : std::nullopt;
  switch (session.saveBehavior.kind) {
    case K::dismissOnly:
      return std::nullopt;
    case K::create: {
      // A new layout has no stored entry of its own, so nothing is skipped in either check.
      if (nameClash(candidate, std::nullopt, catalog)) return LayoutEditorSaveConflict::duplicateName(candidate.name);
      auto names = matchingGeometryNames(candidate, std::nullopt, registry);
      if (names.empty()) return std::nullopt;
      return LayoutEditorSaveConflict::duplicateGeometry(std::move(names));
    }
    case K::updateExisting: {
      if (nameClash(candidate, editedID, catalog)) return LayoutEditorSaveConflict::duplicateName(candidate.name);
      const GridRect* candidateRect = customRect(candidate);
      // A layout renamed on its old area is never refused for that area.
      const GridRect* previousRect = session.layout ? customRect(*session.layout) : nullptr;
      // This is an exact comparison without tolerance, so only an unchanged rectangle leaves here.
      // Without it, a layout that already shares its area with a preset could not be renamed,
      // because the search below would find that preset.
      if (candidateRect && previousRect && *candidateRect == *previousRect) return std::nullopt;
      if (!candidateRect) return std::nullopt;
      auto names = matchingGeometryNames(candidate, editedID, registry);
      if (names.empty()) return std::nullopt;
      return LayoutEditorSaveConflict::duplicateGeometry(std::move(names));
    }
  }
  // Each case above returns, so this is reached only by a kind outside the enumeration.
  return std::nullopt;
}

LayoutEditorSaveDisposition LayoutEditorCoordinator::handleSave(
    const LayoutEditorSession& session, const CatalogAction& candidate, const std::optional<KeyboardShortcut>& shortcut,
    const std::vector<ActionID>& reassigning, bool clearsShortcut, const ActionCatalog& catalog,
    const ActionRegistry& registry, const std::function<void(const LayoutEditorCompletion&)>& onComplete,
    const Save& save) {
  // Must come before the write: a refused candidate leaves the library untouched and the sheet
  // open for another try.
  if (auto conflict = saveConflict(candidate, session, catalog, registry)) {
    if (onComplete) onComplete(LayoutEditorCompletion::duplicateConflict(*conflict));
    return LayoutEditorSaveDisposition::keepEditing;
  }
  const GridRect* rect = customRect(candidate);
  // A dismissOnly session skips the write and goes on to report saved, as its Save just closes the
  // preview. The test of `save` matters because calling an empty std::function throws.
  if (session.saveBehavior.kind != LayoutEditorSaveBehavior::Kind::dismissOnly && rect && save) {
    LibraryServices::CustomLayoutSave request;
    request.name = candidate.name;
    request.gridRect = *rect;
    request.customLayoutID = candidate.customLayoutID();
    request.shortcut = shortcut;
    request.reassigning = reassigning;
    // A staged shortcut wins over clearing: when both are given, the request carries the shortcut
    // and clearsShortcut is false.
    request.clearsShortcut = clearsShortcut && !shortcut;
    request.addToPalette = session.saveBehavior.kind == LayoutEditorSaveBehavior::Kind::create &&
                           session.saveBehavior.addToPalette;
    try {
      // Whatever type of exception this throws is caught below, so none passes through the sheet's
      // callback, and the saved report is not reached.
      save(request);
    } catch (...) {
      Logger::error("LayoutEditorCoordinator save failed for " + candidate.id.rawValue() + ": " +
                        describeError(std::current_exception()),
                    "LayoutEditorCoordinator", "makeViewController(session:onComplete:save:)");
      return LayoutEditorSaveDisposition::saveFailed;
    }
  }
  // Passes on the candidate as the editor built it, not a value read back from the library.
  if (onComplete) onComplete(LayoutEditorCompletion::saved(candidate));
  return LayoutEditorSaveDisposition::closeEditor;
}

std::unique_ptr<CustomLayoutEditorViewController> LayoutEditorCoordinator::makeViewController(
    const LayoutEditorSession& session, std::function<void(const LayoutEditorCompletion&)> onComplete, Save save) {
  auto controller = std::make_unique<CustomLayoutEditorViewController>(session.layout, session.allowsLayoutEditing);
  controller->onSave = [session, onComplete, save](const CatalogAction& candidate, const std::optional<KeyboardShortcut>& shortcut,
                                                   const std::vector<ActionID>& reassigning, bool clearsShortcut) {
    // Built on the first Save and shared by later ones. They serve when no registry is current:
    // conflicts are then checked against an empty catalogue instead of through a null pointer.
    static const std::shared_ptr<ActionCatalog> noCatalog = std::make_shared<ActionCatalog>();
    static const ActionRegistry noRegistry(noCatalog);
    // Looked up at each Save, not when the sheet is made, so actions registered while the sheet is
    // open are taken into account.
    const ActionRegistry* current = ActionRegistry::current();
    const ActionRegistry& registry = current ? *current : noRegistry;
    return handleSave(session, candidate, shortcut, reassigning, clearsShortcut, registry.catalog(), registry, onComplete, save);
  };
  controller->onCancel = [onComplete] {
    if (onComplete) onComplete(LayoutEditorCompletion::cancelled());
  };
  return controller;
}

// Has the signature of `Save`, so it can be passed as one. It catches nothing and leaves a failure
// to handleSave.
void LayoutEditorCoordinator::saveToLibrary(const LibraryServices::CustomLayoutSave& request) {
  LibraryServices::saveCustomLayout(request);
}

void LayoutEditorSaveConflict::showAlert(std::function<void()> onAnswered) const {
  ModalAlert::Request request;
  request.messageText = title();
  request.informativeText = message();
  request.buttons = {appshell::localized("editor.alert.ok", "OK")};
  // On the editor, which stays open under it.
  request.sheetOn = ModalAlert::keyWindow();
  auto answered = ModalAlert::run(std::move(request));
  // The callback needs a main loop to run on; without an installed platform or a loop it is not
  // called. installed() is tested first, so current() is consulted only when there is a platform.
  if (onAnswered && platform::Platform::installed() && platform::Platform::current().mainLoop)
    answered.onReady(*platform::Platform::current().mainLoop, std::move(onAnswered));
}

}  // namespace quillmere

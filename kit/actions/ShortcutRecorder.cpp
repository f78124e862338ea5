/*
 * Takes a chip from click to stored binding. The button toggles recording on the Model, which
 * signs in with the recording coordinator and gets captured keys as notifications;
 * handleCapturedKey filters them, accept looks for conflicts, and the result goes to the library
 * or, for a staged chip, to the registrar. A refused or conflicting combination waits in
 * unavailable_ or pendingConflict_ while its alert is up, and the answer resumes the flow on the
 * main loop. A captured combination ends recording before any alert or write follows. Callbacks
 * hold a weak token or a weak model, since the chip may be gone when they run.
 */
#include "kit/actions/ShortcutRecorder.h"

#include <cstdint>

#include "core/services/Logger.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/ModalAlert.h"
#include "kit/ui/ShortcutChip.h"
#include "kit/ui/SystemHotKeys.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/appkit/Sound.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace {

namespace ui = platform::ui;
using platform::HotKeyShortcut;

// Shift is left out on purpose: Shift+A has none of these three bits, so handleCapturedKey refuses
// it, while Shift+Command+A passes.
constexpr std::uint64_t kControlOptionCommand = HotKeyShortcut::controlFlag | HotKeyShortcut::optionFlag | HotKeyShortcut::commandFlag;

// One slot shared by the setter and switcherTakeoverInstalled; it is built on first use and stays
// empty until a reader is set.
std::function<bool()>& takeoverReader() {
  static std::function<bool()> reader;
  return reader;
}

void beep() {
  if (platform::Platform::installed() && platform::Platform::current().sound) platform::Platform::current().sound->beep();
}

// Null when no platform is installed or it carries no registrar, so callers test the result before
// using it.
platform::HotKeys* hotKeys() {
  return platform::Platform::installed() ? platform::Platform::current().hotKeys : nullptr;
}

// "A", "A and B", "A, B, and C", as the English list formatter joins.
std::string joinedNames(const std::vector<std::string>& names) {
  if (names.size() <= 1) return names.empty() ? std::string() : names.front();
  if (names.size() == 2) return names[0] + " and " + names[1];
  std::string out;
  // Stops one short of the last name: for three names it yields "A, B, " and the return adds "and
  // C".
  for (std::size_t i = 0; i + 1 < names.size(); ++i) out += names[i] + ", ";
  return out + "and " + names.back();
}

// Fills the first "%@" only, and a format without one comes back unchanged. The argument is not
// scanned, so a "%@" inside an action's name stays as it is.
std::string withArgument(std::string format, const std::string& argument) {
  if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, argument);
  return format;
}

}  // namespace

void ShortcutRecorder::setSwitcherTakeoverReader(std::function<bool()> reader) { takeoverReader() = std::move(reader); }
// The reader is tested before it is called, because calling an empty std::function throws.
bool ShortcutRecorder::switcherTakeoverInstalled() { return takeoverReader() && takeoverReader()(); }

ShortcutRecorder::Model::Model(std::string shortcutName, ShortcutRecorderStorage storage, ShortcutRecordingCoordinator& coordinator)
    : name_(std::move(shortcutName)), storage_(std::move(storage)), coordinator_(coordinator),
      coordinatorAlive_(coordinator.aliveToken()) {
  // Read here already, so the chip has a title before appear starts observing.
  currentShortcut_.set(registrarShortcut());
}

ShortcutRecorder::Model::~Model() {
  *alive_ = false;
  // Ends a recording this chip still holds and drops the callbacks that capture this, while the
  // members they use still exist.
  disappear();
}

// The action that conflicts are checked for and bindings are written to. A staged chip's name_ is
// only a temporary registrar name, so its action comes from the storage instead.
ActionID ShortcutRecorder::Model::owner() const {
  if (const auto* staged = std::get_if<ShortcutRecorderStorage::Staged>(&storage_.value)) return staged->ownerActionID;
  return ActionID(name_);
}

std::optional<HotKeyShortcut> ShortcutRecorder::Model::registrarShortcut() const {
  const platform::HotKeys* keys = hotKeys();
  if (auto held = keys ? keys->shortcut(name_) : std::nullopt) return held;
  // The registrar leaves out the names whose feature is off (the switcher's, while the switcher is off),
  // yet their library bindings stay and still count as conflicts: a library chip shows what is stored.
  if (storage_.isStaged() || !LibraryEnvironment::hasCurrent()) return std::nullopt;
  const auto& bindings = LibraryEnvironment::current().library().snapshotStore().shortcutBindings().peek();
  const auto found = bindings.find(ActionID(name_));
  // A stored binding that cannot be bound globally counts as none, and the chip shows its
  // placeholder.
  if (found == bindings.end() || !found->second.isGloballyBindable()) return std::nullopt;
  return found->second.registrarShortcut();
}

// Reached for staged storage only; library chips write through LibraryServices. An empty optional
// is passed on to remove the entry.
void ShortcutRecorder::Model::storeInRegistrar(const std::optional<HotKeyShortcut>& shortcut) {
  if (platform::HotKeys* keys = hotKeys()) keys->setShortcut(shortcut, name_);
}

std::optional<ShortcutConflictResolver::Conflict> ShortcutRecorder::Model::conflictOf(const std::optional<HotKeyShortcut>& shortcut) const {
  return ShortcutConflictResolver::conflict(shortcut, owner());
}

void ShortcutRecorder::Model::appear(bool startsRecording) {
  // The callbacks below capture a raw this, so each tests this token before touching the model.
  std::weak_ptr<bool> alive = alive_;
  if (!coordinatorAlive_.expired())
    activeRecorder_ = coordinator_.activeRecorderID().observe([this, alive](const std::optional<std::string>& id) {
      // Another chip (or nobody) records now: leave the recording state without touching the coordinator.
      if (!alive.expired() && isRecording_.peek() && id != name_) isRecording_.set(false);
    });
  // Emptied before it is filled, so a second appear without a disappear does not handle each key
  // twice.
  observers_.clear();
  if (platform::Platform::installed() && platform::Platform::current().notifications) {
    auto& center = *platform::Platform::current().notifications;
    observers_.push_back(center.addObserver(platform::kHotKeyShortcutByNameDidChange, [this, alive](const platform::Notification& n) {
      const auto* name = n.info<std::string>(platform::kHotKeyNameKey);
      if (!alive.expired() && name && *name == name_) refreshFromRegistrar();
    }));
    // Each shown chip receives the captured key; handleCapturedKey drops it in those that are not
    // recording.
    observers_.push_back(center.addObserver(ShortcutRecordingCoordinator::kKeyCaptured, [this, alive](const platform::Notification& n) {
      if (!alive.expired()) handleCapturedKey(n);
    }));
  }
  // The library's bindings change without the registrar's telling for names it leaves out.
  libraryBindings_ = platform::Subscription();
  if (!storage_.isStaged() && LibraryEnvironment::hasCurrent())
    libraryBindings_ = LibraryEnvironment::current().library().snapshotStore().shortcutBindings().observe(
        [this, alive](const LibraryRuntimeSnapshot::ShortcutBindings&) {
          // While a conflict awaits its answer the chip shows the proposed shortcut, so a bindings
          // change is not read in here.
          if (!alive.expired() && !pendingConflict_.peek()) refreshFromRegistrar();
        });
  // Picks up changes made between construction and now, when nothing was being observed.
  refreshFromRegistrar();
  if (startsRecording && !isRecording_.peek()) startRecording();
}

void ShortcutRecorder::Model::disappear() {
  stopRecording();
  activeRecorder_ = platform::Subscription();
  libraryBindings_ = platform::Subscription();
  observers_.clear();
}

// body calls this on every build, so the early return matters: without it each rebuild would end
// the recording. Recording stops before name_ changes because endRecording ignores a name that is
// not the active one.
void ShortcutRecorder::Model::rename(std::string shortcutName) {
  if (shortcutName == name_) return;
  stopRecording();
  pendingConflict_.set(std::nullopt);
  name_ = std::move(shortcutName);
  refreshFromRegistrar();
}

// Publishing the name makes any other recording chip leave its state through its own observer.
// Without a living coordinator nothing starts, and the chip stays idle.
void ShortcutRecorder::Model::startRecording() {
  if (coordinatorAlive_.expired()) return;
  coordinator_.beginRecording(name_);
  isRecording_.set(true);
}

void ShortcutRecorder::Model::stopRecording() {
  if (!isRecording_.peek()) return;
  // Lowered before endRecording, which publishes an empty id: this model's own observer then finds
  // nothing left to do. The guard above makes repeated calls harmless.
  isRecording_.set(false);
  if (!coordinatorAlive_.expired()) coordinator_.endRecording(name_);
}

void ShortcutRecorder::Model::toggleRecording() {
  if (isRecording_.peek()) stopRecording();
  else startRecording();
}

void ShortcutRecorder::Model::handleCapturedKey(const platform::Notification& notification) {
  if (!isRecording_.peek()) return;
  const int* keyCode = notification.info<int>(ShortcutRecordingCoordinator::kKeyCodeKey);
  const std::uint64_t* flags = notification.info<std::uint64_t>(ShortcutRecordingCoordinator::kRawModifierFlagsKey);
  // A payload that is missing or outside 16 bits is ignored and recording goes on. The range test
  // has to precede the cast, which would turn 70000 into 4464, another key.
  if (!keyCode || !flags || *keyCode < 0 || *keyCode > 0xFFFF) return;
  const auto code = static_cast<std::uint16_t>(*keyCode);
  // Modifiers are not looked at here, so Escape cancels with any of them held and cannot be
  // recorded in a combination.
  if (code == platform::KeyCode::escape) {
    stopRecording();
    return;
  }
  // Keeps the four real modifiers, so a flag such as Caps Lock does not stop a bare Delete from
  // clearing the shortcut. Delete with a modifier goes on to the checks below.
  const std::uint64_t held = *flags & (kControlOptionCommand | HotKeyShortcut::shiftFlag);
  if (held == 0 && (code == platform::KeyCode::deleteKey || code == platform::KeyCode::forwardDelete)) {
    stopRecording();
    clearShortcut();
    return;
  }
  // Function keys may stand alone; other keys need Control, Option or Command. After the beep
  // recording continues, so the user can try again at once.
  if ((*flags & kControlOptionCommand) == 0 && !KeyboardShortcut::functionKeyCodes().count(code)) {
    beep();
    return;
  }
  // The flags go through the Carbon form and back, as they do in persist and confirmReassignment,
  // so a candidate and a stored binding are built alike.
  const HotKeyShortcut candidate(code, eventModifierFlags(carbonModifiers(*flags)));
  const auto reserved = reservedShortcuts(systemReservedShortcuts(), name_, ShortcutRecorder::switcherTakeoverInstalled());
  const auto menu = ui::mainMenu();
  const ShortcutAvailability availability = ShortcutAvailability::check(candidate, menu.get(), reserved);
  if (availability.kind() == ShortcutAvailability::Kind::available) {
    accept(candidate);
    return;
  }
  // The coordinator's monitor swallows key-downs while a chip records, so recording has to end
  // before the alert, or its keys would not reach it. unavailable_ is set next because
  // presentUnavailableAlert reads it.
  stopRecording();
  unavailable_.set(UnavailableShortcut{candidate, availability});
  presentUnavailableAlert();
}

void ShortcutRecorder::Model::accept(const HotKeyShortcut& shortcut) {
  stopRecording();
  // With a conflict nothing is written yet: the proposal is parked and answerReassign decides.
  // currentShortcut_ keeps the old value until then.
  if (auto conflict = conflictOf(shortcut)) {
    pendingConflict_.set(std::move(conflict));
    presentReassignAlert();
    return;
  }
  if (storage_.isStaged()) {
    storeInRegistrar(shortcut);
    stagedConflict_.set(std::nullopt);
    // A combination free of conflicts replaces any earlier reassignment, so a later clear empties
    // the chip instead of going back.
    shortcutBeforeReassignment_.reset();
    currentShortcut_.set(shortcut);
    return;
  }
  // On failure currentShortcut_ is left alone, and the chip goes on showing the shortcut it had.
  if (!persist(shortcut)) {
    beep();
    return;
  }
  currentShortcut_.set(shortcut);
}

bool ShortcutRecorder::Model::persist(const HotKeyShortcut& shortcut) {
  bool written = false;
  const ActionID action = owner();
  const KeyboardShortcut binding{shortcut.keyCode(), eventModifierFlags(carbonModifiers(shortcut.modifierFlags()))};
  LibraryWrite::perform("Failed to persist shortcut binding for " + action.rawValue(), LibraryWriteFeedback::shared(), nullptr,
                        [&] {
                          LibraryServices::bindShortcut(action, binding);
                          // Set after the bind, so it stays false when bindShortcut throws.
                          written = true;
                        });
  return written;
}

void ShortcutRecorder::Model::clearShortcut() {
  if (storage_.isStaged()) {
    // Clearing a staged reassignment undoes it first. If the chip held Command-1 and took over
    // Command-2, the first clear brings Command-1 back; the record is then gone, so a second clear
    // leaves the chip empty.
    const std::optional<HotKeyShortcut> restored =
        shortcutBeforeReassignment_ ? shortcutBeforeReassignment_->previousShortcut : std::nullopt;
    storeInRegistrar(restored);
    currentShortcut_.set(restored);
    shortcutBeforeReassignment_.reset();
    // The restored shortcut may itself belong to another action, so its conflict is worked out
    // anew.
    stagedConflict_.set(conflictOf(restored));
    return;
  }
  clearLibraryShortcut(owner());
  // Rereads instead of assuming the deletion worked, since clearLibraryShortcut reports a failure
  // with a toast and not to its caller.
  refreshFromRegistrar();
}

void ShortcutRecorder::clearLibraryShortcut(const ActionID& action) {
  try {
    LibraryServices::deleteShortcutBindingAndClearCache(action, "user");
  } catch (const std::exception&) {
    // Already logged; the registrar has its entry back, so the chip goes on showing the shortcut.
    LibraryWriteFeedback::shared().showFailure();
  }
}

void ShortcutRecorder::Model::confirmReassignment(const ShortcutConflictResolver::Conflict& conflict) {
  if (storage_.isStaged()) {
    // Only the first of several reassignments in a row is remembered. Going from Command-1 to
    // Command-2 to Command-3 keeps Command-1, so clearing returns to the shortcut held before
    // them.
    if (!shortcutBeforeReassignment_) shortcutBeforeReassignment_ = StagedReassignment{currentShortcut_.peek()};
    storeInRegistrar(conflict.proposedShortcut);
    // The other actions keep their bindings for now, so the conflict stays visible in the chip and
    // its tooltip.
    stagedConflict_.set(conflict);
  } else {
    // One write takes the combination from the others and binds it here, so a failure leaves every
    // binding as it was.
    bool written = false;
    const ActionID action = owner();
    const KeyboardShortcut binding{conflict.proposedShortcut.keyCode(),
                                   eventModifierFlags(carbonModifiers(conflict.proposedShortcut.modifierFlags()))};
    LibraryWrite::perform("Failed to persist shortcut binding for " + action.rawValue(), LibraryWriteFeedback::shared(), nullptr,
                          [&] {
                            LibraryServices::reassignShortcut(action, binding, conflict.conflictingActionIDs);
                            written = true;
                          });
    // The proposal is dropped and the chip goes back to what is stored, so it does not show a
    // shortcut that was never saved.
    if (!written) {
      beep();
      pendingConflict_.set(std::nullopt);
      refreshFromRegistrar();
      return;
    }
  }
  currentShortcut_.set(conflict.proposedShortcut);
  pendingConflict_.set(std::nullopt);
}

void ShortcutRecorder::Model::refreshFromRegistrar() {
  const auto shortcut = registrarShortcut();
  currentShortcut_.set(shortcut);
  // Only staged chips carry a standing conflict; a library chip shows one just while
  // pendingConflict_ is set.
  if (storage_.isStaged()) stagedConflict_.set(conflictOf(shortcut));
}

// The order is the precedence: the recording prompt hides a proposed shortcut, which hides the
// current one, which is still the old one while the alert is up.
std::string ShortcutRecorder::Model::title() const {
  if (isRecording_.get()) return appshell::localized("shortcut.recorder.recording", "Press keys\u2026", "Shortcut chip while recording");
  if (const auto& pending = pendingConflict_.get()) return platform::hotKeyDisplayText(pending->proposedShortcut);
  if (const auto& current = currentShortcut_.get()) return platform::hotKeyDisplayText(*current);
  return appshell::localized("settings.shortcuts.card.clickToRecord", "Click to record", "Click to record");
}

std::string ShortcutRecorder::Model::tooltip() const {
  const auto& pending = pendingConflict_.get();
  // A conflict awaiting its answer wins over a staged one. With two owners the tooltip is the
  // title, a line break and "Also assigned to A and B".
  const auto& conflict = pending ? pending : stagedConflict_.get();
  if (!conflict) return title();
  return title() + "\n" +
         withArgument(appshell::localized("shortcut.recorder.conflict.help", "Also assigned to %@",
                                          "Tooltip of a shortcut chip whose shortcut other actions own"),
                      joinedNames(conflict->conflictingActionNames));
}

std::string ShortcutRecorder::Model::reassignMessage(const ShortcutConflictResolver::Conflict& conflict) const {
  const std::string format =
      conflict.conflictingActionNames.size() == 1
          ? appshell::localized("settings.shortcuts.conflict.confirm.message.one", "This shortcut is assigned to %@. Reassign it to this action?")
          : appshell::localized("settings.shortcuts.conflict.confirm.message", "This shortcut is assigned to %@. Reassign it to this action?");
  return withArgument(format, joinedNames(conflict.conflictingActionNames));
}

void ShortcutRecorder::Model::answerUnavailable(bool useAnyway) {
  // Copied and cleared before accept runs, because accept may find a conflict and open the second
  // alert.
  auto refused = unavailable_.peek();
  unavailable_.set(std::nullopt);
  // The kind is tested again here, so a true answer cannot force through a shortcut refused for
  // another reason.
  if (useAnyway && refused && refused->reason.kind() == ShortcutAvailability::Kind::reservedBySystem) accept(refused->shortcut);
}

void ShortcutRecorder::Model::answerReassign(bool reassign) {
  // A copy, as confirmReassignment clears pendingConflict_ while its parameter still refers to the
  // conflict.
  auto conflict = pendingConflict_.peek();
  if (!conflict) return;
  if (reassign) confirmReassignment(*conflict);
  else pendingConflict_.set(std::nullopt);
}

void ShortcutRecorder::Model::presentUnavailableAlert() {
  const auto& refused = unavailable_.peek();
  if (!refused) return;
  ModalAlert::Request request;
  request.messageText = refused->reason.message();
  request.buttons.push_back(appshell::localized("editor.alert.ok", "OK", "OK"));
  // Only a system reservation gets the second button. Its index is 1, the value the answer is
  // compared with below.
  if (refused->reason.kind() == ShortcutAvailability::Kind::reservedBySystem) {
    request.informativeText = ShortcutAvailabilityStrings::localized(
        "keyboard_shortcuts_can_be_changed",
        "Most system-wide keyboard shortcuts can be changed in \u201cSystem Settings \u203A Keyboard \u203A Keyboard Shortcuts\u201d");
    request.buttons.push_back(ShortcutAvailabilityStrings::localized("force_use_shortcut", "Use Anyway"));
  }
  request.cancelButton = 0;
  // A sheet on the window the chip records in.
  request.sheetOn = ModalAlert::keyWindow();
  auto answer = ModalAlert::run(std::move(request));
  std::weak_ptr<bool> alive = alive_;
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  answer.onReady(*platform::Platform::current().mainLoop, [this, alive, answer] {
    if (alive.expired()) return;
    // A failed alert counts as a refusal; the error is tested first, so get() is reached only when
    // there is none.
    answerUnavailable(answer.error() == nullptr && answer.get() == 1);
  });
}

void ShortcutRecorder::Model::presentReassignAlert() {
  const auto& conflict = pendingConflict_.peek();
  if (!conflict) return;
  ModalAlert::Request request;
  request.messageText = appshell::localized("settings.shortcuts.conflict.confirm.title", "Reassign Shortcut", "Reassign Shortcut?");
  request.informativeText = reassignMessage(*conflict);
  // The order is fixed by the indexes below: 0 cancels, and 1 is the destructive button and the
  // only answer that reassigns.
  request.buttons = {appshell::localized("common.cancel", "Cancel", "Cancel"),
                     appshell::localized("settings.shortcuts.conflict.confirm.confirm", "Reassign", "Reassign")};
  request.cancelButton = 0;
  request.destructiveButton = 1;
  // A sheet on the window the chip records in.
  request.sheetOn = ModalAlert::keyWindow();
  auto answer = ModalAlert::run(std::move(request));
  std::weak_ptr<bool> alive = alive_;
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  answer.onReady(*platform::Platform::current().mainLoop, [this, alive, answer] {
    if (alive.expired()) return;
    answerReassign(answer.error() == nullptr && answer.get() == 1);
  });
}

ui::View ShortcutRecorder::body(ui::BodyContext& ctx) const {
  ShortcutRecordingCoordinator& shared = coordinator ? *coordinator : ShortcutRecordingCoordinator::shared();
  const std::string name = shortcutName;
  auto model = ctx.stateObject<Model>([&] { return std::make_shared<Model>(name, storage, shared); });
  // The state object can outlive a change of shortcutName, so the model is brought to the current
  // name before its state is read.
  model->rename(name);
  auto focus = ctx.focusState<bool>();
  const bool recording = model->isRecording().get();
  const bool hovered = model->isHovered().get();
  const bool focused = focus.get();
  const bool canClear = model->canClear();
  const std::string title = model->title();
  const ShortcutChipLabelStyle style = recording ? ShortcutChipLabelStyle::recording
                                       : model->hasShortcut() ? ShortcutChipLabelStyle::shortcut
                                                              : ShortcutChipLabelStyle::placeholder;
  std::weak_ptr<Model> weak = model;
  // Turns a Model operation into a handler that does nothing once the model is gone; the weak
  // pointer keeps the view's closures from owning it.
  auto run = [weak](void (Model::*op)()) {
    return [weak, op] {
      if (auto m = weak.lock()) ((*m).*op)();
    };
  };
  ui::View chip = ui::Button(shortcutChipLabel(title, style), run(&Model::toggleRecording))
                      .buttonStyle(ShortcutChipButtonStyle::make(model->hasShortcut(), recording, model->hasConflict(), hovered))
                      .focusable()
                      .focused(focus)
                      .help(model->tooltip())
                      .accessibilityLabel(title)
                      .accessibilityIdentifier("shortcut." + name);
  if (canClear)
    chip = chip.accessibilityAction(appshell::localized("settings.shortcuts.card.clearShortcut", "Clear shortcut", "Clear shortcut"),
                                    run(&Model::clearShortcut));
  chip = chip.onKeyPress(ui::kKeyDown | ui::kKeyRepeat, [weak](const ui::KeyPress& press) {
    auto m = weak.lock();
    // The first string is the Delete character; the second is U+F728 in UTF-8, which AppKit uses
    // for forward delete.
    const bool deleting = press.key.character == "\x7f" || press.key.character == "\xef\x9c\xa8";
    // While recording, Delete belongs to handleCapturedKey. Ignored presses are left for other
    // handlers.
    if (!m || !deleting || m->isRecording().peek() || !m->canClear()) return ui::KeyPress::Result::ignored;
    m->clearShortcut();
    return ui::KeyPress::Result::handled;
  });
  // Shown on hover or focus only. It is hidden from accessibility because the action added above
  // already offers the same clearing.
  if (canClear && !recording && (hovered || focused))
    chip = chip.overlay(ui::View(ShortcutChipClearButton(run(&Model::clearShortcut)))
                            .padding(ui::Edges::trailing, ShortcutChipClearButton::trailingPadding())
                            .accessibilityHidden(),
                        ui::Alignment::trailing());
  // Copied so that the appear handler does not depend on this view value still existing.
  const bool starts = startsRecording;
  return chip.frame(kShortcutChipWidth, kShortcutChipHeight)
      .onHover([weak](bool inside) {
        if (auto m = weak.lock()) m->isHovered().set(inside);
      })
      .onAppear([weak, starts] {
        if (auto m = weak.lock()) m->appear(starts);
      })
      .onDisappear(run(&Model::disappear));
}

}  // namespace quillmere

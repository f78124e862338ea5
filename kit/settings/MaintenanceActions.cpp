/*
 * Runs the export and the import of the library as two chains of steps, where each step starts the
 * next. Export encodes first, then asks for a place, then writes, so a library that cannot be
 * encoded never brings up a panel. Import goes from the warning to the open panel and then to a
 * task that reads the file and hands over its bytes. Cancelling at a panel or at the warning ends
 * the chain without a toast. No state is kept between runs: what a later step needs is captured by
 * its callback.
 */
#include "kit/settings/MaintenanceActions.h"

#include <stdexcept>

#include "core/services/AppEnvironment.h"
#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/execution/Action.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/library/backup/LibraryExport.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/settings/ICloudBackupSection.h"
#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AttachedSheets.h"
#include "platform/ui/Window.h"

namespace quillmere::MaintenanceActions {

namespace ui = platform::ui;

namespace {

constexpr const char* kFile = "MaintenanceActions";

// Null when no platform is installed. Both users check for that: spawnOnMain then starts nothing,
// and confirmImport attaches no handler to the answer.
platform::MainLoop* mainLoop() {
  return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
}

std::string retryText() {
  return standardLocalize("settings.workspaces.slot.writeFailed.retry", "The change was not saved; try again");
}

// For failures that leave the library as it was. The title carries the cause and the subtitle
// gives the reassurance, so use it only where nothing has been imported.
InlineToastMessage importFailure(const std::string& title) {
  return {InlineToastMessage::Kind::failure, title,
          standardLocalize("library.import.failed.nothingImported", "Nothing was imported; the library is unchanged")};
}

// The file the simulated or real user chose, or none for a cancel or a panel without a file.
std::optional<std::filesystem::path> chosenFile(const platform::SavePanelResult& result) {
  if (result.response != platform::ModalResponse::ok || !result.url) return std::nullopt;
  return result.url;
}

void spawnOnMain(platform::Task<void> task) {
  if (platform::MainLoop* loop = mainLoop()) platform::spawn(*loop, std::move(task));
}

}  // namespace

ui::Window* panelHost(ui::Window* window) { return window && window->isVisible() ? window : nullptr; }

platform::PanelSheetHost sheetHost(ui::Window& host) { return {host.windowNumber(), ui::attachedSheetDepth(host)}; }

std::string exportBytes() {
  // This plain runtime_error is not a LibraryExportRefusal, so exportLibrary reports it with the
  // general "try again" toast and not with the one for a library that was not opened.
  if (!LibraryEnvironment::hasCurrent()) throw std::runtime_error("no library is open");
  return LibraryExport::encoded(LibraryEnvironment::current().library());
}

InlineToastMessage exportEncodingFailedToast() {
  return {InlineToastMessage::Kind::failure, standardLocalize("Export failed", "Export failed"), retryText()};
}

InlineToastMessage exportLibraryNotOpenedToast() {
  return {InlineToastMessage::Kind::failure, standardLocalize("Export failed", "Export failed"),
          standardLocalize("library.export.failed.notOpened", "Your configuration isn\u2019t open; nothing was written")};
}

InlineToastMessage exportWriteFailedToast() {
  return {InlineToastMessage::Kind::failure, standardLocalize("Export failed", "Export failed"),
          standardLocalize("library.export.failed.chooseLocation", "The file could not be written; choose another location")};
}

InlineToastMessage exportedToast() {
  return {InlineToastMessage::Kind::success, standardLocalize("Library exported", "Library exported")};
}

InlineToastMessage importFailedToast(ImportFailure failure) {
  const std::string name = AppDisplayName::current();
  // The first three cases put the cause in the title. `other` breaks out to the general toast
  // below, which suggests another try and makes no claim about the state of the library. There is
  // no default label, so a compiler can warn when a new ImportFailure value is not handled.
  switch (failure) {
    case ImportFailure::otherVersion:
      return importFailure(LocalizedValue{"library.import.failed.otherVersion %@", "The file was made by another version of %@", {name}}.text());
    case ImportFailure::invalidFile:
      return importFailure(LocalizedValue{"library.import.failed.invalidFile %@", "The file is not a library %@ can read", {name}}.text());
    case ImportFailure::backupFailed:
      return importFailure(standardLocalize("library.import.failed.backup", "The safety copy of the current library could not be written"));
    case ImportFailure::other:
      break;
  }
  return {InlineToastMessage::Kind::failure, standardLocalize("Import failed", "Import failed"), retryText()};
}

std::string skippedReferencesText(std::int64_t count) {
  return appshell::localizedPlural("library.import.done.skipped %lld", count,
                                   platform::PluralForms("%lld reference to missing actions was left out",
                                                         "%lld references to missing actions were left out"),
                                   "Toast subtitle: references to actions that do not exist were not imported",
                                   {platform::LocalizedArgument(count)});
}

InlineToastMessage importedToast(std::int64_t skippedReferenceCount) {
  std::optional<std::string> subtitle;
  // Only a positive count gets a subtitle: 0 shows the title alone, while 1 gives "1 reference to
  // missing actions was left out" in the English forms.
  if (skippedReferenceCount > 0)
    subtitle = skippedReferencesText(skippedReferenceCount);
  return {InlineToastMessage::Kind::success, standardLocalize("Library imported", "Library imported"), subtitle};
}

void writeExport(const std::filesystem::path& url, const std::string& bytes, const ToastBinding& toast) {
  // Written beside the target and renamed over it: a failure part-way leaves an existing file whole.
  auto written = platform::writeFileAtomically(url, bytes);
  if (!written) {
    Logger::error("Library export failed: " + written.error().description(), kFile, "exportLibrary(toast:)");
    toast.set(exportWriteFailedToast());
    return;
  }
  toast.set(exportedToast());
}

void exportLibrary(ToastBinding toast, ui::Window* host) {
  std::string bytes;
  // The bytes are fixed here, before the panel is shown, so a change made to the library while the
  // user picks a place is not in the file.
  try {
    bytes = exportBytes();
  } catch (...) {
    Logger::error("Library export failed: " + describeError(std::current_exception()), kFile, "exportLibrary(toast:)");
    // The library in memory is not the user's: no panel, and no file written over an older export.
    bool notOpened = false;
    // Rethrowing the exception being handled sorts it by type. A bare `throw` is valid only while
    // the outer handler is active, so this must stay inside it. The empty catch-all keeps other
    // types from escaping and leaves notOpened false.
    try {
      throw;
    } catch (const LibraryExportRefusal& refusal) {
      notOpened = refusal.kind() == LibraryExportRefusal::Kind::libraryNotOpened;
    } catch (...) {
    }
    toast.set(notOpened ? exportLibraryNotOpenedToast() : exportEncodingFailedToast());
    return;
  }
  platform::SavePanelOptions options;
  options.nameFieldStringValue = kExportFileName;
  options.allowedContentTypes = {platform::kJSONContentType};
  options.canCreateDirectories = true;
  // One callback serves both ways of asking: the sheet calls it on a later turn, while the modal
  // panel's result is passed to it directly. It owns the bytes because exportLibrary has already
  // returned when a sheet answers.
  auto finish = [bytes = std::move(bytes), toast](const platform::SavePanelResult& result) {
    if (auto url = chosenFile(result)) writeExport(*url, bytes, toast);
  };
  if (ui::Window* window = panelHost(host)) {
    platform::SavePanel::shared().beginSheetModal(sheetHost(*window), options, std::move(finish));
    // Needed because `finish` has been moved away by now, and going on would also ask a second
    // time with a modal panel.
    return;
  }
  finish(platform::SavePanel::shared().runModal(options));
}

void confirmImport(ToastBinding toast, ui::Window* host) {
  ModalAlert::Request request;
  request.messageText = standardLocalize("library.import.warn.title", "Replace the entire configuration");
  request.informativeText = standardLocalize(
      "library.import.warn.body",
      "Importing replaces layouts, workspaces, cycles, shortcuts, gestures, palette and all other configuration\n"
      "With sync on, this change also reaches your other Macs");
  // Cancel is the default, so Return cancels; choosing a file is the destructive answer.
  const std::string choose = standardLocalize("library.import.warn.choose", "Choose File");
  request.buttons = {standardLocalize("common.cancel", "Cancel"), choose};
  // These two are indices into `buttons`, and the answer handler below tests for 1 as well.
  // Reordering the buttons means changing all three together.
  request.cancelButton = 0;
  request.destructiveButton = 1;
  request.style = ModalAlert::Style::warning;
  // The window is named by its number: it may close while the warning is up.
  ui::Window* window = panelHost(host);
  // 0 stands for "no host"; the posted step below then passes null, and the open panel runs
  // modally.
  const std::uint32_t remembered = window ? window->windowNumber() : 0;
  request.sheetOn = remembered;
  auto answer = ModalAlert::run(std::move(request));
  platform::MainLoop* loop = mainLoop();
  if (!loop) return;
  answer.onReady(*loop, [answer, toast, remembered, loop] {
    // An alert that ended in an error counts as a cancel. The error is tested first, so get() is
    // reached only for an answer that has a value.
    if (answer.error() || answer.get() != 1) return;
    // The number is turned back into a window only on the posted turn, so no window pointer is
    // held while the alert is up or between the turns.
    loop->post([toast, remembered] { presentImportPanel(remembered ? ui::Window::withNumber(remembered) : nullptr, toast); });
  });
}

void presentImportPanel(ui::Window* over, ToastBinding toast) {
  platform::OpenPanelOptions options;
  options.allowedContentTypes = {platform::kJSONContentType};
  options.allowsMultipleSelection = false;
  auto finish = [toast](const platform::OpenPanelResult& result) {
    // An OK answer without a file is treated like a cancel. Past this test the list has at least
    // one entry, which makes front() valid.
    if (result.response != platform::ModalResponse::ok || result.urls.empty()) return;
    spawnOnMain(importFile(result.urls.front(), toast));
  };
  if (over) {
    platform::OpenPanel::shared().beginSheetModal(sheetHost(*over), options, std::move(finish));
    return;
  }
  finish(platform::OpenPanel::shared().runModal(options));
}

// The parameters are taken by value so that they live in the coroutine's frame. The panel callback
// that starts the task returns while the import may still be waiting, and references to its locals
// would dangle.
platform::Task<void> importFile(std::filesystem::path url, ToastBinding toast) {
  std::exception_ptr failure;
  std::optional<LibraryImportOutcome> outcome;
  // Only a regular file, and no more of it than the importer takes (one byte more tells it is larger).
  auto bytes = platform::readRegularFile(url, LibraryBackupImporter::maximumFileSize);
  if (!bytes && platform::isNotARegularFile(bytes.error().code)) {
    // A folder, a pipe or a device: no retry reads it, and the user is told what it is.
    Logger::error("Library import failed: " + bytes.error().description(), kFile, "presentImportPanel(over:toast:)");
    toast.set(importFailure(standardLocalize("library.import.failed.notAFile", "The chosen item is not a file that can be imported")));
    co_return;
  }
  if (!bytes) {
    // A read error is wrapped as an exception so that it joins the path of a failed import below,
    // with one place that logs, sorts and reports both.
    failure = std::make_exception_ptr(std::runtime_error(bytes.error().description()));
  } else {
    try {
      // The bytes are moved into the import, so `bytes` must not be read for its content after
      // this call.
      LibraryImportOutcome done = co_await LibraryServices::importLibraryFile(std::move(bytes.value()));
      outcome = done;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Exactly one of `outcome` and `failure` is set at this point: an unreadable file sets the
  // failure, and the import either returns an outcome or throws. The code after this block can
  // therefore rely on a non-null failure.
  if (outcome) {
    toast.set(importedToast(outcome->skippedReferenceCount));
    co_return;
  }
  Logger::error("Library import failed: " + describeError(failure), kFile, "presentImportPanel(over:toast:)");
  // This importFailure takes the exception and yields the ImportFailure kind. It is not the helper
  // of the same name above, which builds a toast from a title.
  toast.set(importFailedToast(MaintenanceActions::importFailure(failure)));
}

}  // namespace quillmere::MaintenanceActions

// MaintenanceActions: the export and import of the whole library behind the Configuration pane's rows.
// Export encodes the current snapshot (refused when the library's file could not be opened at start, or
// the snapshot did not come from the file), asks where
// with a save panel and writes the file atomically (a failed write leaves an existing file whole). Import
// warns that the whole configuration is replaced, asks for a file with an open panel and hands its bytes
// to the library's file import. Outcomes go to the pane's toast binding; failures are also logged.
//
// Panels and the warning attach as sheets to the deepest sheet of the panel host (the settings window
// while it is visible), else run modally. The panel answers arrive on later turns; the import itself runs
// in a task of its own that keeps the toast binding until it reports. Main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/library/domain/ImportFailure.h"
#include "kit/ui/InlineToastMessage.h"
#include "platform/appkit/SavePanel.h"
#include "platform/runloop/Task.h"
#include "platform/ui/State.h"

namespace quillmere::platform::ui {
class Window;
}

namespace quillmere::MaintenanceActions {

using ToastBinding = platform::ui::Binding<std::optional<InlineToastMessage>>;

inline constexpr const char* kExportFileName = "Quillix-Library.quillmere-library.json";

// The host a panel attaches to: the window when it exists and is visible, else none.
platform::ui::Window* panelHost(platform::ui::Window* window);
// Where a panel over `host` attaches: the host's number and its deepest attached sheet.
platform::PanelSheetHost sheetHost(platform::ui::Window& host);

// The export file of the current library; throws LibraryExportRefusal when the library's file could not
// be opened or the snapshot was not read from it, LibraryBackupEncodingError when it cannot be encoded.
std::string exportBytes();
// What a failed export or import shows (titles and subtitles localised now).
InlineToastMessage exportEncodingFailedToast();
InlineToastMessage exportWriteFailedToast();
// "Export failed": the library's file could not be opened at start, so nothing was exported.
InlineToastMessage exportLibraryNotOpenedToast();
InlineToastMessage exportedToast();
InlineToastMessage importFailedToast(ImportFailure failure);
InlineToastMessage importedToast(std::int64_t skippedReferenceCount);
// The subtitle of an import or restore that left references out, in the count's plural form.
std::string skippedReferencesText(std::int64_t count);

// Encodes, asks where (save panel on `host`'s deepest sheet, else modal), writes, reports.
void exportLibrary(ToastBinding toast, platform::ui::Window* host);
// Writes an export's bytes over `url` atomically and reports; the tail of exportLibrary.
void writeExport(const std::filesystem::path& url, const std::string& bytes, const ToastBinding& toast);
// Warns (Cancel first, the default; "Choose File" destructive); on Choose File opens the panel a turn later.
void confirmImport(ToastBinding toast, platform::ui::Window* host);
// Asks for one JSON file (sheet on `over`'s deepest sheet, else modal) and imports it in a task.
void presentImportPanel(platform::ui::Window* over, ToastBinding toast);
// Reads and imports the file at `url`, then reports: the task presentImportPanel starts.
platform::Task<void> importFile(std::filesystem::path url, ToastBinding toast);

}  // namespace quillmere::MaintenanceActions

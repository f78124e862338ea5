/*
 * Keeps one process-wide pointer per source interface; installing merely overwrites it, so whoever
 * installs a source keeps ownership and must replace or uninstall it before destroying it.
 */
#include "kit/actions/ShortcutInputs.h"

namespace quillmere {

namespace {
ShortcutRecordingSource* recordingSource = nullptr;
WindowDetailsSheetSource* sheetSource = nullptr;
}  // namespace

ShortcutRecordingSource* ShortcutRecordingSource::installed() { return recordingSource; }
void ShortcutRecordingSource::install(ShortcutRecordingSource* source) { recordingSource = source; }

WindowDetailsSheetSource* WindowDetailsSheetSource::installed() { return sheetSource; }
void WindowDetailsSheetSource::install(WindowDetailsSheetSource* source) { sheetSource = source; }

}  // namespace quillmere

// RestoreFromICloudSheet: the sheet in which the user picks one of the library's iCloud backups and
// restores it through the pane's CloudBackupModel. It lists what the model loads (at most four rows show,
// more scroll), lets the user choose a backup whose format the program reads (click, or the arrow keys
// over restorable rows only; nothing is chosen at first), runs one restore at a time, then closes itself
// and hands the outcome to its opener. The backup row (backupRow) shows when and where a backup was made
// and marks unreadable formats; BackupVersionSelectionStyle draws its selected, hovered and pressed
// looks. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/library/icloud/CloudBackupModel.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace RestoreSelection {
inline constexpr int kRestorableFormatVersion = 1;
inline constexpr double kRowHeight = 64;
inline constexpr double kRowSpacing = 4;
inline constexpr double kWidth = 420;

bool isRestorable(const CloudBackupSummary& backup);
// The chosen backup: only from a loaded list, only when restorable.
std::optional<CloudBackupSummary> selectedBackup(const CloudBackupListState& backups, const std::optional<std::string>& selectedID);
// The arrow keys: the id to select, or none when nothing changes (working, another direction, no candidate).
std::optional<std::string> moveSelection(const CloudBackupListState& backups, const std::optional<std::string>& selectedID,
                                         platform::ui::MoveDirection direction, bool isWorking);
// n = min(count, 4): n x 64 + (n - 1) x 4 + 8.
double listHeight(std::size_t backupCount);
}  // namespace RestoreSelection

struct BackupVersionSelectionStyle final : public platform::ui::ButtonStyle {
  bool isSelected{false};
  bool isHovered{false};
  BackupVersionSelectionStyle(bool selected, bool hovered) : isSelected(selected), isHovered(hovered) {}
  platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;
};

// One row of the list; `onSelect` for a click, `onHover` for the pointer entering (true) and leaving.
platform::ui::View backupRow(const CloudBackupSummary& backup, bool isSelected, bool isHovered, bool isWorking,
                             std::function<void()> onSelect, std::function<void(bool)> onHover);

struct RestoreFromICloudSheet {
  std::shared_ptr<CloudBackupModel> model;
  std::function<void(const CloudBackupOutcome&)> onOutcome;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere

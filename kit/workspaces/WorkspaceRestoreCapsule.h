// The pieces every workspace restore capsule shares (the progress, restored and result capsules and the
// display restore picker's offer): the three-column layout (leading icons, a text block, an optional
// trailing button) with its geometry, the capsule view that feeds it, the surface that gives any capsule
// the runtime toast look, its shadow and shadow margin and reports the capsule's width, the preference
// that carries that width to the hosting panel, and the small coloured pill style of Restore and Cancel.
// Declarative views without state of their own. Main thread.
//
//   workspaceRestoreSurface(workspaceRestoreCapsule({24, 76}, std::nullopt, icon, text, cancel))
//       .onPreferenceChange(kWorkspaceRestoreCapsuleWidthKey, [](const double& w) { panel.setCapsuleWidth(w); });
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

struct WorkspaceRestoreCapsuleGeometry {
  double leadingColumnWidth{0};
  // 0: the capsule has no trailing item and its text is centred symmetrically.
  double trailingWidth{0};
  friend bool operator==(const WorkspaceRestoreCapsuleGeometry&, const WorkspaceRestoreCapsuleGeometry&) = default;
};

class WorkspaceRestoreCapsuleLayout final : public platform::ui::Layout {
 public:
  static constexpr double capsuleHeight = 52;       // the toast height
  static constexpr double maximumWidth = 440;       // the toast's maximum width
  static constexpr double preferredMinimumWidth = 380;
  static constexpr double leadingInset = (capsuleHeight - 24) / 2;   // 14: centres a 24-point icon
  static constexpr double trailingInset = (capsuleHeight - 28) / 2;  // 12: centres a 28-point button
  static constexpr double columnSpacing = 8;

  WorkspaceRestoreCapsuleLayout(WorkspaceRestoreCapsuleGeometry geometry, std::optional<double> available)
      : geometry_(geometry), available_(available) {}

  // The layout container over leading, text and (optionally) trailing.
  static platform::ui::View make(WorkspaceRestoreCapsuleGeometry geometry, std::optional<double> available,
                                 std::vector<platform::ui::View> children);

  // The room the columns take besides the text.
  double chrome() const;
  // The capsule width for a text of ideal width `textWidth`: at least 380 (or all that is available),
  // growing with the text, never beyond min(available, 440).
  double capsuleWidth(double textWidth) const;
  // The width the text is proposed in a capsule `width` wide (never negative).
  double textWidth(double width) const;

  // The proposal is ignored: zero for fewer than two children, else capsuleWidth x 52.
  platform::ui::Size sizeThatFits(const platform::ui::ProposedSize& proposal,
                                  const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;

  const WorkspaceRestoreCapsuleGeometry& geometry() const { return geometry_; }
  const std::optional<double>& available() const { return available_; }

 private:
  WorkspaceRestoreCapsuleGeometry geometry_;
  std::optional<double> available_;
};

// The capsule: its three contents in the layout; without a trailing content the layout gets two children.
platform::ui::View workspaceRestoreCapsule(WorkspaceRestoreCapsuleGeometry geometry, std::optional<double> available,
                                           platform::ui::View leading, platform::ui::View text,
                                           std::optional<platform::ui::View> trailing = std::nullopt);

// The width of the capsule inside a restore surface (without its shadow margin); the larger one wins.
extern const platform::ui::PreferenceKey<double> kWorkspaceRestoreCapsuleWidthKey;

// Any capsule content on the toast chrome, with the toast shadow at the appearance's size scale and a
// margin of the shadow extent on every side; reports the capsule's own width.
platform::ui::View workspaceRestoreSurface(platform::ui::View content);

// The 76 x 28 pill of the capsule's trailing column: green for affirmative (Restore), red for negative
// (Cancel); 75 % while pressed, a further 40 % while disabled.
class WorkspaceRestoreActionButtonStyle final : public platform::ui::ButtonStyle {
 public:
  enum class Role { affirmative, negative };
  static constexpr double width = 76;
  static constexpr double height = 28;

  explicit WorkspaceRestoreActionButtonStyle(Role role) : role_(role) {}
  static std::shared_ptr<const WorkspaceRestoreActionButtonStyle> make(Role role) {
    return std::make_shared<const WorkspaceRestoreActionButtonStyle>(role);
  }

  Role role() const { return role_; }
  platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

 private:
  Role role_;
};

}  // namespace quillmere

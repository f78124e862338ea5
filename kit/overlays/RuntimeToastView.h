// The declarative views of a runtime toast: RuntimeToastView, the root the toast window hosts (one
// capsule per presentation, cross-faded from one to the next, on the toast chrome with its shadow and
// margin, centred in what it is offered), RuntimeToastCapsuleContent (status icon, one or two lines, a
// chevron with a hint), and WorkspaceApplyResultContent (the same capsule as one accessible element, a
// button with a target).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/appearance/AppearanceSettings.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeUndoCountdown.h"
#include "kit/ui/InlineToastMessage.h"
#include "platform/ui/View.h"

namespace quillmere {

struct RuntimeToastCapsuleContent {
  RuntimeToastContent content;
  double sessionWidth{236};

  // The status icon's kind and tint for a toast kind.
  static InlineToastMessage::Kind iconKind(RuntimeToastContent::Kind kind);
  static platform::ui::Color tint(RuntimeToastContent::Kind kind, const AppearanceSettings& appearance);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct RuntimeToastView {
  struct Undo {
    std::shared_ptr<RuntimeUndoCountdown> countdown;
    std::function<void()> perform;
  };

  RuntimeToastContent content;
  double sessionWidth{236};
  UUID presentationID;
  std::optional<Undo> undo;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceApplyResultContent {
  RuntimeToastContent content;
  std::function<void()> onActivate;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere

// The texts of the workspace surfaces that count windows read in the singular for one window and in the
// plural otherwise, each under its one key.
#include <gtest/gtest.h>

#include <functional>

#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"

namespace quillmere {
namespace {

TEST(WorkspaceCountTexts, OneWindowIsSingularAndMoreArePlural) {
  struct Case {
    const char* surface;
    std::function<std::string(std::int64_t)> text;
    const char* one;
    const char* three;
  };
  const Case cases[] = {
      {"the on-screen editor's message on closing with windows added",
       [](std::int64_t n) { return WorkspaceOnScreenEditor::addedMessage(n, "Editor"); },
       "Added 1 window to \u201cEditor\u201d", "Added 3 windows to \u201cEditor\u201d"},
      {"the on-screen editor's notice of windows on other desktops",
       [](std::int64_t n) { return WorkspaceOnScreenEditorModel::otherDesktopsText(n); },
       "1 more window on another desktop or in full screen", "3 more windows on other desktops or in full screen"},
      {"the undo toast of a desktop's windows removed",
       [](std::int64_t n) { return DeletionUndoOffer::desktopWindowsRemovedMessage(n, 2); },
       "Removed 1 window on Desktop 2", "Removed 3 windows on Desktop 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    EXPECT_EQ(c.text(1), c.one);
    EXPECT_EQ(c.text(3), c.three);
  }
}

}  // namespace
}  // namespace quillmere

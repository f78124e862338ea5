// AXDockWindowCatalog: the window catalogue of the accessibility backend. It lists an application's
// windows from its Accessibility elements, keeps the elements and window objects of each application's
// last successful listing, and acts on a listed window through them.
//
// Listed: the front window (the focused standard window when it is not minimised, else the first standard
// window that is not, else the first standard one), and every "AXWindow" whose subrole is listed
// (listedWindowSubroles) and that is at least 100 x 50 points. The front window comes first.
//
// Ids: a window's number when it is known. A window without one gets a negative id tied to its element:
// it keeps that id while its element is listed and no other element ever receives it (the counter only
// counts down), so a card's buttons never reach another window after a relisting.
//
// Main thread; listings suspend between their steps when given a `shouldContinue`.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "kit/dock/DockWindowAccess.h"
#include "kit/dock/DockWindowCatalog.h"

namespace quillmere {

class AXDockWindowCatalog final : public DockWindowCatalog {
 public:
  explicit AXDockWindowCatalog(std::shared_ptr<DockWindowAccessing> access);

  platform::Task<DockWindowListingResult> windows(pid_t pid) override;
  platform::Task<DockWindowListingResult> windows(pid_t pid, ShouldContinue shouldContinue) override;
  platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, DockPreviewWindow window,
                                            pid_t pid, ShouldExecute shouldExecute) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) override;
  void prune(const std::set<pid_t>& keeping) override;

  // The elements of an application's last successful listing, by listing id (tests, diagnostics).
  const std::map<std::int64_t, AXUIElement>* elements(pid_t pid) const;

 private:
  platform::Task<DockWindowListingResult> list(pid_t pid, ShouldContinue shouldContinue);
  DockWindowListingResult fail(pid_t pid, WindowWriteResult error);
  // The id of an element without a window number: the one it already has, else a new one.
  std::int64_t unresolvedID(pid_t pid, const AXUIElement& element);

  std::shared_ptr<DockWindowAccessing> access_;
  std::map<pid_t, std::map<std::int64_t, AXUIElement>> elements_;
  std::map<pid_t, std::map<std::int64_t, WindowRef>> windowObjects_;
  // Ids given to elements without a number, per application; an entry lasts while a listing reads its element.
  std::map<pid_t, std::vector<std::pair<AXUIElement, std::int64_t>>> unresolvedIDs_;
  std::int64_t nextUnresolvedID_{-1};
};

}  // namespace quillmere

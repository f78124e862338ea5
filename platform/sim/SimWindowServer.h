// SimWindowServer: the window server of the simulated desktop: its window list as dictionaries, its
// displays with their reconfiguration callbacks, and the input and capture permissions with prompts that
// the simulated user answers.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/cg/WindowServer.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimWindowServer final : public platform::WindowServer {
 public:
  enum class Permission { postEvent, screenCapture };

  // The program starts now: a screen-capture grant given from here on reaches it only after a relaunch.
  explicit SimWindowServer(Desktop& desktop);
  ~SimWindowServer() override;

  std::optional<std::vector<platform::WindowDict>> copyWindowList(uint32_t options, uint32_t relativeTo) override;
  // Handed out again while nothing it shows has changed.
  std::shared_ptr<const std::vector<platform::WindowDict>> sharedWindowList(uint32_t options, uint32_t relativeTo) override;
  int normalWindowLevel() override { return 0; }
  platform::Expected<std::vector<uint32_t>, int> activeDisplays() override;
  Rect displayBounds(uint32_t display) override;
  uint32_t mainDisplay() override;
  std::optional<double> refreshRate(uint32_t display) override;
  // The desktop service's "Display Identifier" of the display, so both name a display alike.
  std::optional<std::string> displayUUID(uint32_t display) override;
  std::optional<uint32_t> mirrorSource(uint32_t display) override;
  [[nodiscard]] platform::ObserverToken onDisplayReconfiguration(platform::DisplayReconfigurationCallback callback) override;
  bool preflightPostEvent() override;
  bool requestPostEvent() override;
  bool preflightScreenCapture() override;
  bool requestScreenCapture() override;

  // -- The simulated user and faults
  // The program (re)started on this desktop: it sees the screen-capture grant as it is now.
  void programDidStart();
  // A later screen-capture grant reaches the running program at once (as some systems let it).
  void grantReachesRunningProgram();
  // How the simulated user answers a permission prompt (default: does not grant).
  void setUserAnswer(Permission permission, bool grants);
  // Prompts shown so far. The system shows each prompt once per run of the program.
  int prompts(Permission permission) const;
  // Fault: the window list cannot be read (copyWindowList answers nullopt).
  void setWindowListUnreadable(bool unreadable) { windowListUnreadable_ = unreadable; }
  // Fault: the display list cannot be read (activeDisplays answers the error).
  void setDisplayListError(int error) { displayListError_ = error; }

 private:
  struct Callbacks;
  struct DisplayState {
    Rect frame;
    bool main{false};
  };
  void onDesktopChange(const DesktopChange& change);
  void flushReconfiguration();
  static platform::WindowDict entry(const ServerWindow& w, double scale);
  // The windows of the server's list that the question asks for, in the list's order.
  static std::vector<const ServerWindow*> pick(const std::vector<ServerWindow>& all, uint32_t options, uint32_t relativeTo);
  // The scale of the display the window is on (1 off every display).
  double scaleOf(const ServerWindow& w) const;
  // Forgets the dictionaries of windows the server's list no longer holds, once for each list.
  void pruneFor(const std::shared_ptr<const std::vector<ServerWindow>>& snapshot);
  // Each display's frame and scale.
  std::vector<std::pair<Rect, double>> displayLayout() const;
  // The window's dictionary: the one made before while the window and its display's scale are as they
  // were then.
  const platform::WindowDict& cachedEntry(const ServerWindow& w);
  // Forgets the dictionaries of windows the server no longer lists.
  void pruneEntries(const std::vector<ServerWindow>& all);

  Desktop& desktop_;
  DesktopSubscription subscription_;
  std::shared_ptr<Callbacks> callbacks_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  // Display changes of the current turn, delivered together on the next one: display -> flags, in order.
  std::vector<std::pair<uint32_t, uint32_t>> pendingChanges_;
  bool flushPosted_{false};
  bool screenCaptureAtLaunch_{false};
  std::map<Permission, bool> answers_;
  std::map<Permission, int> prompts_;
  bool windowListUnreadable_{false};
  // Each window's dictionary depends only on its entry in the server's list and on its display's scale
  // (its memory use), so one made before is handed out again while both are as they were: a list read
  // several times a turn, or after a change to another window, copies the dictionaries instead of
  // building them.
  struct KeptEntry {
    ServerWindow window;
    double scale{1};
    platform::WindowDict entry;
  };
  std::map<uint32_t, KeptEntry> entries_;
  std::shared_ptr<const std::vector<ServerWindow>> prunedFor_;
  // The last shared list, with the question it answers and the server's list and displays it shows, and
  // for each of its dictionaries the window (in that server's list) and scale it was made for.
  struct SharedList {
    uint32_t options{0};
    uint32_t relativeTo{0};
    std::shared_ptr<const std::vector<ServerWindow>> snapshot;
    std::vector<std::pair<Rect, double>> displays;
    std::shared_ptr<std::vector<platform::WindowDict>> list;
    std::vector<std::pair<const ServerWindow*, double>> made;
  };
  SharedList shared_;
  int displayListError_{0};
};

}  // namespace quillmere::sim

// OpenPanel: the system's open panel (NSOpenPanel), run modally, as a sheet on a window or modelessly:
// the folder it opens on, the content types it lets the user choose and whether more than one file may be
// chosen; the user picks files or cancels. SimOpenPanel is answered by the simulated user from the save panel's queue of answers (a
// "confirm" answer, which names no file, reads as a cancel here) and recorded beside the save panels.
// Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/SavePanel.h"

namespace quillmere::platform {

// The system's content type of application bundles.
inline constexpr const char* kApplicationBundleContentType = "com.apple.application-bundle";

struct OpenPanelOptions {
  std::vector<std::string> allowedContentTypes;  // empty: any file
  bool allowsMultipleSelection{false};
  bool canChooseFiles{true};
  bool canChooseDirectories{false};
  std::optional<std::filesystem::path> directory;  // the folder the panel opens on; none: the last one
  bool treatsFilePackagesAsDirectories{false};
  std::optional<int> level;  // the panel's window level; none: the panels' own
  friend bool operator==(const OpenPanelOptions&, const OpenPanelOptions&) = default;
};

struct OpenPanelResult {
  ModalResponse response{ModalResponse::cancel};
  std::vector<std::filesystem::path> urls;  // the chosen files; none on cancel
  friend bool operator==(const OpenPanelResult&, const OpenPanelResult&) = default;
};

class OpenPanel {
 public:
  virtual ~OpenPanel() = default;
  // Shows the panel and waits for the user's answer.
  virtual OpenPanelResult runModal(const OpenPanelOptions& options) = 0;
  // Shows the panel as a sheet and returns at once; `completion` gets the answer on a later turn of the
  // main loop (a panel without a loop to answer on answers before returning).
  virtual void beginSheetModal(const PanelSheetHost& host, const OpenPanelOptions& options,
                               std::function<void(OpenPanelResult)> completion) = 0;
  // Shows the panel on its own, attached to no window, and returns at once; `completion` gets the answer
  // on a later turn of the main loop (a panel without a loop to answer on answers before returning).
  virtual void begin(const OpenPanelOptions& options, std::function<void(OpenPanelResult)> completion) = 0;

  // The installed panel, else one that every user cancels.
  static OpenPanel& shared();
  // Installs `panel` for the process (nullptr: back to the default).
  static void install(OpenPanel* panel);
  static OpenPanel* installed();
};

class SimOpenPanel final : public OpenPanel {
 public:
  // Answers with `answers`' queue and records there; it must outlive this panel.
  explicit SimOpenPanel(SimSavePanel& answers) : answers_(answers) {}

  OpenPanelResult runModal(const OpenPanelOptions& options) override;
  void beginSheetModal(const PanelSheetHost& host, const OpenPanelOptions& options,
                       std::function<void(OpenPanelResult)> completion) override;
  void begin(const OpenPanelOptions& options, std::function<void(OpenPanelResult)> completion) override;

 private:
  OpenPanelResult answer(const OpenPanelOptions& options, std::optional<PanelSheetHost> sheet);
  SimSavePanel& answers_;
};

// Installs a panel for a scope and puts the previous one back.
class ScopedOpenPanel {
 public:
  explicit ScopedOpenPanel(OpenPanel& panel) : previous_(OpenPanel::installed()) { OpenPanel::install(&panel); }
  ~ScopedOpenPanel() { OpenPanel::install(previous_); }
  ScopedOpenPanel(const ScopedOpenPanel&) = delete;
  ScopedOpenPanel& operator=(const ScopedOpenPanel&) = delete;

 private:
  OpenPanel* previous_;
};

}  // namespace quillmere::platform

// SavePanel: the system's save panel (NSSavePanel) run modally: a folder, a proposed file name, a title,
// a message and a confirm button; the user confirms a file or cancels. SimSavePanel is answered by the
// simulated user: each panel takes the next scripted answer (else the standing one) and is recorded.
// Main thread.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::platform {

struct SavePanelOptions {
  std::optional<std::filesystem::path> directory;  // the folder the panel opens on
  std::string nameFieldStringValue;                // the proposed file name
  bool canCreateDirectories{false};
  std::string title;
  std::string message;
  std::string prompt;  // the confirm button
  friend bool operator==(const SavePanelOptions&, const SavePanelOptions&) = default;
};

enum class ModalResponse { ok, cancel };

struct SavePanelResult {
  ModalResponse response{ModalResponse::cancel};
  std::optional<std::filesystem::path> url;  // the confirmed file; none on cancel
  friend bool operator==(const SavePanelResult&, const SavePanelResult&) = default;
};

class SavePanel {
 public:
  virtual ~SavePanel() = default;
  // Shows the panel and waits for the user's answer.
  virtual SavePanelResult runModal(const SavePanelOptions& options) = 0;

  // The installed panel, else one that every user cancels (no window system to show it on).
  static SavePanel& shared();
  // Installs `panel` for the process (nullptr: back to the default).
  static void install(SavePanel* panel);
  static SavePanel* installed();
};

class SimSavePanel final : public SavePanel {
 public:
  struct Answer {
    enum class Kind {
      confirm,          // keeps the folder and the proposed name
      confirmAt,        // confirms `path` instead
      cancel,
      okWithoutURL,     // OK, yet the panel reports no file (a system fault)
    };
    Kind kind{Kind::cancel};
    std::filesystem::path path;

    static Answer confirm() { return {Kind::confirm, {}}; }
    static Answer confirmAt(std::filesystem::path p) { return {Kind::confirmAt, std::move(p)}; }
    static Answer cancel() { return {Kind::cancel, {}}; }
    static Answer okWithoutURL() { return {Kind::okWithoutURL, {}}; }
  };

  // Confirming creates the chosen file's folder when missing, as the user would with "New Folder".
  SavePanelResult runModal(const SavePanelOptions& options) override;

  // The answer for the next panel; later panels take the answers queued after it.
  void answerNext(Answer answer) { queued_.push_back(std::move(answer)); }
  // The answer of panels with nothing queued (cancel at first).
  void setStandingAnswer(Answer answer) { standing_ = std::move(answer); }
  // Every panel shown, in order.
  const std::vector<SavePanelOptions>& shown() const { return shown_; }

 private:
  std::deque<Answer> queued_;
  Answer standing_{Answer::cancel()};
  std::vector<SavePanelOptions> shown_;
};

// Installs a panel for a scope and puts the previous one back.
class ScopedSavePanel {
 public:
  explicit ScopedSavePanel(SavePanel& panel) : previous_(SavePanel::installed()) { SavePanel::install(&panel); }
  ~ScopedSavePanel() { SavePanel::install(previous_); }
  ScopedSavePanel(const ScopedSavePanel&) = delete;
  ScopedSavePanel& operator=(const ScopedSavePanel&) = delete;

 private:
  SavePanel* previous_;
};

}  // namespace quillmere::platform

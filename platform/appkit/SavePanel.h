// SavePanel: the system's save panel (NSSavePanel), run modally or as a sheet on a window: a folder, a
// proposed file name, the content types it may save, a title, a message and a confirm button; the user
// confirms a file or cancels. SimSavePanel is answered by the simulated user: each panel takes the next
// scripted answer (else the standing one) and is recorded; the open panel (OpenPanel.h) takes its answers
// from the same queue. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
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
  // Uniform type identifiers ("public.json"); empty: any file.
  std::vector<std::string> allowedContentTypes;
  friend bool operator==(const SavePanelOptions&, const SavePanelOptions&) = default;
};

// The system's JSON content type.
inline constexpr const char* kJSONContentType = "public.json";

// Where a panel shown as a sheet attaches: the window, and how many sheets deep below it (0: the window
// itself), as the caller found its deepest attached sheet.
struct PanelSheetHost {
  std::uint32_t windowNumber{0};
  std::size_t sheetDepth{0};
  friend bool operator==(const PanelSheetHost&, const PanelSheetHost&) = default;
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
  // Shows the panel as a sheet and returns at once; `completion` gets the answer on a later turn of the
  // main loop (a panel without a loop to answer on answers before returning).
  virtual void beginSheetModal(const PanelSheetHost& host, const SavePanelOptions& options,
                               std::function<void(SavePanelResult)> completion) = 0;

  // The installed panel, else one that every user cancels (no window system to show it on).
  static SavePanel& shared();
  // Installs `panel` for the process (nullptr: back to the default).
  static void install(SavePanel* panel);
  static SavePanel* installed();
};

// What the simulated user saw and answered, save and open panels alike, in order.
struct SimPanelRecord {
  enum class Kind { save, open };
  Kind kind{Kind::save};
  std::string proposedName;  // save panels
  std::vector<std::string> allowedContentTypes;
  std::optional<PanelSheetHost> sheet;  // none: run modally
  std::optional<std::filesystem::path> chosen;  // none: cancelled (or OK without a file)
  std::optional<std::filesystem::path> directory;  // open panels: the folder it opened on
  std::optional<int> level;                        // open panels: a window level of its own
};

class SimSavePanel final : public SavePanel {
 public:
  struct Answer {
    enum class Kind {
      confirm,          // keeps the folder (none proposed: the home folder) and the proposed name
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
  // Answered as runModal would, the completion on the installed platform's next main-loop turn.
  void beginSheetModal(const PanelSheetHost& host, const SavePanelOptions& options,
                       std::function<void(SavePanelResult)> completion) override;

  // The next answer: the first queued one, else the standing one. The open panel takes its answers here.
  Answer takeAnswer();
  // Notes a panel the simulated user answered and tells the listener.
  void record(SimPanelRecord record);
  const std::vector<SimPanelRecord>& records() const { return records_; }
  // Called with each record as it is made (the simulator prints it).
  void setListener(std::function<void(const SimPanelRecord&)> listener) { listener_ = std::move(listener); }
  // Forgets queued answers, the standing one and the records (the end of a scripted run).
  void reset();

  // The answer for the next panel; later panels take the answers queued after it.
  void answerNext(Answer answer) { queued_.push_back(std::move(answer)); }
  // Every panel shown, in order.
  const std::vector<SavePanelOptions>& shown() const { return shown_; }

 private:
  std::deque<Answer> queued_;
  Answer standing_{Answer::cancel()};
  std::vector<SavePanelOptions> shown_;
  std::vector<SimPanelRecord> records_;
  std::function<void(const SimPanelRecord&)> listener_;

  SavePanelResult answer(const SavePanelOptions& options, std::optional<PanelSheetHost> sheet);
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

// LibraryOpenAlert: tells the user once, in a warning alert, that the layout library did not open normally
// at start-up: either the damaged file was replaced by a new, empty one (the damaged file is kept beside
// it), or the library did not open and this session runs on a temporary one whose changes are lost. The
// alert offers to reveal the file concerned. present() returns when the user has answered. Main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/library/LibraryDatabase.h"
#include "kit/ui/ModalAlert.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct LibraryOpenAlert {
  struct Content {
    std::string title;    // the alert's message text
    std::string message;  // its informative text
    std::optional<std::filesystem::path> file;  // what "Show in Finder" reveals; no button without it

    Content(std::string title, std::string message, std::optional<std::filesystem::path> file)
        : title(std::move(title)), message(std::move(message)), file(std::move(file)) {}
    explicit Content(const LibraryOpenIssue& issue);
    friend bool operator==(const Content&, const Content&) = default;
  };

  struct Environment {
    std::function<void()> activateApplication;
    // Shows the alert and answers the index of the chosen button (0 also for Escape).
    ModalAlert::Runner runAlert;
    // A Finder window that selects the file.
    std::function<void(const std::filesystem::path&)> revealInFinder;
    // The installed platform's application and workspace; the program's modal alert.
    static Environment live();
  };

  static platform::Task<void> present(LibraryOpenIssue issue);
  static platform::Task<void> present(LibraryOpenIssue issue, Environment environment);
};

}  // namespace quillmere

// DockPreviewWindow and DockWindowListing: one listed window of another application and an application's
// listing, the values that cross the window catalogue (DockWindowCatalog). Values; main thread.
//
// `id` keys a window within its application's listing: the window-server number when it is known, else a
// negative number the catalogue made up. A made-up id stands for one window only: the catalogues never
// hand it to another window, so a card's buttons can never reach a window the card does not show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct DockPreviewWindow {
  std::int64_t id{0};
  std::optional<std::uint32_t> windowID;  // absent when it could not be learned
  std::string title;                      // empty when unreadable
  platform::Size size;                    // points; zero when unreadable
  bool isMinimized{false};
  bool isAppHidden{false};                // the owning application was hidden when listed
  std::optional<std::string> helperToken;  // the System Events helper's identity of the window

  // Every field; sizes compare as numbers (a NaN is unequal).
  friend bool operator==(const DockPreviewWindow&, const DockPreviewWindow&) = default;
};

struct DockWindowListing {
  std::vector<DockPreviewWindow> windows;  // the front window first
  bool isPartial{false};                   // some window could not be read completely

  friend bool operator==(const DockWindowListing&, const DockWindowListing&) = default;
};

// A listing, or why there is none (superseded: no answer; the caller keeps what it showed).
using DockWindowListingResult = platform::Expected<DockWindowListing, WindowWriteResult>;

}  // namespace quillmere

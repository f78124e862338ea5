// LaunchSignposts: the signposted intervals with which start-up measures its phases ("Full activation",
// "Library bootstrap", ...), under the subsystem "com.brindlow.quillmere" and the category "Launch" of the
// installed platform's unified log. Without an installed log the body simply runs.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "platform/log/SystemLog.h"

namespace quillmere {

struct LaunchSignposts {
  static constexpr const char* subsystem = "com.brindlow.quillmere";
  static constexpr const char* category = "Launch";

  // The signposter over the installed platform's log; none without one.
  static std::optional<platform::Signposter> signposter();

  // Begins an interval named `name` with the exclusive id, runs `body` and ends the interval when it
  // returns. When the body throws no end is emitted and the exception passes on unchanged.
  template <typename Body>
  static decltype(auto) measure(std::string_view name, Body&& body) {
    auto poster = signposter();
    if (poster) poster->beginInterval(name, platform::SignpostID::exclusive());
    if constexpr (std::is_void_v<decltype(std::forward<Body>(body)())>) {
      std::forward<Body>(body)();
      if (poster) poster->endInterval(name, platform::SignpostID::exclusive());
    } else {
      decltype(auto) result = std::forward<Body>(body)();
      if (poster) poster->endInterval(name, platform::SignpostID::exclusive());
      return result;
    }
  }
};

}  // namespace quillmere

/*
 * Turns a failure reason into the sentence shown to the user. One table, text(), gives each reason
 * its string key, English text and translator comment; key() and message() both read it, so they
 * cannot disagree. message() looks the key up through the platform's localizer and inserts the
 * application name where the sentence needs one.
 */
#include "kit/windows/WindowFailure.h"

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {

// The views point at string literals, so key() can return one after its Text is gone.
struct Text {
  std::string_view key;
  std::string_view english;
  std::string_view comment;
};

// The switch has no default label, which lets the compiler warn about a reason added without its
// text.
Text text(WindowFailureReason reason) {
  switch (reason) {
    case WindowFailureReason::accessibilityOff:
      return {"runtimeToast.window.failed.accessibilityOff", "Accessibility permission is off",
              "Runtime toast second line: the window did not move because this app has no Accessibility access"};
    case WindowFailureReason::fullScreen:
      return {"runtimeToast.window.failed.fullScreen", "%@ is in full screen",
              "Runtime toast second line: the window did not move because it is in full screen; %@ = app"};
    case WindowFailureReason::notMovable:
      return {"runtimeToast.window.failed.notMovable", "%@ can\u2019t be moved",
              "Runtime toast second line: the window refuses a position change; %@ = app"};
    case WindowFailureReason::notResizable:
      return {"runtimeToast.window.failed.notResizable", "%@ can\u2019t be resized",
              "Runtime toast second line: the window refuses a size change; %@ = app"};
    case WindowFailureReason::sizeLimit:
      return {"runtimeToast.window.failed.sizeLimit", "%@ doesn\u2019t allow this window size",
              "Runtime toast second line: the window stopped short of the target size; %@ = app"};
    case WindowFailureReason::severalInstances:
      return {"runtimeToast.window.failed.severalInstances", "Several copies of %@ are open",
              "Runtime toast second line: Quit App did not run because several copies of the app are open and the "
              "one to quit is unclear; %@ = app"};
  }
  // Reached just for a value outside the enumeration; key and texts are then empty.
  return {};
}

}  // namespace

std::string_view WindowFailure::key(WindowFailureReason reason) { return text(reason).key; }

std::optional<std::string> WindowFailure::message() const {
  const Text t = text(reason);
  // Stands in when no platform is installed or it has no localizer. It is declared before the
  // reference below because that reference may bind to it.
  const platform::Localizer fallback;
  const platform::Localizer& localizer = platform::Platform::installed() && platform::Platform::current().localizer
                                             ? *platform::Platform::current().localizer
                                             : fallback;
  // The one sentence without a %@ placeholder, so it is answered before the name is checked.
  if (reason == WindowFailureReason::accessibilityOff) return localizer.string(t.key, t.english, t.comment);
  if (!appName) return std::nullopt;
  return localizer.format(t.key, t.english, t.comment, {platform::LocalizedArgument(*appName)});
}

}  // namespace quillmere

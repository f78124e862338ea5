// The per-machine switches of the settings panes: bindings to AppPreferences keys, made once per view
// identity, that draw the stored value and redraw the view whenever the key changes, whoever wrote it
// (the pane, the status menu, a service at launch). Main thread.
//
//   auto launchAtLogin = preferenceStorage(ctx, AppPreferences::Key::launchAtLogin, false);
//   Toggle(title, launchAtLogin.binding())
#pragma once

#include <optional>
#include <string>

#include "core/services/AppPreferences.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BodyContext.h"

namespace quillmere {

template <class T>
platform::ui::AppStorage<T> preferenceStorage(platform::ui::BodyContext& ctx, const char* key, T fallback) {
  // Holds the preference store for as long as the view stays, since the cell refers to it.
  auto store = ctx.stateObject<platform::UserDefaults>([] { return AppPreferences::defaults(); });
  return ctx.appStorage<T>(key, std::move(fallback), store.get());
}

// A text preference whose absence means none (an empty text counts as none too); writing none removes
// the key.
platform::ui::Binding<std::optional<std::string>> optionalPreferenceText(platform::ui::BodyContext& ctx, const char* key);

}  // namespace quillmere

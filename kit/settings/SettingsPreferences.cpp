/*
 * Presents a stored text as an optional one, treating empty text and none alike in both
 * directions.
 */
#include "kit/settings/SettingsPreferences.h"

namespace quillmere {

namespace ui = platform::ui;

ui::Binding<std::optional<std::string>> optionalPreferenceText(ui::BodyContext& ctx, const char* key) {
  auto store = ctx.stateObject<platform::UserDefaults>([] { return AppPreferences::defaults(); });
  const ui::AppStorage<std::string> stored = ctx.appStorage<std::string>(key, std::string(), store.get());
  // Copied because the setter can run long after this call, when the caller's pointer may no
  // longer be valid.
  std::string name = key;
  return ui::Binding<std::optional<std::string>>(
      [stored]() -> std::optional<std::string> {
        std::string v = stored.get();
        if (v.empty()) return std::nullopt;
        return v;
      },
      [store, name, stored](std::optional<std::string> v) {
        if (v && !v->empty()) {
          stored.set(*v);
        } else if (store) {
          store->remove(name);
        }
      });
}

}  // namespace quillmere

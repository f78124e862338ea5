// The environment value under which views find the appearance record. Where no record was placed in a
// view's environment, reading it gives the store's record, read afresh (AppearanceSettingsKey).
//
//   const AppearanceSettings settings = ctx.environment(quillmere::env::appearanceSettings);
//   content.environment(quillmere::env::appearanceSettings, record)   // a subtree's own record
#pragma once

#include <functional>

#include "core/appearance/AppearanceSettings.h"
#include "platform/ui/Environment.h"

namespace quillmere::env {

inline const platform::ui::EnvironmentKey<AppearanceSettings> appearanceSettings{
    "appearanceSettings", std::function<AppearanceSettings()>([] { return AppearanceSettingsKey::defaultValue(); })};

}  // namespace quillmere::env

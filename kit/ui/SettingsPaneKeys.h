// The values the settings window's detail column and its panes exchange: the column's measured height,
// handed down so panes can centre short content (settingsPaneHeight: one observed value shared by the
// column and the bodies that read it, so that a new height builds those again and not every body the
// environment passes through on its way to them), and whether the pane header should
// paint its surface, reported up by the panes' scroll containers (SettingsHeaderBackdropKey: reports
// combine by logical or; views that report nothing do not count).
#pragma once

#include <memory>
#include <optional>

#include "platform/runloop/Observable.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Keys.h"

namespace quillmere {

class SettingsPaneHeight {
 public:
  // A value of its own holding `height`.
  explicit SettingsPaneHeight(double height = 0) : value_(std::make_shared<platform::Observable<double>>(height)) {}

  // Observed: a body that reads it is built again when it changes.
  double get() const { return value_->get(); }
  void set(double height) const { value_->set(height); }

  // Equal heights, read without observing: what a pane draws at one height it draws at the same height
  // in the next settings window (whose column holds a value of its own), so its kept drawings still
  // match. A column keeps its one value, so a reader below it never meets another holding its height.
  friend bool operator==(const SettingsPaneHeight& a, const SettingsPaneHeight& b) {
    return a.value_ == b.value_ || a.value_->peek() == b.value_->peek();
  }

 private:
  std::shared_ptr<platform::Observable<double>> value_;
};

inline const platform::ui::EnvironmentKey<SettingsPaneHeight> settingsPaneHeight{"settingsPaneHeight", SettingsPaneHeight()};

inline const platform::ui::PreferenceKey<std::optional<bool>> SettingsHeaderBackdropKey{
    std::nullopt, [](std::optional<bool>& value, const std::optional<bool>& next) {
      if (!next) return;
      value = value.value_or(false) || *next;
    }};

}  // namespace quillmere

// EnvironmentValues: the values a view hierarchy hands down (colour scheme, fonts, enabled state, styles,
// custom keys...). A view sets a value for its subtree with .environment(key, value); a body reads it
// with ctx.environment(key), and is evaluated again when a value it read changes.
//
//   inline const EnvironmentKey<double> kCardSpacing{"cardSpacing", 8.0};
//   view.environment(kCardSpacing, 12.0)
//   double spacing = ctx.environment(kCardSpacing);
//
// Values are immutable and shared: setting one copies a small table of pointers. Main thread only.
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ShapeStyle.h"

namespace quillmere::platform::ui {

class EnvironmentKeyBase {
 public:
  uint32_t id() const { return id_; }
  const char* name() const { return name_; }

 protected:
  explicit EnvironmentKeyBase(const char* name) : id_(nextId()), name_(name) {}

 private:
  static uint32_t nextId();
  uint32_t id_;
  const char* name_;
};

// A key with its type and default. Define keys as namespace-scope `inline const` objects (they must live
// as long as the program). T should be equality-comparable; values that are not count as changed on every
// write.
template <class T>
class EnvironmentKey : public EnvironmentKeyBase {
 public:
  EnvironmentKey(const char* name, T defaultValue)
      : EnvironmentKeyBase(name), default_(std::make_shared<const T>(std::move(defaultValue))) {}
  // A default computed at every read that finds no value set (a process-wide setting, say).
  EnvironmentKey(const char* name, std::function<T()> makeDefault)
      : EnvironmentKeyBase(name), makeDefault_(std::move(makeDefault)) {}

  T defaultValue() const { return makeDefault_ ? makeDefault_() : *default_; }

 private:
  std::shared_ptr<const T> default_;
  std::function<T()> makeDefault_;
};

class EnvironmentValues {
 public:
  EnvironmentValues() = default;

  template <class T>
  T get(const EnvironmentKey<T>& key) const {
    if (const Entry* e = find(key.id())) return *static_cast<const T*>(e->value.get());
    return key.defaultValue();
  }
  template <class T>
  bool has(const EnvironmentKey<T>& key) const {
    return find(key.id()) != nullptr;
  }
  template <class T>
  EnvironmentValues setting(const EnvironmentKey<T>& key, T value) const {
    return with(entry(key, std::move(value)));
  }
  // The same change made to this one: its table is copied only while another environment shares it, so
  // that a view's chain of settings (a text's font, colour, spacing and line limit) copies its parent's
  // table once rather than once for each value.
  template <class T>
  EnvironmentValues& set(const EnvironmentKey<T>& key, T value) {
    put(entry(key, std::move(value)));
    return *this;
  }
  // Whether the value under key id `id` is the same in both.
  bool sameValue(uint32_t id, const EnvironmentValues& other) const;
  // Same keys with equal values.
  bool equalTo(const EnvironmentValues& other) const;
  // Same table (cheap identity test).
  bool identical(const EnvironmentValues& other) const { return table_ == other.table_; }

 private:
  struct Entry {
    uint32_t id{0};
    std::shared_ptr<const void> value;
    bool (*equal)(const void*, const void*){nullptr};
  };
  template <class T>
  static Entry entry(const EnvironmentKey<T>& key, T value) {
    Entry e;
    e.id = key.id();
    e.value = std::make_shared<const T>(std::move(value));
    e.equal = [](const void* a, const void* b) {
      if constexpr (std::equality_comparable<T>)
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
      else
        return a == b;
    };
    return e;
  }
  const Entry* find(uint32_t id) const;
  EnvironmentValues with(Entry e) const;
  void put(Entry e);
  std::shared_ptr<const std::vector<Entry>> table_;
};

// ---- Built-in values ---------------------------------------------------------------------------------

enum class ControlActiveState : uint8_t { key, active, inactive };
enum class TruncationMode : uint8_t { head, middle, tail };
enum class TextAlignment : uint8_t { leading, center, trailing };
enum class ControlSize : uint8_t { mini, small, regular, large, extraLarge };
enum class LayoutAxis : uint8_t { none, horizontal, vertical };
// How a Menu draws: the automatic style a bordered button with an indicator; the button styles the label
// alone (in the environment's button style), with the indicator unless it is hidden; label-only the label as
// it is, without bezel or indicator, for a label that is a control of its own (a styled button).
enum class MenuStyle : uint8_t { automatic, button, borderlessButton, labelOnly };
// Where a pull-down's menu opens: `gap` points below its button, from the button's left edge, or with its
// right edge on the button's right edge when `alignsTrailing` (then kept within the host).
struct MenuOpening {
  double gap{0};
  bool alignsTrailing{false};
};

struct OperatingSystemVersion {
  int major{26};
  int minor{0};
  int patch{0};
  bool atLeast(int ma, int mi = 0, int pa = 0) const {
    if (major != ma) return major > ma;
    if (minor != mi) return minor > mi;
    return patch >= pa;
  }
  friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// An action value with identity: two copies compare equal; different actions do not.
class Action {
 public:
  Action() = default;
  explicit Action(std::function<void()> fn) : fn_(std::make_shared<std::function<void()>>(std::move(fn))) {}
  void operator()() const {
    if (fn_ && *fn_) (*fn_)();
  }
  explicit operator bool() const { return fn_ && *fn_; }
  friend bool operator==(const Action& a, const Action& b) { return a.fn_ == b.fn_; }

 private:
  std::shared_ptr<std::function<void()>> fn_;
};
using DismissAction = Action;

class ButtonStyle;
class ToggleStyle;
class LabeledContentStyle;
class FormStyle;
class UndoManager;

namespace env {
extern const EnvironmentKey<ColorScheme> colorScheme;
extern const EnvironmentKey<bool> increasedContrast;
extern const EnvironmentKey<bool> reduceMotion;
extern const EnvironmentKey<bool> reduceTransparency;
extern const EnvironmentKey<double> displayScale;
extern const EnvironmentKey<OperatingSystemVersion> systemVersion;
extern const EnvironmentKey<ControlActiveState> controlActiveState;
extern const EnvironmentKey<DismissAction> dismiss;
extern const EnvironmentKey<bool> isEnabled;
extern const EnvironmentKey<bool> isFocused;  // true inside the focused view
extern const EnvironmentKey<std::optional<Font>> font;
extern const EnvironmentKey<std::optional<ShapeStyle>> foregroundStyle;
extern const EnvironmentKey<std::optional<Color>> tint;
extern const EnvironmentKey<std::optional<int>> lineLimit;
extern const EnvironmentKey<TruncationMode> truncationMode;
extern const EnvironmentKey<TextAlignment> multilineTextAlignment;
extern const EnvironmentKey<double> minimumScaleFactor;
extern const EnvironmentKey<double> tracking;
extern const EnvironmentKey<double> lineSpacing;  // extra points between wrapped lines
extern const EnvironmentKey<bool> textSelectionEnabled;
extern const EnvironmentKey<bool> labelsHidden;
extern const EnvironmentKey<MenuStyle> menuStyle;
extern const EnvironmentKey<MenuOpening> menuOpening;
extern const EnvironmentKey<bool> menuIndicatorHidden;
extern const EnvironmentKey<ControlSize> controlSize;
extern const EnvironmentKey<std::shared_ptr<const ButtonStyle>> buttonStyle;
extern const EnvironmentKey<std::shared_ptr<const ToggleStyle>> toggleStyle;
extern const EnvironmentKey<std::shared_ptr<const LabeledContentStyle>> labeledContentStyle;
extern const EnvironmentKey<std::shared_ptr<const FormStyle>> formStyle;
extern const EnvironmentKey<std::shared_ptr<UndoManager>> undoManager;
extern const EnvironmentKey<std::function<void(const std::string&)>> openURL;
// Internal: the axis of the stack a view is placed in (spacers and dividers follow it).
extern const EnvironmentKey<LayoutAxis> stackAxis;
}  // namespace env

// The appearance colours resolve in, from the scheme and the contrast setting.
inline Appearance appearanceOf(const EnvironmentValues& e) {
  return appearanceFor(e.get(env::colorScheme), e.get(env::increasedContrast));
}
inline double pixelLengthOf(const EnvironmentValues& e) {
  const double s = e.get(env::displayScale);
  return s > 0 ? 1.0 / s : 1.0;
}

}  // namespace quillmere::platform::ui

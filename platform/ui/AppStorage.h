// AppStorage<T>: view state stored in the user defaults under a key. Reading it makes a body depend on
// it; a write from anywhere (this view, another one, or outside code) re-evaluates the views that read
// it. T is bool, an integer type, double or std::string. Made with ctx.appStorage(key, defaultValue).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/State.h"

namespace quillmere::platform::ui {

namespace detail {

template <class T>
struct DefaultsCell {
  UserDefaults* defaults{nullptr};
  std::string key;
  T fallback{};
  Observable<uint64_t> version{0};
  ObserverToken token;

  // The value as of the current version (taken at the first read and at each bump): every reader has
  // read it or a later one, so a change notice that finds it still stored (a write shown at once, whose
  // notice comes a turn later; a write made before the first read) builds nothing again.
  mutable std::optional<T> atVersion;

  T read() const {
    version.get();
    T value = stored();
    if (!atVersion) atVersion = value;
    return value;
  }
  // A change notice from the defaults: a new version unless the value is the one of the current version.
  void noteChange() {
    T value = stored();
    if (atVersion && *atVersion == value) return;
    atVersion = std::move(value);
    version.set(version.peek() + 1);
  }
  // The value in the defaults, without making the caller depend on it.
  T stored() const {
    if (!defaults) return fallback;
    auto v = defaults->objectForKey(key);
    if (!v) return fallback;
    if constexpr (std::is_same_v<T, bool>) return v->coercedBool();
    else if constexpr (std::is_integral_v<T>) return static_cast<T>(v->coercedInteger());
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(v->coercedDouble());
    else return v->coercedString().value_or(fallback);
  }
  void write(T value) {
    if (!defaults) {
      fallback = std::move(value);
      version.set(version.peek() + 1);
      return;
    }
    defaults->set(key, DefaultsValue(value));
    // Bumped now, the write shows in this update already; the observer's notice on its turn then finds
    // the value of this version.
    atVersion = stored();
    version.set(version.peek() + 1);
  }
};

}  // namespace detail

template <class T>
class AppStorage {
 public:
  explicit AppStorage(std::shared_ptr<detail::DefaultsCell<T>> cell) : cell_(std::move(cell)) {}
  T get() const { return cell_->read(); }
  void set(T value) const { cell_->write(std::move(value)); }
  Binding<T> binding() const {
    auto cell = cell_;
    return Binding<T>([cell] { return cell->read(); }, [cell](T v) { cell->write(std::move(v)); });
  }

 private:
  std::shared_ptr<detail::DefaultsCell<T>> cell_;
};

}  // namespace quillmere::platform::ui

// BodyContext: what a custom view's body receives. Through it a body makes its per-identity state (kept
// for as long as the view stays in the tree, matched by the order of the calls), reads environment values
// (and so depends on them), and reaches the host's run loop.
//
//   View body(BodyContext& ctx) const {
//     auto count = ctx.state(0);
//     auto model = ctx.stateObject<SearchModel>([] { return std::make_shared<SearchModel>(); });
//     bool dark = ctx.environment(env::colorScheme) == ColorScheme::dark;
//     ...
//   }
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/ui/AppStorage.h"
#include "platform/ui/Environment.h"
#include "platform/ui/State.h"

namespace quillmere::platform {
class MainLoop;
class UserDefaults;
}  // namespace quillmere::platform

namespace quillmere::platform::ui {

class ViewHost;
class Node;

// The per-identity slots of a component, in call order.
struct StateSlots {
  struct Slot {
    const std::type_info* type{nullptr};
    std::shared_ptr<void> value;
  };
  std::vector<Slot> slots;
};

class BodyContext {
 public:
  BodyContext(Node& node, StateSlots& slots, std::vector<uint32_t>& environmentReads)
      : node_(node), slots_(slots), reads_(environmentReads) {}

  // A state slot, made with `initial` the first time this view identity evaluates its body.
  template <class T>
  State<T> state(T initial) {
    return *slot<State<T>>([&] { return std::make_shared<State<T>>(std::move(initial)); });
  }
  // A reference-type state made lazily once per identity (the view's own model object).
  template <class T, class Make>
  std::shared_ptr<T> stateObject(Make&& make) {
    return *slot<std::shared_ptr<T>>([&] { return std::make_shared<std::shared_ptr<T>>(make()); });
  }
  template <class T>
  FocusState<T> focusState() {
    return *slot<FocusState<T>>([] { return std::make_shared<FocusState<T>>(); });
  }
  // State kept in the user defaults under `key` (`suite`, else the host's defaults, else the standard
  // suite of the installed platform; without any, a value in memory).
  template <class T>
  AppStorage<T> appStorage(std::string key, T defaultValue, UserDefaults* suite = nullptr) {
    auto cell = *slot<std::shared_ptr<detail::DefaultsCell<T>>>([&] {
      auto c = std::make_shared<detail::DefaultsCell<T>>();
      c->defaults = suite ? suite : defaultSuite();
      c->key = key;
      c->fallback = defaultValue;
      if (c->defaults) {
        std::weak_ptr<detail::DefaultsCell<T>> weak = c;
        c->token = c->defaults->observe(key, [weak](const std::string&) {
          if (auto cell = weak.lock()) cell->noteChange();
        });
      }
      return std::make_shared<std::shared_ptr<detail::DefaultsCell<T>>>(std::move(c));
    });
    return AppStorage<T>(cell);
  }

  // Reads an environment value; the body runs again when it changes.
  template <class T>
  T environment(const EnvironmentKey<T>& key) {
    reads_.push_back(key.id());
    return environmentValues().get(key);
  }
  // The environment without creating a dependency.
  const EnvironmentValues& environmentValues() const;

  ViewHost& host() const;
  MainLoop* loop() const;
  Node& node() const { return node_; }

 private:
  template <class Handle, class Make>
  std::shared_ptr<Handle> slot(Make&& make) {
    const std::size_t i = next_++;
    if (i < slots_.slots.size() && slots_.slots[i].type == &typeid(Handle))
      return std::static_pointer_cast<Handle>(slots_.slots[i].value);
    std::shared_ptr<Handle> made = make();
    StateSlots::Slot s{&typeid(Handle), made};
    if (i < slots_.slots.size())
      slots_.slots[i] = std::move(s);
    else
      slots_.slots.push_back(std::move(s));
    return made;
  }
  UserDefaults* defaultSuite() const;

  Node& node_;
  StateSlots& slots_;
  std::vector<uint32_t>& reads_;
  std::size_t next_{0};
};

}  // namespace quillmere::platform::ui

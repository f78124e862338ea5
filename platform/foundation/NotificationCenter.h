// NotificationCenter and DistributedNotificationCenter: named broadcasts within the process and from the
// (simulated) system.
//
// NotificationCenter delivers synchronously on post, on the posting thread, to the observers registered
// at that moment (one added during a post misses it; one removed during a post is not called after its
// removal). postOnMainLoop defers the whole post to a later main-loop turn.
//
// DistributedNotificationCenter carries the system's notifications ("com.apple.screenIsLocked", ...);
// whoever posts (the simulated desktop, or the program), observers are called on a later main-loop turn.
//
// Both are thread-safe. Observer callbacks run without any lock held, so they may post or (un)register.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere::platform {

class MainLoop;

struct Notification {
  using UserInfo = std::map<std::string, std::any, std::less<>>;

  Notification() = default;
  explicit Notification(std::string name, const void* object = nullptr, UserInfo userInfo = {})
      : name(std::move(name)), object(object), userInfo(std::move(userInfo)) {}

  std::string name;
  // The sender's identity, compared by address only; the centre never dereferences it.
  const void* object{nullptr};
  // Values of any copyable type; readers take them with info<T>(key).
  UserInfo userInfo;

  // The value under `key` when it is present and of type T.
  template <typename T>
  const T* info(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // `mainLoop` is needed only by postOnMainLoop.
  explicit NotificationCenter(MainLoop* mainLoop = nullptr);
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes notifications named `name` (every name when empty) from `object` (every sender when null).
  [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler, const void* object = nullptr);

  // Delivers now, on this thread, before returning.
  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Notification::UserInfo userInfo = {});
  // Delivers on a later main-loop turn (any thread may call it). Without a main loop it posts at once.
  void postOnMainLoop(Notification notification);

  std::size_t observerCount() const;

 private:
  struct Observer;
  struct Shared;
  std::shared_ptr<Shared> shared_;
  MainLoop* mainLoop_{nullptr};
};

struct DistributedNotification {
  DistributedNotification() = default;
  explicit DistributedNotification(std::string name, std::string object = {}, DefaultsValue::Dictionary userInfo = {})
      : name(std::move(name)), object(std::move(object)), userInfo(std::move(userInfo)) {}

  std::string name;
  // Distributed notifications identify their sender by a text (often empty).
  std::string object;
  DefaultsValue::Dictionary userInfo;
};

class DistributedNotificationCenter {
 public:
  using Handler = std::function<void(const DistributedNotification&)>;

  explicit DistributedNotificationCenter(MainLoop& mainLoop);
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  // Observes `name` (every name when empty) from `object` (every sender when empty).
  [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler, std::string object = {});

  // Any thread. Observers registered when the delivery turn runs are called then, in registration order.
  void post(DistributedNotification notification);
  void post(std::string name, std::string object = {}, DefaultsValue::Dictionary userInfo = {});

  std::size_t observerCount() const;

  // The login window's screen lock and unlock.
  static constexpr const char* kScreenIsLocked = "com.apple.screenIsLocked";
  static constexpr const char* kScreenIsUnlocked = "com.apple.screenIsUnlocked";

 private:
  struct Observer;
  struct Shared;
  std::shared_ptr<Shared> shared_;
  MainLoop& mainLoop_;
};

}  // namespace quillmere::platform

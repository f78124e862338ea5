/*
 * Keeps the observer lists of two kinds of centre and delivers notifications to the observers that
 * match. Delivery copies the matching observers under the list's lock, releases it and then calls
 * the handlers, so a handler may add or remove observers or post again without deadlock on that
 * lock. A token drops its observer by clearing the active flag and then taking it off the list.
 * NotificationCenter's post() runs the handlers on the calling thread, while
 * DistributedNotificationCenter goes through its main loop.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

namespace {

// The observer list of a centre. Observers are shared so that a delivery in progress holds on to them
// after the list lock is released; `active` turns false the moment the token is reset.
template <typename Observer>
struct ObserverList {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;

  void add(std::shared_ptr<Observer> observer) {
    std::lock_guard lock(mutex);
    observers.push_back(std::move(observer));
  }
  void remove(const Observer* observer) {
    std::lock_guard lock(mutex);
    std::erase_if(observers, [&](const auto& o) { return o.get() == observer; });
  }
  // The result is a snapshot in order of registration; an observer added while the handlers run
  // misses this notification. The match runs under the lock, so it must not call back into the
  // list.
  template <typename Match>
  std::vector<std::shared_ptr<Observer>> matching(Match match) const {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<Observer>> result;
    for (const auto& o : observers) {
      if (match(*o)) result.push_back(o);
    }
    return result;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex);
    return observers.size();
  }
};

template <typename Shared, typename Observer>
ObserverToken makeToken(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Observer>& observer) {
  // The token holds weak references, so it does not keep the centre alive and may outlive it.
  std::weak_ptr<Shared> weakShared = shared;
  std::weak_ptr<Observer> weakObserver = observer;
  return ObserverToken([weakShared, weakObserver] {
    auto o = weakObserver.lock();
    if (!o) return;
    // The flag goes first: a delivery that has already copied this observer then skips it when its
    // turn comes. A handler already running is not waited for.
    o->active.store(false, std::memory_order_release);
    // The pointer o still holds the observer while it leaves the list, so its handler and captures
    // are not destroyed under the list's lock.
    if (auto s = weakShared.lock()) s->list.remove(o.get());
  });
}

}  // namespace

// NotificationCenter

struct NotificationCenter::Observer {
  std::string name;
  const void* object{nullptr};
  Handler handler;
  std::atomic<bool> active{true};
};

struct NotificationCenter::Shared {
  ObserverList<Observer> list;

  void deliver(const Notification& n) const {
    auto targets = list.matching([&](const Observer& o) {
      // An empty name matches every name and a null object every object. The object is compared by
      // address only.
      return (o.name.empty() || o.name == n.name) && (!o.object || o.object == n.object);
    });
    for (const auto& o : targets) {
      if (o->active.load(std::memory_order_acquire)) o->handler(n);
    }
  }
};

NotificationCenter::NotificationCenter(MainLoop* mainLoop) : shared_(std::make_shared<Shared>()), mainLoop_(mainLoop) {}
NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler, const void* object) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  observer->object = object;
  observer->handler = std::move(handler);
  // Added once its fields are set: from here on another thread's post() can call the handler.
  shared_->list.add(observer);
  return makeToken(shared_, observer);
}

void NotificationCenter::post(const Notification& notification) { shared_->deliver(notification); }

void NotificationCenter::post(std::string name, const void* object, Notification::UserInfo userInfo) {
  post(Notification(std::move(name), object, std::move(userInfo)));
}

void NotificationCenter::postOnMainLoop(Notification notification) {
  if (!mainLoop_) {
    post(notification);
    return;
  }
  // If the centre is gone when the loop runs this, the notification is dropped. Observers are
  // matched at that moment, not when it was posted.
  std::weak_ptr<Shared> weak = shared_;
  mainLoop_->postFromAnyThread([weak, notification = std::move(notification)] {
    if (auto shared = weak.lock()) shared->deliver(notification);
  });
}

std::size_t NotificationCenter::observerCount() const { return shared_->list.size(); }

// DistributedNotificationCenter

struct DistributedNotificationCenter::Observer {
  std::string name;
  std::string object;
  Handler handler;
  std::atomic<bool> active{true};
};

struct DistributedNotificationCenter::Shared {
  ObserverList<Observer> list;

  void deliver(const DistributedNotification& n) const {
    auto targets = list.matching([&](const Observer& o) {
      // Objects are strings here, compared by value; an empty one in the observer matches any.
      return (o.name.empty() || o.name == n.name) && (o.object.empty() || o.object == n.object);
    });
    for (const auto& o : targets) {
      if (o->active.load(std::memory_order_acquire)) o->handler(n);
    }
  }
};

DistributedNotificationCenter::DistributedNotificationCenter(MainLoop& mainLoop)
    : shared_(std::make_shared<Shared>()), mainLoop_(mainLoop) {}
DistributedNotificationCenter::~DistributedNotificationCenter() = default;

ObserverToken DistributedNotificationCenter::addObserver(std::string name, Handler handler, std::string object) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  observer->object = std::move(object);
  observer->handler = std::move(handler);
  shared_->list.add(observer);
  return makeToken(shared_, observer);
}

void DistributedNotificationCenter::post(DistributedNotification notification) {
  // The task owns the notification but not the centre, so destroying the centre before it runs
  // turns it into a no-op.
  std::weak_ptr<Shared> weak = shared_;
  mainLoop_.postFromAnyThread([weak, notification = std::move(notification)] {
    if (auto shared = weak.lock()) shared->deliver(notification);
  });
}

void DistributedNotificationCenter::post(std::string name, std::string object, DefaultsValue::Dictionary userInfo) {
  post(DistributedNotification(std::move(name), std::move(object), std::move(userInfo)));
}

std::size_t DistributedNotificationCenter::observerCount() const { return shared_->list.size(); }

}  // namespace quillmere::platform

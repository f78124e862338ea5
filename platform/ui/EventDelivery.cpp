#include "platform/ui/EventDelivery.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quillmere::platform::ui {

namespace {
int& depth() {
  static int d = 0;
  return d;
}
std::optional<uint32_t>& typeSlot() {
  static std::optional<uint32_t> type;
  return type;
}
// Empty whenever no delivery is under way, so a new run starts with nothing held.
struct Held {
  std::vector<std::shared_ptr<void>> objects;
  std::vector<std::function<void()>> calls;
};
Held& held() {
  static Held h;
  return h;
}
// The recipients of the deliveries under way, outermost first.
std::vector<const void*>& recipients() {
  static std::vector<const void*> r;
  return r;
}
}  // namespace

EventDelivery::EventDelivery() { ++depth(); }

EventDelivery::EventDelivery(uint32_t eventType) : previousType_(std::exchange(typeSlot(), eventType)), setsType_(true) {
  ++depth();
}

EventDelivery::EventDelivery(const void* recipient) : recipient_(recipient) {
  ++depth();
  if (recipient_) recipients().push_back(recipient_);
}

EventDelivery::EventDelivery(uint32_t eventType, const void* recipient) : EventDelivery(eventType) {
  recipient_ = recipient;
  if (recipient_) recipients().push_back(recipient_);
}

EventDelivery::~EventDelivery() {
  if (setsType_) typeSlot() = previousType_;
  // Deliveries live on the stack: the innermost named recipient is this one's.
  if (recipient_) recipients().pop_back();
  if (--depth() > 0) return;
  // What goes may let others go in turn, or run calls that do; with no delivery under way those go at
  // once, and calls queued meanwhile run here too.
  for (;;) {
    Held now = std::move(held());
    held() = Held{};
    if (now.objects.empty() && now.calls.empty()) break;
    now.objects.clear();
    ++depth();
    for (auto& fn : now.calls) fn();
    --depth();
  }
}

bool EventDelivery::isDeliveringTo(const void* object) {
  const auto& r = recipients();
  return object && std::find(r.begin(), r.end(), object) != r.end();
}

std::optional<uint32_t> EventDelivery::currentEventType() { return typeSlot(); }

void EventDelivery::releaseShared(std::shared_ptr<void> object) {
  if (depth() > 0) held().objects.push_back(std::move(object));
  else object.reset();
}

void EventDelivery::whenOver(std::function<void()> fn) {
  if (!fn) return;
  if (depth() > 0) held().calls.push_back(std::move(fn));
  else fn();
}

}  // namespace quillmere::platform::ui

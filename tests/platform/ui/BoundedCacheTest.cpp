// The one cache type of painting: the least recently used leaves first, the byte bound holds, and the
// shared resets empty every instance, one on another thread included.
#include "platform/ui/BoundedCache.h"

#include "platform/foundation/SharedStateResets.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmere::platform::ui {
namespace {

using Cache = BoundedCache<std::string>;

// What the cache holds, found by each value's own hash (its first letter).
std::string held(Cache& cache, const std::vector<std::string>& asked) {
  std::string out;
  for (const std::string& v : asked)
    if (cache.find(static_cast<std::uint64_t>(v[0]), [&](const std::string& k) { return k == v; })) out += v;
  return out;
}

void keep(Cache& cache, const std::string& v) { cache.keep(static_cast<std::uint64_t>(v[0]), v, v.size()); }

struct Step {
  const char* name;
  std::size_t bound;
  std::vector<std::string> kept;  // "?x" finds x (using it) instead of keeping it
  std::string held;               // of a, b, c, d, e, bb, long, in that order
  std::size_t bytes;
  std::size_t mostValues{SIZE_MAX};
};

class BoundedCacheOrder : public ::testing::TestWithParam<Step> {};

TEST_P(BoundedCacheOrder, TheLeastRecentlyUsedLeaveFirstWithinTheBound) {
  Cache cache("test order", GetParam().bound, GetParam().mostValues);
  for (const std::string& s : GetParam().kept) {
    if (s[0] == '?')
      held(cache, {s.substr(1)});
    else
      keep(cache, s);
  }
  EXPECT_EQ(held(cache, {"a", "b", "c", "d", "e", "bb", "long"}), GetParam().held);
  EXPECT_EQ(cache.bytes(), GetParam().bytes);
}

const Step kSteps[] = {
    {"all_fit", 8, {"a", "b", "c"}, "abc", 3},
    {"oldest_leaves", 3, {"a", "b", "c", "d"}, "bcd", 3},
    {"a_use_keeps_it", 3, {"a", "b", "c", "?a", "d"}, "acd", 3},
    {"bytes_not_count_bound_it", 3, {"a", "b", "c", "bb"}, "cbb", 3},
    {"equal_hashes_kept_apart", 8, {"b", "bb"}, "bbb", 3},
    {"larger_than_the_bound_not_kept", 3, {"a", "long"}, "a", 1},
    {"a_bound_on_the_number_too", 8, {"a", "b", "?a", "c"}, "ac", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, BoundedCacheOrder, ::testing::ValuesIn(kSteps), [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedCache, AValueChangedInPlaceIsFoundByItsNewHashAndBytes) {
  Cache cache("test rekeep", 4);
  keep(cache, "a");
  keep(cache, "b");
  std::string* a = cache.find('a', [](const std::string& k) { return k == "a"; });
  ASSERT_NE(a, nullptr);
  *a = "ccc";
  cache.rekeep(a, 'c', 3);
  EXPECT_EQ(held(cache, {"a", "b", "ccc"}), "bccc");
  EXPECT_EQ(cache.bytes(), 4u);
}

TEST(BoundedCache, TheSharedResetsEmptyEveryInstanceOfAName) {
  Cache here("test reset", 64), also("test reset", 64);
  keep(here, "a");
  keep(also, "b");
  std::string before, after;
  bool reset = false;
  std::mutex lock;
  std::condition_variable changed;
  // A thread-local instance on a thread of its own, which keeps a value, waits for the reset and looks.
  std::thread other([&] {
    thread_local Cache cache("test reset", 64);
    keep(cache, "c");
    before = held(cache, {"c"});
    std::unique_lock guard(lock);
    changed.notify_all();
    changed.wait(guard, [&] { return reset; });
    after = held(cache, {"c"});
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return !before.empty(); });
  }
  SharedStateResets::resetAll();
  // The main thread's instances are empty at once; the other thread's at its next use.
  EXPECT_EQ(here.count() + also.count(), 0u);
  {
    std::lock_guard guard(lock);
    reset = true;
  }
  changed.notify_all();
  other.join();
  EXPECT_EQ(before, "c");
  EXPECT_EQ(after, "");
  EXPECT_EQ(held(here, {"a"}) + held(also, {"b"}), "");
}

}  // namespace
}  // namespace quillmere::platform::ui

// The snapshot's shared collections: a copy shares every element, a write through one copy leaves the
// others as they were, and equality looks at values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/library/store/SharedCollections.h"

namespace quillmere {
namespace {

TEST(SharedCollectionsTest, AListCopySharesItsElementsUntilOneIsWritten) {
  SharedList<std::string> a{"one", "two", "three"};
  SharedList<std::string> b = a;
  EXPECT_EQ(a.shared(1), b.shared(1));
  b[1] += "!";
  EXPECT_EQ(a[1], "two") << "the other copy keeps its element";
  EXPECT_EQ(std::as_const(b)[1], "two!");
  EXPECT_NE(a.shared(1), b.shared(1));
  EXPECT_EQ(a.shared(0), b.shared(0)) << "the elements not written stay shared";
  EXPECT_NE(a, b);

  std::string& only = b[1];  // b alone holds it now: written in place, and the reference stays good
  std::string& again = b[1];
  EXPECT_EQ(&only, &again);

  const auto kept = b.shared(2);
  b[2] = "changed";
  EXPECT_EQ(*kept, "three") << "whoever kept an element keeps it as it was";

  SharedList<std::string> c{"one", "two!", "changed"};
  EXPECT_EQ(b, c) << "equal values in order";
  c.push_back(b.shared(0));
  b.push_back(std::string("one"));
  EXPECT_EQ(b, c);
  c.erase(c.begin());
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(c.front(), "two!");
}

// A list long enough to be held in many runs, changed at its front, middle and back, reads as a plain
// vector changed the same way; a copy taken before each change keeps what it held, shares what the
// change left alone, and is told apart by the stretch the change touched.
TEST(SharedCollectionsTest, AListOfManyRunsChangedAnywhereReadsAsAVectorChangedSo) {
  using List = SharedList<int>;
  struct Change {
    const char* what;
    std::function<void(List&, std::vector<int>&)> run;
  };
  int next = 1000;
  auto insertAt = [&next](std::size_t at) {
    return [at, &next](List& l, std::vector<int>& v) {
      const std::size_t i = std::min(at, v.size());
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(i), next);
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), next++);
    };
  };
  auto eraseAt = [](std::size_t at) {
    return [at](List& l, std::vector<int>& v) {
      const std::size_t i = std::min(at, v.size() - 1);
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    };
  };
  const std::vector<Change> changes = {
      {"an insert at the front", insertAt(0)},
      {"an insert in the middle", insertAt(100)},
      {"an insert at the back", insertAt(100000)},
      {"an erase at the front", eraseAt(0)},
      {"an erase in the middle", eraseAt(77)},
      {"an erase at the back", eraseAt(100000)},
      {"an element replaced", [](List& l, std::vector<int>& v) { l.assign(50, -1), v[50] = -1; }},
      {"an element written through", [](List& l, std::vector<int>& v) { l[120] += 5, v[120] += 5; }},
      {"a run's worth inserted at one place", [&](List& l, std::vector<int>& v) { for (int k = 0; k < 80; ++k) insertAt(60)(l, v); }},
      {"a run's worth erased at one place", [&](List& l, std::vector<int>& v) { for (int k = 0; k < 70; ++k) eraseAt(30)(l, v); }},
      {"a stretch erased", [](List& l, std::vector<int>& v) {
         l.erase(l.begin() + 10, l.begin() + 90);
         v.erase(v.begin() + 10, v.begin() + 90);
       }},
      {"the last one popped", [](List& l, std::vector<int>& v) { l.pop_back(), v.pop_back(); }},
      {"one appended", [](List& l, std::vector<int>& v) { l.push_back(7), v.push_back(7); }},
  };
  std::vector<int> values(200);
  for (int i = 0; i < 200; ++i) values[static_cast<std::size_t>(i)] = i;
  List list(values.begin(), values.end());
  for (const auto& change : changes) {
    const List before = list;
    const std::vector<int> was = values;
    change.run(list, values);
    ASSERT_EQ(list.size(), values.size()) << change.what;
    EXPECT_TRUE(std::equal(list.begin(), list.end(), values.begin(), values.end())) << change.what;
    EXPECT_TRUE(std::equal(list.rbegin(), list.rend(), values.rbegin(), values.rend())) << change.what;
    for (std::size_t i = 0; i < values.size(); i += 13) EXPECT_EQ(list.begin()[static_cast<std::ptrdiff_t>(i)], values[i]) << change.what;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), was.begin(), was.end())) << change.what << ": the copy keeps its values";
    EXPECT_EQ(list == List(values.begin(), values.end()), true) << change.what;
    EXPECT_NE(list, before) << change.what;
    // What the change left alone is shared: everything before the first and after the last element it touched.
    std::size_t head = 0, tail = 0;
    while (head < was.size() && head < values.size() && was[head] == values[head]) ++head;
    while (tail < was.size() - head && tail < values.size() - head && was[was.size() - 1 - tail] == values[values.size() - 1 - tail]) ++tail;
    const auto [sharedHead, sharedTail] = List::sharedEnds(before, list);
    EXPECT_EQ(sharedHead, head) << change.what;
    EXPECT_EQ(sharedTail, tail) << change.what;
    EXPECT_TRUE(List::sharesAll(list, List(list))) << change.what;
    EXPECT_FALSE(List::sharesAll(list, List(values.begin(), values.end()))) << change.what << ": equal, not shared";
  }
}

TEST(SharedCollectionsTest, AMapCopySharesTheMapUntilOneIsWritten) {
  SharedMap<std::string, int> a{{"x", 1}, {"y", 2}};
  SharedMap<std::string, int> b = a;
  EXPECT_EQ(&a.map(), &b.map());
  b["x"] = 5;
  EXPECT_EQ(a.at("x"), 1);
  EXPECT_EQ(b.at("x"), 5);
  EXPECT_NE(a, b);
  b.insert_or_assign("x", 1);
  EXPECT_EQ(a, b) << "equal values, though not shared";
  EXPECT_EQ(b.erase("none"), 0u);
  EXPECT_EQ(b.erase("y"), 1u);
  EXPECT_EQ(a.count("y"), 1u);
  SharedMap<std::string, int> empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.find("x"), empty.end());
  EXPECT_EQ(empty, (SharedMap<std::string, int>{}));
}

}  // namespace
}  // namespace quillmere

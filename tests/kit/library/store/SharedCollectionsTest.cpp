// The snapshot's shared collections: a copy shares every element, a write through one copy leaves the
// others as they were, and equality looks at values.
#include <gtest/gtest.h>

#include <string>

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

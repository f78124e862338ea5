/*
 * Checks the parsing and writing of UUIDs, the ids LibraryInvariants::canonicalID derives from a
 * key, and the random ids, including what happens to them across fork(). Derived ids must depend
 * on the key alone, while random ones must not repeat, even between a parent and its child
 * process.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "kit/library/LibraryInvariants.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {
namespace {

TEST(UUID, ParsesEitherCaseAndWritesLowerCase) {
  auto upper = UUID::parse("A1B2C3D4-E5F6-7890-ABCD-EF1234567890");
  auto lower = UUID::parse("a1b2c3d4-e5f6-7890-abcd-ef1234567890");
  ASSERT_TRUE(upper && lower);
  EXPECT_EQ(*upper, *lower);
  EXPECT_EQ(upper->lowercaseText(), "a1b2c3d4-e5f6-7890-abcd-ef1234567890");
  EXPECT_EQ(upper->uppercaseText(), "A1B2C3D4-E5F6-7890-ABCD-EF1234567890");
}

// Only the 36-character hyphenated form is accepted, without braces, surrounding space or a
// missing hyphen.
TEST(UUID, RejectsMalformedTexts) {
  for (const char* text : {"", "a1b2c3d4e5f67890abcdef1234567890", "{a1b2c3d4-e5f6-7890-abcd-ef1234567890}",
                           " a1b2c3d4-e5f6-7890-abcd-ef1234567890", "a1b2c3d4-e5f6-7890-abcd-ef123456789g",
                           "a1b2c3d4-e5f6-7890-abcd_ef1234567890", "a1b2c3d4-e5f6-7890-abcd-ef12345678901", "123"}) {
    EXPECT_FALSE(UUID::parse(text)) << text;
  }
  // A stray character anywhere, digit or hyphen, is seen.
  const std::string good = "a1b2c3d4-e5f6-7890-abcd-ef1234567890";
  // Each of the 36 places is spoiled in turn. A hyphen is stray in a digit's place, but changes
  // nothing at the four hyphen places, which the continue skips.
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (char stray : {'g', '-', 'x', '\0'}) {
      if (good[i] == stray) continue;
      std::string text = good;
      text[i] = stray;
      EXPECT_FALSE(UUID::parse(text)) << i << ": " << text;
    }
  }
}

// These pairs fix the derivation: a change in how a key becomes an id shows up here.
TEST(UUID, NameBasedIDsMatchTheKnownVectors) {
  struct Case {
    const char* key;
    const char* id;
  } cases[] = {
      {"gestureLevel:0", "eb1fc8ed-f89b-55b8-a22a-18b5e4165a72"},
      {"gestureLevel:1", "01c2cbb8-bbc2-54c9-bc89-ed36e9fc108c"},
      {"shortcut:switcher.allWindows", "68f911de-d3d6-57d5-86f9-9791c9346910"},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryInvariants::canonicalID(c.key).lowercaseText(), c.id) << c.key;
}

TEST(UUID, NameBasedIDsCarryVersionFiveAndTheVariant) {
  for (const char* key : {"", "layout:x", "cycleStep:layout.cycle.left:2", "workspace:\xF0\x9F\x98\x80"}) {
    std::string text = LibraryInvariants::canonicalID(key).lowercaseText();
    // Index 14 is the first digit of the third group and holds the version. Index 19 starts the
    // fourth group, where the variant's top bits are binary 10, leaving only 8, 9, a or b.
    EXPECT_EQ(text[14], '5') << key;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << key;
    EXPECT_EQ(LibraryInvariants::canonicalID(key), LibraryInvariants::canonicalID(key));
  }
}

TEST(UUID, RandomIDsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string text = UUID::random().lowercaseText();
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    seen.insert(text);
  }
  // The set drops repeats, so a full count means that no id came twice.
  EXPECT_EQ(seen.size(), 200u);
}

// Random ids are drawn from a per-thread pool of bytes: a forked child must not hand out the ids its
// parent has still to hand out.
TEST(UUID, AForkedChildDoesNotRepeatItsParentsNextIDs) {
  (void)UUID::random();  // the pool now holds bytes for the ids to come
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so the test framework's exit handlers and buffered output do
  // not run a second time.
  if (child == 0) {
    ::close(fds[0]);
    std::string texts;
    for (int i = 0; i < 8; ++i) texts += UUID::random().lowercaseText();
    // Eight ids of 36 characters are 288 bytes, which a pipe takes in one write although the
    // parent is not reading yet.
    const auto written = ::write(fds[1], texts.data(), texts.size());
    ::_exit(written == static_cast<ssize_t>(texts.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string fromChild;
  char buffer[512];
  // Reads to the end of the pipe. This ends only because the parent has closed its own write end;
  // otherwise read would wait forever.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) fromChild.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(fromChild.size(), 8u * 36u);
  std::set<std::string> childIDs;
  for (std::size_t i = 0; i < 8; ++i) childIDs.insert(fromChild.substr(i * 36, 36));
  // The parent draws these after the fork, from the same pool state the child inherited. A pool
  // that the child kept using unchanged would give the same eight ids on both sides.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(childIDs.count(UUID::random().lowercaseText()), 0u);
}

}  // namespace
}  // namespace quillmere

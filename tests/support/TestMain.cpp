// The main of every test binary: fixes the environment that makes results repeatable (UTC, the bundled
// font configuration, a private home for the program's files) before any test runs, and carries the
// sanitizer defaults.
#include <gmock/gmock.h>
#include "quillmere_source_dir.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

extern "C" {
// Process-lifetime caches of the font and drawing libraries, not leaks of ours.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\nleak:libcairo\n";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("LC_ALL", "C", 1);
  setenv("QUILLMERE_TEST_HOST", "1", 1);
  static const std::string fonts = std::string(QUILLMERE_SOURCE_DIR) + "/resources/fonts/fonts.conf";
  setenv("FONTCONFIG_FILE", fonts.c_str(), 0);
  setenv("QUILLMERE_RESOURCES", QUILLMERE_SOURCE_DIR "/resources", 0);
  // Whatever a test writes without naming a folder lands here, never in the user's own files.
  std::string home = (std::filesystem::temp_directory_path() / "quillmere-test-XXXXXX").string();
  if (!mkdtemp(home.data())) return 2;
  setenv("QUILLMERE_HOME", home.c_str(), 1);
  testing::InitGoogleMock(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}

// SQLiteLibrarySeed: brings an opened library into the state the rest of the program expects, at every
// open before the first publish: the duplicate-row normalizer, the built-in cycles kept in line with the
// program's table (stale ones removed, edited ones restored, missing ones added, all renumbered), and,
// for an empty library only, the defaults (settings, gesture levels, palette, shortcuts) in one write.
#pragma once

#include "kit/library/store/LibraryRepository.h"

namespace quillmere {

class DatabaseQueue;

struct SQLiteLibrarySeed {
  SQLiteLibrarySeed() = delete;

  // Throws the first error of any step; what earlier steps committed stays.
  static void seed(LibraryRepository& repository, DatabaseQueue& database);
  static void seedCycles(LibraryRepository& repository, DatabaseQueue& database);
  // The defaults of a new library for the current window-control backend.
  static FirstRunDefaults firstRunDefaults();
};

}  // namespace quillmere

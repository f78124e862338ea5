// The fixed row ids of the singleton tables and of the default palette, parsed once on first use.
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibrarySettingsRecords.h"

namespace quillmere {

const UUID& TriggerSettingsRecord::singletonID() {
  static const UUID id = UUID::fromLiteral("A1B2C3D4-E5F6-7890-ABCD-EF1234567890");
  return id;
}

const UUID& BehaviorRecord::singletonID() {
  static const UUID id = UUID::fromLiteral("E5F6A7B8-C9D0-1234-EF01-345678901234");
  return id;
}

const UUID& PaletteLayoutPrefRecord::singletonID() {
  static const UUID id = UUID::fromLiteral("B2C3D4E5-F6A7-8901-BCDE-F12345678901");
  return id;
}

const UUID& PaletteRecord::defaultID() {
  static const UUID id = UUID::fromLiteral("C3D4E5F6-A7B8-9012-CDEF-123456789012");
  return id;
}

}  // namespace quillmere

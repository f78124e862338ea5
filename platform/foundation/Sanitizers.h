// Sanitizers: whether this build runs under the address sanitizer, whose allocator stands in for the
// system's (no heap top to grow, no thresholds to tune, memory held back in quarantine).
#pragma once

namespace quillmere::platform {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace quillmere::platform

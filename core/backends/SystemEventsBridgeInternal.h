// What the bridge's own files share beyond the public interface.
#pragma once

namespace quillmere::SystemEventsWindowBridge::internal {

// The next operation runs the version handshake again (after an install).
void forgetVerifiedScript();
// Stops observing application activations (reset()).
void resetActivationObserver();

}  // namespace quillmere::SystemEventsWindowBridge::internal

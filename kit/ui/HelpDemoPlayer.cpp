/*
 * Keeps the process-wide help demo player in a function-local static that starts out empty.
 */
#include "kit/ui/HelpDemoPlayer.h"

#include <utility>

#include "platform/ui/Node.h"

namespace quillmere {

namespace {

std::shared_ptr<const HelpDemoPlayer>& slot() {
  static std::shared_ptr<const HelpDemoPlayer> player;
  return player;
}

}  // namespace

// The pointer is borrowed: it stays valid only while something still owns the player.
const HelpDemoPlayer* HelpDemoPlayer::installed() { return slot().get(); }

std::shared_ptr<const HelpDemoPlayer> HelpDemoPlayer::install(std::shared_ptr<const HelpDemoPlayer> player) {
  return std::exchange(slot(), std::move(player));
}

}  // namespace quillmere

// The palette editing demo: the palette editor in miniature. The pointer clicks a card and its layout
// changes; it clicks the remove badge of the next card, which shrinks away while the following card slides
// into the gap; then it clicks the add tile that appeared at the end, and a new card grows in its place.
#pragma once

#include "kit/help/HelpDemoPalette.h"
#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct PaletteEditingDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 5;
  static constexpr double stillTime = 0.4;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr double paletteScale = 0.45;
  static const HelpDemoPaletteLayout& paletteLayout();
  static platform::Point plateOrigin();
  static platform::Point cardOrigin(int slot);
  static platform::Point cardCentre(int slot);
  static platform::Size cardSize();
  static platform::Point pointerStart() { return {canvasSize().width - 34, 40}; }

  struct State {
    bool hoverCardOne{false}, clickCardOne{false}, hoverCardTwo{false}, clickBadge{false}, hoverAddTile{false},
        pressAddTile{false};
    double cardOneChange{0};   // a1: the bottom-half layout cross-fading in
    double cardTwoRemoval{0};  // a2
    double slide{0};           // a3: the later cards moving a slot left, the add tile fading in
    double newCard{0};         // a4
    double cardOneScale{1};
    double cardTwoScale{1}, cardTwoOpacity{1};
    double badgeOpacity{0};
    double newCardScale{0.6};
    double addTileScale{1}, addTileOpacity{0};
    platform::Point pointer;
    double sceneOpacity{0};
    // Where the card of a slot from 3 on is drawn.
    platform::Point laterCardOrigin(int slot) const;
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere

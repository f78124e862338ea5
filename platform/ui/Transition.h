// Transition: how a view comes in when it is inserted and goes when it is removed, under an animated
// transaction (or the transition's own animation). A removed view stays drawn until its transition ends.
//
//   .transition(Transition::asymmetric(Transition::opacity().animation(panelIn),
//                                      Transition::opacity().animation(panelOut)))
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Input.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class Transition {
 public:
  enum class Kind : uint8_t { identity, opacity, scale, move, offset, push };

  // SwiftUI's default for inserted and removed views: a fade.
  Transition() : Transition(Kind::opacity) {}
  static Transition identity() { return Transition(Kind::identity); }
  static Transition opacity() { return Transition(Kind::opacity); }
  static Transition scale(double scale = 0, UnitPoint anchor = UnitPoint::center());
  static Transition move(Edge edge);
  static Transition offset(double x, double y);
  static Transition slide() { return asymmetric(move(Edge::leading), move(Edge::trailing)); }
  static Transition push(Edge from);
  static Transition asymmetric(Transition insertion, Transition removal);

  Transition combined(Transition other) const;
  // The animation this transition runs with, whatever the transaction says.
  Transition animation(std::optional<Animation> animation) const;

  // The effects at `amount` (0: in place, 1: fully out) for an insertion or a removal of a view of `size`.
  struct Effects {
    double opacity{1};
    double scale{1};
    UnitPoint scaleAnchor{};
    Size offset{};
  };
  Effects effects(double amount, bool insertion, Size size) const;
  // The animation of the half that runs (insertion or removal), if the transition carries one.
  std::optional<Animation> animationFor(bool insertion) const;
  bool isIdentity(bool insertion) const;
  // Equal transitions move and fade a view alike: a drawing under one is kept and found again by it.
  friend bool operator==(const Transition& a, const Transition& b);

 private:
  explicit Transition(Kind k) : kind_(k) {}
  void apply(Effects& e, double amount, bool insertion, Size size) const;
  Kind kind_{Kind::opacity};
  double scale_{0};
  UnitPoint anchor_{};
  Edge edge_{Edge::leading};
  Size offset_{};
  std::shared_ptr<const Transition> insertion_, removal_;  // asymmetric
  std::vector<Transition> combined_;
  std::optional<Animation> animation_;
};

}  // namespace quillmere::platform::ui

/*
 * Builds transitions as values and turns them into opacity, scale and offset for a given progress.
 * The factories fill in only the fields their kind reads, and the modifiers return changed copies.
 * Asking for effects starts from neutral values and walks the tree of halves and combined parts,
 * each adding its share to the same Effects.
 */
#include "platform/ui/Transition.h"

namespace quillmere::platform::ui {

Transition Transition::scale(double scale, UnitPoint anchor) {
  Transition t(Kind::scale);
  t.scale_ = scale;
  t.anchor_ = anchor;
  return t;
}

Transition Transition::move(Edge edge) {
  Transition t(Kind::move);
  t.edge_ = edge;
  return t;
}

Transition Transition::offset(double x, double y) {
  Transition t(Kind::offset);
  t.offset_ = {x, y};
  return t;
}

Transition Transition::push(Edge from) {
  Transition t(Kind::push);
  t.edge_ = from;
  return t;
}

Transition Transition::asymmetric(Transition insertion, Transition removal) {
  // The kind is only a placeholder: whichever way the view goes, one of the halves is used in its
  // stead.
  Transition t(Kind::identity);
  t.insertion_ = std::make_shared<const Transition>(std::move(insertion));
  t.removal_ = std::make_shared<const Transition>(std::move(removal));
  return t;
}

Transition Transition::combined(Transition other) const {
  Transition t = *this;
  t.combined_.push_back(std::move(other));
  return t;
}

Transition Transition::animation(std::optional<Animation> animation) const {
  Transition t = *this;
  t.animation_ = std::move(animation);
  return t;
}

// The transition's own animation wins over those inside it, so one set on the outside governs the
// whole.
std::optional<Animation> Transition::animationFor(bool insertion) const {
  if (animation_) return animation_;
  const auto& half = insertion ? insertion_ : removal_;
  if (half) return half->animationFor(insertion);
  for (const auto& c : combined_)
    if (auto a = c.animationFor(insertion)) return a;
  return std::nullopt;
}

bool Transition::isIdentity(bool insertion) const {
  const auto& half = insertion ? insertion_ : removal_;
  if (half) return half->isIdentity(insertion);
  if (kind_ != Kind::identity) return false;
  for (const auto& c : combined_)
    if (!c.isIdentity(insertion)) return false;
  return true;
}

bool operator==(const Transition& a, const Transition& b) {
  // Halves are compared by value, so two transitions built separately can be equal; the pointer
  // test settles shared or absent halves without going deeper.
  const auto sameHalf = [](const std::shared_ptr<const Transition>& x, const std::shared_ptr<const Transition>& y) {
    return x == y || (x && y && *x == *y);
  };
  return a.kind_ == b.kind_ && a.scale_ == b.scale_ && a.anchor_.x == b.anchor_.x && a.anchor_.y == b.anchor_.y && a.edge_ == b.edge_ &&
         a.offset_ == b.offset_ && sameHalf(a.insertion_, b.insertion_) && sameHalf(a.removal_, b.removal_) &&
         a.combined_ == b.combined_ && a.animation_ == b.animation_;
}

// Coordinates are y-down, so the top edge lies in the negative direction: a view 100 points high
// at amount 0.25 moves by -25 towards the top.
static Size edgeOffset(Edge e, Size size, double amount) {
  switch (e) {
    case Edge::top: return {0, -size.height * amount};
    case Edge::bottom: return {0, size.height * amount};
    case Edge::leading: return {-size.width * amount, 0};
    case Edge::trailing: return {size.width * amount, 0};
  }
  return {};
}

static Edge opposite(Edge e) {
  switch (e) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
  }
  return e;
}

// Opacity and scale are multiplied and offsets added, so parts build on one another instead of
// replacing what came before. The scale anchor is the exception: the last scaling part sets it.
void Transition::apply(Effects& e, double amount, bool insertion, Size size) const {
  const auto& half = insertion ? insertion_ : removal_;
  if (half) {
    half->apply(e, amount, insertion, size);
  } else {
    switch (kind_) {
      case Kind::identity: break;
      case Kind::opacity: e.opacity *= 1 - amount; break;
      case Kind::scale:
        // Runs from 1 in place to scale_ when fully out: with scale_ 0.8, amount 0.5 gives 1 - 0.2
        // * 0.5 = 0.9.
        e.scale *= 1 + (scale_ - 1) * amount;
        e.scaleAnchor = anchor_;
        break;
      case Kind::move: {
        const Size o = edgeOffset(edge_, size, amount);
        e.offset.width += o.width, e.offset.height += o.height;
        break;
      }
      case Kind::offset: e.offset.width += offset_.width * amount, e.offset.height += offset_.height * amount; break;
      // Unlike a move, which uses the same edge both ways: from the leading edge, a view 200
      // points wide starts its insertion at -200 and ends its removal at +200.
      case Kind::push: {
        // Comes in from `edge`, leaves towards the opposite one, fading.
        const Size o = edgeOffset(insertion ? edge_ : opposite(edge_), size, amount);
        e.offset.width += o.width, e.offset.height += o.height;
        e.opacity *= 1 - amount;
        break;
      }
    }
  }
  // Runs after a half as well as after a plain kind. Two fades combined at amount 0.5 leave an
  // opacity of 0.25.
  for (const auto& c : combined_) c.apply(e, amount, insertion, size);
}

Transition::Effects Transition::effects(double amount, bool insertion, Size size) const {
  Effects e;
  apply(e, amount, insertion, size);
  return e;
}

}  // namespace quillmere::platform::ui

// Cursor: the system cursor (NSCursor): hide and unhide, which the system counts (the cursor shows again
// only after as many unhides as hides; extra unhides do nothing), and the shape shown. SimCursor keeps the
// count and the shape for tests and the simulated desktop to read. Main thread.
#pragma once

#include <cstdint>

namespace quillmere::platform {

// The system's cursor shapes that the program shows.
struct SystemCursor {
  enum class Kind : std::uint8_t {
    arrow,
    resizeLeftRight,  // before macOS 15: the horizontal split cursor
    resizeUpDown,     // before macOS 15: the vertical split cursor
    columnResize,     // frame-resize cursor of a vertical border, with directions left and right
    rowResize,        // frame-resize cursor of a horizontal border, with directions up and down
    openHand,
    pointingHand,
    crosshair,
    frameResize,      // macOS 15: the frame-resize cursor at a position (`position`), both directions
  };
  // Positions of the frame-resize cursor, clockwise from the top-left corner.
  enum class Position : std::uint8_t { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
  // Directions of the frame-resize cursors.
  static constexpr std::uint8_t left = 1, right = 2, up = 4, down = 8;

  Kind kind{Kind::arrow};
  std::uint8_t directions{0};  // frameResize: the position's number

  static constexpr SystemCursor arrow() { return {}; }
  static constexpr SystemCursor of(Kind kind) { return {kind, 0}; }
  static constexpr SystemCursor frameResizeAt(Position position) { return {Kind::frameResize, static_cast<std::uint8_t>(position)}; }
  friend bool operator==(const SystemCursor&, const SystemCursor&) = default;
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void hide() = 0;
  virtual void unhide() = 0;
  // Makes `cursor` the current one.
  virtual void set(const SystemCursor& cursor) = 0;
  virtual SystemCursor current() const = 0;
  virtual bool isVisible() const = 0;
  // Whether the system has the frame-resize cursors with directions (macOS 15 and later).
  virtual bool hasFrameResizeCursors() const = 0;
};

class SimCursor final : public Cursor {
 public:
  void hide() override {
    ++hideCount_;
    ++hideCalls_;
  }
  void unhide() override {
    ++unhideCalls_;
    if (hideCount_ > 0) --hideCount_;
  }
  void set(const SystemCursor& cursor) override {
    current_ = cursor;
    ++setCount_;
  }
  SystemCursor current() const override { return current_; }
  bool isVisible() const override { return hideCount_ == 0; }
  bool hasFrameResizeCursors() const override { return frameResizeCursors_; }

  // The simulated system's side.
  int hideCount() const { return hideCount_; }
  int hideCalls() const { return hideCalls_; }
  int unhideCalls() const { return unhideCalls_; }
  int setCount() const { return setCount_; }

 private:
  int hideCount_{0};  // outstanding hides; the cursor shows at 0
  int hideCalls_{0};
  int unhideCalls_{0};
  int setCount_{0};
  SystemCursor current_;
  bool frameResizeCursors_{true};
};

}  // namespace quillmere::platform

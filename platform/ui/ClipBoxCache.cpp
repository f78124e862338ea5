/*
 * Reads a cairo clip as whole-pixel device boxes and remembers the answers for recent clip states.
 * A cache attached to a context is found again through its user data, and deviceClip answers from
 * it; without one, the caller's scratch is filled afresh. clipChangedThroughCairo must follow clip
 * changes made directly in cairo, or a stored answer would be taken for the new clip.
 */
#include "platform/ui/internal/ClipBoxCache.h"

#include <cairo.h>

#include <cmath>

namespace quillmere::platform::ui {

namespace {
const cairo_user_data_key_t kCacheKey{};

ClipBoxCache* cacheOf(cairo_t* cr) { return static_cast<ClipBoxCache*>(cairo_get_user_data(cr, &kCacheKey)); }
}  // namespace

void ClipBoxCache::attach(cairo_t* cr) { cairo_set_user_data(cr, &kCacheKey, this, nullptr); }

void ClipBoxCache::detach(cairo_t* cr) { cairo_set_user_data(cr, &kCacheKey, nullptr, nullptr); }

// A miss overwrites the slots in turn, so the returned reference holds its answer until later
// misses come round to that slot.
const DeviceClip& ClipBoxCache::boxes(cairo_t* cr) {
  for (const Entry& e : entries_)
    if (e.state == current_) return e.clip;
  Entry& e = entries_[next_];
  next_ = (next_ + 1) % kEntries;
  e.state = current_;
  askDeviceClip(cr, e.clip);
  return e.clip;
}

void askDeviceClip(cairo_t* cr, DeviceClip& into) {
  into.whole = false;
  into.boxes.clear();
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Under an upright transform the rectangles are asked for in user space and taken to the device by it;
  // under any other, cairo cannot say them there, and they are asked for under the identity.
  const bool upright = m.xy == 0 && m.yx == 0;
  if (!upright) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_matrix_init_identity(&m);
  }
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (!upright) cairo_restore(cr);
  bool whole = list->status == CAIRO_STATUS_SUCCESS;
  const auto integral = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  for (int i = 0; whole && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    double x0 = m.xx * r.x + m.x0, y0 = m.yy * r.y + m.y0, x1 = m.xx * (r.x + r.width) + m.x0, y1 = m.yy * (r.y + r.height) + m.y0;
    // A mirrored axis swaps the edges: yy -1, y0 100 and a rectangle from 0 to 10 give 100 and 90.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    whole = integral(x0) && integral(y0) && integral(x1) && integral(y1);
    if (whole)
      into.boxes.push_back({static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::lround(x1)),
                            static_cast<int>(std::lround(y1))});
  }
  cairo_rectangle_list_destroy(list);
  // A clip with no rectangles stays whole with no boxes, unlike a failed reading.
  into.whole = whole;
  if (!whole) into.boxes.clear();
}

const DeviceClip& deviceClip(cairo_t* cr, DeviceClip& scratch) {
  if (ClipBoxCache* cache = cacheOf(cr)) return cache->boxes(cr);
  askDeviceClip(cr, scratch);
  return scratch;
}

void clipChangedThroughCairo(cairo_t* cr) {
  if (ClipBoxCache* cache = cacheOf(cr)) cache->changed();
}

}  // namespace quillmere::platform::ui

// WorkspaceViewportHeight: the height of the scroll view a workspace's arrangement canvas lies in, one
// observed value shared by the pane and the canvas's readers: a new height reaches only the readers that
// place the tracked block, not every body that hands it down (the pane would be built anew for it).
// Main thread.
#pragma once

#include <memory>

#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceViewportHeight {
 public:
  // A value of its own holding `height`.
  WorkspaceViewportHeight(double height = 0) : value_(std::make_shared<platform::Observable<double>>(height)) {}

  // Observed: a reader tracked while it reads hears of the next change.
  double get() const { return value_->get(); }
  void set(double height) const { value_->set(height); }

  // The same shared value.
  friend bool operator==(const WorkspaceViewportHeight& a, const WorkspaceViewportHeight& b) { return a.value_ == b.value_; }

 private:
  std::shared_ptr<platform::Observable<double>> value_;
};

}  // namespace quillmere

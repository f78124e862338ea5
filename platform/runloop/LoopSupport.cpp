/*
 * Waits on file descriptors with ppoll and runs the callbacks of those that are ready. A poll
 * rebuilds the descriptor array from the sources, waits, copies the ready ids, then looks each one
 * up again before calling it, which is what lets callbacks change the set. An eventfd can take the
 * first slot of the array, so that a write from another thread ends the wait.
 */
#include "platform/runloop/LoopSupport.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quillmere::platform::detail {

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::wake() const {
  const uint64_t one = 1;
  // EAGAIN means the counter is saturated: the loop is due to wake anyway.
  while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeFd::drain() const {
  uint64_t count = 0;
  // One read takes the whole count and resets it to zero, so several wakes collapse into one; on a
  // zero counter the non-blocking read fails with EAGAIN and the loop ends.
  while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

uint64_t SourceSet::add(RunLoopSource source) {
  // Replaces any id the caller filled in. Ids start at 1, so none equals
  // PendingWorkState::kNoSource.
  source.id = nextId_++;
  const uint64_t id = source.id;
  sources_.push_back(std::make_shared<RunLoopSource>(std::move(source)));
  return id;
}

void SourceSet::remove(uint64_t id) {
  std::erase_if(sources_, [id](const auto& s) { return s->id == id; });
}

bool SourceSet::contains(uint64_t id) const {
  return std::any_of(sources_.begin(), sources_.end(), [id](const auto& s) { return s->id == id; });
}

bool SourceSet::poll(Duration timeout, int wakeFd, bool dispatch, bool* woken, const std::vector<uint64_t>* only) {
  fds_.clear();
  polledIds_.clear();
  if (woken) *woken = false;
  // Offset between the two scratch arrays: with a wake fd, fds_[1] belongs to polledIds_[0].
  const size_t first = wakeFd >= 0 ? 1 : 0;
  if (wakeFd >= 0) fds_.push_back(pollfd{wakeFd, POLLIN, 0});
  for (const auto& source : sources_) {
    if (only && std::find(only->begin(), only->end(), source->id) == only->end()) continue;
    fds_.push_back(pollfd{source->fd, POLLIN, 0});
    polledIds_.push_back(source->id);
  }
  if (fds_.empty() && timeout == Duration{0}) return false;

  timespec ts{};
  // Left null for a negative timeout, which makes ppoll wait without limit.
  const timespec* tsp = nullptr;
  if (timeout >= Duration{0}) {
    ts.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    // The remainder below one second: 1.5 s gives tv_sec 1 and tv_nsec 500000000.
    ts.tv_nsec = static_cast<long>((timeout - std::chrono::seconds(ts.tv_sec)).count());
    tsp = &ts;
  }
  int ready = ppoll(fds_.data(), fds_.size(), tsp, nullptr);
  if (ready < 0) {
    // A signal ended the wait early; the caller sees the same answer as for a time-out.
    if (errno == EINTR) return false;
    throw std::runtime_error(std::string("ppoll: ") + std::strerror(errno));
  }
  if (ready == 0) return false;
  if (wakeFd >= 0 && woken) *woken = (fds_[0].revents & POLLIN) != 0;

  bool any = false;
  // Copy what dispatch needs: callbacks may change sources_ (and so invalidate fds_ only through poll).
  std::vector<std::pair<uint64_t, short>> readyIds;
  for (size_t i = first; i < fds_.size(); ++i) {
    if (fds_[i].revents != 0) readyIds.emplace_back(polledIds_[i - first], fds_[i].revents);
  }
  for (const auto& [readyId, revents] : readyIds) {
    const uint64_t id = readyId;
    if (revents & POLLNVAL) {
      // The descriptor was closed under the loop: watching it can only spin.
      remove(id);
      continue;
    }
    // Set before the lookup, so a source that an earlier callback removed still counts as ready.
    any = true;
    if (!dispatch) continue;
    auto it = std::find_if(sources_.begin(), sources_.end(), [id](const auto& s) { return s->id == id; });
    if (it == sources_.end()) continue;  // removed by an earlier callback
    auto source = *it;                   // alive while its callback runs, even if it removes itself
    if (source->onReadable) source->onReadable();
  }
  return any;
}

}  // namespace quillmere::platform::detail

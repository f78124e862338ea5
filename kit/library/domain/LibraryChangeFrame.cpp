// The change frame round library writes, and its report to whoever hears of the changes.
#include "core/services/AppEnvironment.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {

namespace {
// Each thread has its own binding, so a reporter bound on one thread is not seen by changes begun
// on another.
thread_local LibraryChangeReporter* boundReporter = nullptr;

std::function<LibraryChangeReporter*()>& programReporter() {
  // Built on first use, so it can be set during static initialisation in any order.
  static std::function<LibraryChangeReporter*()> provider;
  return provider;
}
}  // namespace

LibraryServicesError::LibraryServicesError(Kind kind, std::string actionID, std::int64_t minimum, const std::string& reason)
    : std::runtime_error(kind == Kind::notFound               ? "notFound(" + actionID + ")"
                         : kind == Kind::cycleTooFewMembers   ? "cycleTooFewMembers(minimum: " + std::to_string(minimum) + ")"
                         : kind == Kind::workspaceTooLarge    ? "the workspace " + reason
                                                              : std::string("cycleDuplicateMembers")),
      kind_(kind),
      actionID_(std::move(actionID)),
      minimum_(minimum) {}

// The earlier binding is restored on destruction, so scopes may nest. They must end on the thread
// that opened them, in reverse order.
LibraryServices::ScopedAnalytics::ScopedAnalytics(LibraryChangeReporter& sink) : previous_(boundReporter) { boundReporter = &sink; }
LibraryServices::ScopedAnalytics::~ScopedAnalytics() { boundReporter = previous_; }
LibraryChangeReporter* LibraryServices::taskLocalAnalytics() { return boundReporter; }

void LibraryServices::setProgramReporter(std::function<LibraryChangeReporter*()> provider) {
  programReporter() = std::move(provider);
}

// Call this before the writes, because the report's starting description is taken here, and call
// the returned function after them.
LibraryServices::Finisher LibraryServices::beginCustomizationChange(const std::string& source, std::optional<std::string> operation,
                                                                    AffectedKeys affectedKeys,
                                                                    std::optional<std::string> cascadeSource) {
  LibraryEnvironment& environment = LibraryEnvironment::current();
  SQLiteLibrary& library = environment.library();
  LibraryChangeReporter* sink = boundReporter;
  // A reporter bound to the thread wins. The program's reporter is asked only for the environment
  // that uses the shared snapshot box, and not in a test process.
  if (!sink && &environment.hotPathBox() == &SnapshotBox::shared() && !TestProcess::isActive() && programReporter())
    sink = programReporter()();

  LibraryChangeReporter::Report report;
  if (sink) {
    try {
      report = sink->beginReport(library.readSnapshot());
    } catch (const std::exception&) {
      // A failed description costs only the report; the change itself goes on.
      report = nullptr;
    }
  }
  // Copies of the returned function share this flag. It is set before the work, so a call that
  // throws is not repeated by a later one.
  auto done = std::make_shared<bool>(false);
  LibraryChangeReporter::Change change{std::move(affectedKeys), std::move(operation), source, std::move(cascadeSource)};
  return [&library, report = std::move(report), change = std::move(change), done] {
    if (*done) return;  // exactly once, even if called again
    *done = true;
    // Publishing comes first, so that the report receives the snapshot with the writes in it. The
    // library is captured by reference and must outlive the returned function.
    library.rebuildAndPublish();
    if (report) report(library.snapshotStore().snapshot(), change);
  };
}

}  // namespace quillmere

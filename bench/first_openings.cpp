// The first opening of each of the program's surfaces in a fresh process, beside its repeat opening
// (goals: each first opening within four 120 Hz frames, 33 ms, and at most three times its repeat; each
// repeat within one frame, 8.3 ms). Every measure runs in a process of its own, forked before anything
// is drawn or any font is loaded, where quillmere-sim's script host starts the program as the composition
// root assembles it (its deferred start included) on a desktop the script sets up. The timed part is the
// script's command that opens the surface, run on the virtual clock (its waits take no wall time), and
// the drawing of every program window then on screen at its display's scale: command to drawn frame. The
// surface then closes and opens once more, timed the same way.
//
// The time of each benchmark is the first opening; `repeat_ms` is the second and `start_ms` the
// program's start (the script's first line through the deferred start). A repeat opening of what did not
// change may copy what the surface kept of its last drawing; where a surface's content follows the desktop,
// `changed_ms` is a third opening after the desktop changed what it shows (another window focused), as
// between two uses of it. `rested_ms` is a last opening after the program rested (3 s on its clock, past
// the 2 s after which drawing's memory goes back to the kernel), as when a user comes back to it, and
// `rested_kept_mib` what the process then holds beyond what it held before the first opening
// (`kept_2s_mib` the same just past 2 s after the close, as the rest that follows a close ends); the
// `*_faults` are each opening's page faults. Under callgrind the two openings
// are `firstOpening` and `repeatOpening`: with QUILLMERE_BENCH_RUNS=1, run `valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='*firstOpening*' bench_first_openings --benchmark_filter=NAME`.
// Under `perf record -D -1 --control fifo:CTL,ACK`, QUILLMERE_BENCH_PERF_CTL=CTL and
// QUILLMERE_BENCH_PERF_ACK=ACK have perf record only the opening QUILLMERE_BENCH_PERF_OPENING names
// (first, repeat, changed or rested; first when unset).
//
// `BM_AppearFrames` opens a surface that grows or fades in as it appears (the switcher, the Dock previews,
// the palette) the same way, but draws a frame at every 120 Hz step of the virtual clock while its opening
// runs and its animation ends, as the screen would: its time is the slowest frame of the first opening,
// `worst_repeat_ms`, `worst_changed_ms` and `worst_rested_ms` those of the repeat, of the opening after a
// change and of the one after a rest, and the medians and frame counts are beside them (frames that draw
// nothing are not counted).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "kit/app/WorkspaceWindowController.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/Window.h"

using namespace quillmere;

namespace {

using Clock = std::chrono::steady_clock;

struct Surface {
  std::vector<std::string> setup;
  std::vector<std::string> open;
  std::vector<std::string> close;
  // What the script cannot say, run in place of `close`'s lines after them.
  std::function<void()> closeInProcess;
  // Lines that change what the surface shows before its third opening; none: no third opening.
  std::vector<std::string> change{};
};

// The frames drawn while one opening ran (see BM_AppearFrames).
struct Frames {
  static constexpr int kMost = 64;
  int count{0};
  double seconds[kMost]{};
  void add(double s) {
    if (count < kMost) seconds[count++] = s;
  }
  double worst() const { return count ? *std::max_element(seconds, seconds + count) : 0; }
  double median() const {
    if (!count) return 0;
    std::vector<double> sorted(seconds, seconds + count);
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

struct Figures {
  Frames firstFrames, repeatFrames, changedFrames, restedFrames;
  double startSeconds{0};
  double restedSeconds{0};
  long restedFaults{0};
  // Resident memory before the last opening, after the rest, beyond that before the first (MiB).
  double restedKeptMiB{0}, keptTwoSecondsMiB{0};
  double firstSeconds{0};
  double repeatSeconds{0};
  double changedSeconds{0};
  // Page faults and kernel time of each opening: a fresh process pays for every page it first touches.
  long firstFaults{0}, repeatFaults{0}, changedFaults{0};
  double changedDrawSeconds{0};
  double firstDrawSeconds{0}, repeatDrawSeconds{0};
  double firstSystemSeconds{0}, repeatSystemSeconds{0};
  bool ok{false};
};

bool runLines(simhost::ScriptHost& host, const std::vector<std::string>& lines, int& number) {
  for (const auto& line : lines)
    if (!host.runLine(line, ++number)) return false;
  return true;
}

// The program as quillmere-sim's script host starts it on `home`, with the script's lines counted.
struct Program {
  explicit Program(const std::string& home) : host(out, std::cerr, on(home)) {}
  std::ostringstream out;
  simhost::ScriptHost host;
  int number{0};

 private:
  static simhost::ScriptOptions on(const std::string& home) {
    simhost::ScriptOptions options;
    options.home = home;
    return options;
  }
};

int shownWindows() {
  int shown = 0;
  for (platform::ui::Window* window : platform::ui::Window::allWindows()) shown += window->isVisible();
  return shown;
}

// Shown windows that are not wholly transparent: a panel ordered in before its fade-in shows nothing yet.
int seenWindows() {
  int seen = 0;
  for (platform::ui::Window* window : platform::ui::Window::allWindows()) seen += window->isVisible() && window->alphaValue() > 0;
  return seen;
}

// With QUILLMERE_BENCH_PICTURES=DIR, each drawn window's pixels (its premultiplied words, as drawn) go to
// DIR/<opening>-<window>-<scale>.argb, and each is drawn once more at scale 1 after the timed drawing, for
// comparing the pictures of two builds byte for byte.
void writePictures(const platform::ui::Bitmap& bitmap, int window, double scale) {
  const char* dir = std::getenv("QUILLMERE_BENCH_PICTURES");
  if (!dir || bitmap.isEmpty()) return;
  static int opening = 0;
  if (window == 0 && scale != 1) ++opening;
  cairo_surface_t* surface = bitmap.surface();
  cairo_surface_flush(surface);
  std::ofstream out(std::string(dir) + "/" + std::to_string(opening) + "-" + std::to_string(window) + "-" +
                        std::to_string(static_cast<int>(scale)) + ".argb",
                    std::ios::binary);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  out << width << "x" << height << "\n";
  out.write(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)),
            static_cast<std::streamsize>(cairo_image_surface_get_stride(surface)) * height);
}

// Draws every program window on screen, at its display's scale, as the window server would show them;
// false when no window more than `before` is shown.
bool drawShownWindows(int before) {
  const std::vector<platform::ui::Window*> windows = platform::ui::Window::allWindows();
  int shown = 0;
  std::vector<platform::ui::Window*> drawn;
  for (platform::ui::Window* window : windows) {
    if (!window->isVisible()) continue;
    ++shown;
    const double scale = window->backingScaleFactor();
    const platform::ui::Bitmap bitmap = window->render(scale);
    benchmark::DoNotOptimize(bitmap);
    if (std::getenv("QUILLMERE_BENCH_PICTURES")) {
      writePictures(bitmap, static_cast<int>(drawn.size()), scale);
      drawn.push_back(window);
    }
  }
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i]->backingScaleFactor() != 1) writePictures(drawn[i]->render(1), static_cast<int>(i), 1);
  if (std::getenv("QUILLMERE_BENCH_LIST"))
    for (platform::ui::Window* window : windows)
      if (window->isVisible()) std::cerr << "shown: \"" << window->title() << "\" " << window->frame().size.width << "x" << window->frame().size.height << "\n";
  return shown > before;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The part of an opening spent drawing, after its command.
double drawSeconds = 0;

// Whether openings draw a frame at every step (BM_AppearFrames), and where the frames of the one running go.
bool everyFrame = false;
Frames* stepFrames = nullptr;

constexpr double kFrameStep = 1.0 / 120;
// How long frames go on after the opening's wait: past the end of the grow animation it began.
constexpr double kFramesAfter = 0.15;

// Runs `seconds` of the virtual clock in 120 Hz steps (the last one shorter where they do not divide it),
// `frame` after each.
bool inFrameSteps(simhost::ScriptHost& host, int& number, double seconds, const std::function<void()>& frame) {
  const int steps = static_cast<int>(std::ceil(seconds / kFrameStep - 1e-9));
  for (int i = 0; i < steps; ++i) {
    std::ostringstream line;
    line << "wait " << std::min(kFrameStep, seconds - i * kFrameStep);
    if (!runLines(host, {line.str()}, number)) return false;
    frame();
  }
  return true;
}

// Runs the opening's lines, its last wait (and `kFramesAfter`) in 120 Hz steps, each followed by the drawing
// of the windows shown.
bool openFrameByFrame(simhost::ScriptHost& host, const Surface& surface, int& number) {
  const int before = shownWindows(), seenBefore = seenWindows();
  std::vector<std::string> lines = surface.open;
  double wait = 0;
  if (!lines.empty() && lines.back().rfind("wait ", 0) == 0) {
    wait = std::stod(lines.back().substr(5));
    lines.pop_back();
  }
  if (!runLines(host, lines, number)) return false;
  const bool stepped = inFrameSteps(host, number, wait + kFramesAfter, [&] {
    if (shownWindows() <= before || seenWindows() <= seenBefore) return;
    const auto at = Clock::now();
    drawShownWindows(before);
    stepFrames->add(since(at));
  });
  return stepped && shownWindows() > before;
}

bool openAndDraw(simhost::ScriptHost& host, const Surface& surface, int& number) {
  if (everyFrame) return openFrameByFrame(host, surface, number);
  const int before = shownWindows();
  if (!runLines(host, surface.open, number)) return false;
  const auto at = Clock::now();
  const bool shown = drawShownWindows(before);
  drawSeconds = since(at);
  return shown;
}

[[gnu::noipa]] bool firstOpening(simhost::ScriptHost& host, const Surface& surface, int& number) {
  return openAndDraw(host, surface, number);
}

[[gnu::noipa]] bool repeatOpening(simhost::ScriptHost& host, const Surface& surface, int& number) {
  return openAndDraw(host, surface, number);
}

[[gnu::noipa]] bool restedOpening(simhost::ScriptHost& host, const Surface& surface, int& number) {
  return openAndDraw(host, surface, number);
}

[[gnu::noipa]] bool changedOpening(simhost::ScriptHost& host, const Surface& surface, int& number) {
  return openAndDraw(host, surface, number);
}

bool closeSurface(simhost::ScriptHost& host, const Surface& surface, int& number) {
  if (!runLines(host, surface.close, number)) return false;
  if (surface.closeInProcess) surface.closeInProcess();
  return runLines(host, {"wait 1"}, number);
}

// Tells a perf record started with --control to record (`enable`) or stop (`disable`) around the opening
// named by QUILLMERE_BENCH_PERF_OPENING, and waits for its answer.
void perfControl(const char* opening, const char* command) {
  const char* ctl = std::getenv("QUILLMERE_BENCH_PERF_CTL");
  const char* which = std::getenv("QUILLMERE_BENCH_PERF_OPENING");
  if (!ctl || std::string(which ? which : "first") != opening) return;
  const int fd = open(ctl, O_WRONLY);
  if (fd < 0) return;
  const std::string line = std::string(command) + "\n";
  (void)!write(fd, line.data(), line.size());
  close(fd);
  if (const char* ack = std::getenv("QUILLMERE_BENCH_PERF_ACK")) {
    const int in = open(ack, O_RDONLY);
    char answer[8];
    if (in >= 0) {
      (void)!read(in, answer, sizeof answer);
      close(in);
    }
  }
}

struct Usage {
  long faults{0};
  double systemSeconds{0};
};

Usage usageNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_minflt + u.ru_majflt, static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6};
}

// This process's resident memory (VmRSS) in MiB.
double residentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// In the child: the program started, the surface opened, closed and opened again.
Figures measure(const Surface& surface) {
  Figures f;
  platform::TemporaryDirectory home{"quillmere-bench-first-openings"};
  Program program(home.path().string());
  simhost::ScriptHost& host = program.host;
  int& number = program.number;
  const auto started = Clock::now();
  // The program starts before the first line that is not a desktop's; its deferred start runs a turn later.
  if (!runLines(host, {"display add 1728x1117", "wait 0"}, number)) return f;
  f.startSeconds = since(started);
  // A user acts a while after the program starts, which then loads its fonts (not timed).
  if (!runLines(host, {"wait 1"}, number) || !runLines(host, surface.setup, number)) return f;
  const double residentBefore = residentMiB();
  Usage usage = usageNow();
  stepFrames = &f.firstFrames;
  perfControl("first", "enable");
  auto at = Clock::now();
  if (!firstOpening(host, surface, number)) return f;
  f.firstSeconds = since(at);
  perfControl("first", "disable");
  f.firstDrawSeconds = drawSeconds;
  Usage after = usageNow();
  f.firstFaults = after.faults - usage.faults;
  f.firstSystemSeconds = after.systemSeconds - usage.systemSeconds;
  if (!closeSurface(host, surface, number)) return f;
  usage = usageNow();
  stepFrames = &f.repeatFrames;
  perfControl("repeat", "enable");
  at = Clock::now();
  if (!repeatOpening(host, surface, number)) return f;
  f.repeatSeconds = since(at);
  perfControl("repeat", "disable");
  f.repeatDrawSeconds = drawSeconds;
  after = usageNow();
  f.repeatFaults = after.faults - usage.faults;
  f.repeatSystemSeconds = after.systemSeconds - usage.systemSeconds;
  // QUILLMERE_BENCH_REPEATS=N opens the surface N-1 more times, untimed, for a profiler to see mostly repeats.
  const char* more = std::getenv("QUILLMERE_BENCH_REPEATS");
  for (int i = 1; more && i < std::atoi(more); ++i) {
    if (!closeSurface(host, surface, number)) return f;
    if (!repeatOpening(host, surface, number)) return f;
  }
  if (!surface.change.empty()) {
    if (!closeSurface(host, surface, number) || !runLines(host, surface.change, number)) return f;
    usage = usageNow();
    stepFrames = &f.changedFrames;
    perfControl("changed", "enable");
    at = Clock::now();
    if (!changedOpening(host, surface, number)) return f;
    f.changedSeconds = since(at);
    perfControl("changed", "disable");
    f.changedDrawSeconds = drawSeconds;
    f.changedFaults = usageNow().faults - usage.faults;
  }
  // The close's own wait is its first second.
  if (!closeSurface(host, surface, number) || !runLines(host, {"wait 1.05"}, number)) return f;
  f.keptTwoSecondsMiB = residentMiB() - residentBefore;
  if (!runLines(host, {"wait 1.95"}, number)) return f;
  stepFrames = &f.restedFrames;
  f.restedKeptMiB = residentMiB() - residentBefore;
  usage = usageNow();
  perfControl("rested", "enable");
  at = Clock::now();
  if (!restedOpening(host, surface, number)) return f;
  f.restedSeconds = since(at);
  perfControl("rested", "disable");
  f.restedFaults = usageNow().faults - usage.faults;
  f.ok = true;
  return f;
}

// Runs `measure` in a forked process: nothing the parent holds is warm there.
Figures inFreshProcess(const Surface& surface, bool frameByFrame = false) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(fds[0]);
    everyFrame = frameByFrame;
    const Figures f = measure(surface);
    ssize_t written = write(fds[1], &f, sizeof f);
    _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  close(fds[1]);
  Figures f;
  const ssize_t got = read(fds[0], &f, sizeof f);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof f)) return {};
  return f;
}

void run(benchmark::State& state, const Surface& surface) {
  double start = 0, repeat = 0, changed = 0, firstSystem = 0, repeatSystem = 0, firstDraw = 0, repeatDraw = 0;
  long firstFaults = 0, repeatFaults = 0, changedFaults = 0, restedFaults = 0;
  double changedDraw = 0, rested = 0, restedKept = 0, keptTwoSeconds = 0;
  for (auto _ : state) {
    const Figures f = inFreshProcess(surface);
    if (!f.ok) {
      state.SkipWithError("a line failed (see the error output), or the surface did not show");
      return;
    }
    state.SetIterationTime(f.firstSeconds);
    start += f.startSeconds;
    repeat += f.repeatSeconds;
    changed += f.changedSeconds;
    changedDraw += f.changedDrawSeconds;
    changedFaults += f.changedFaults;
    rested += f.restedSeconds;
    restedFaults += f.restedFaults;
    restedKept += f.restedKeptMiB;
    keptTwoSeconds += f.keptTwoSecondsMiB;
    firstFaults += f.firstFaults;
    repeatFaults += f.repeatFaults;
    firstSystem += f.firstSystemSeconds;
    repeatSystem += f.repeatSystemSeconds;
    firstDraw += f.firstDrawSeconds;
    repeatDraw += f.repeatDrawSeconds;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = start * 1000 / n;
  state.counters["repeat_ms"] = repeat * 1000 / n;
  if (!surface.change.empty()) {
    state.counters["changed_ms"] = changed * 1000 / n;
    state.counters["changed_draw_ms"] = changedDraw * 1000 / n;
    state.counters["changed_faults"] = static_cast<double>(changedFaults) / n;
  }
  state.counters["rested_ms"] = rested * 1000 / n;
  state.counters["rested_faults"] = static_cast<double>(restedFaults) / n;
  state.counters["rested_kept_mib"] = restedKept / n;
  state.counters["kept_2s_mib"] = keptTwoSeconds / n;
  state.counters["first_faults"] = static_cast<double>(firstFaults) / n;
  state.counters["repeat_faults"] = static_cast<double>(repeatFaults) / n;
  state.counters["first_draw_ms"] = firstDraw * 1000 / n;
  state.counters["repeat_draw_ms"] = repeatDraw * 1000 / n;
  state.counters["first_sys_ms"] = firstSystem * 1000 / n;
  state.counters["repeat_sys_ms"] = repeatSystem * 1000 / n;
}

void runFrames(benchmark::State& state, const Surface& surface) {
  double worstRepeat = 0, worstChanged = 0, worstRested = 0, medianFirst = 0, medianRepeat = 0, firstFrames = 0, repeatFrames = 0;
  for (auto _ : state) {
    const Figures f = inFreshProcess(surface, true);
    if (!f.ok || !f.firstFrames.count || !f.repeatFrames.count) {
      state.SkipWithError("a line failed (see the error output), or the surface did not show");
      return;
    }
    state.SetIterationTime(f.firstFrames.worst());
    worstRepeat += f.repeatFrames.worst();
    worstChanged += f.changedFrames.worst();
    worstRested += f.restedFrames.worst();
    medianFirst += f.firstFrames.median();
    medianRepeat += f.repeatFrames.median();
    firstFrames += f.firstFrames.count;
    repeatFrames += f.repeatFrames.count;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["worst_repeat_ms"] = worstRepeat * 1000 / n;
  if (!surface.change.empty()) state.counters["worst_changed_ms"] = worstChanged * 1000 / n;
  state.counters["worst_rested_ms"] = worstRested * 1000 / n;
  state.counters["median_first_ms"] = medianFirst * 1000 / n;
  state.counters["median_repeat_ms"] = medianRepeat * 1000 / n;
  state.counters["first_frames"] = firstFrames / n;
  state.counters["repeat_frames"] = repeatFrames / n;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Seven applications' 20 windows over two displays, saved as `count` workspaces; the eighth is the one in use.
std::vector<std::string> workspaces(int count) {
  std::vector<std::string> lines{"display add 2560x1440 at 1728,0"};
  for (int a = 0; a < 7; ++a) lines.push_back("app launch com.example.app" + std::to_string(a) + " name " + quoted("App " + std::to_string(a)));
  for (int i = 0; i < 20; ++i) {
    const int a = i % 7;
    const int x = 40 + (i % 5) * 300 + (i % 2) * 1728, y = 60 + (i / 5) * 200;
    lines.push_back("window open com.example.app" + std::to_string(a) + " " + quoted("Window " + std::to_string(i)) + " " +
                    std::to_string(x) + "," + std::to_string(y) + ",600,400");
  }
  lines.push_back("wait 1");
  for (int w = 1; w <= count; ++w) lines.push_back("workspace save " + quoted("Workspace " + std::to_string(w)));
  lines.push_back("workspace apply " + quoted("Workspace " + std::to_string(count >= 8 ? 8 : 1)));
  // The restore's report has gone by the time the surface opens.
  lines.push_back("wait 10");
  return lines;
}

Surface settingsOn(const std::string& tab, std::vector<std::string> setup) {
  return {std::move(setup), {"settings open " + tab}, {"settings close"}, {}};
}

Surface workspaceWindow() {
  // Closed by its close button, as the user closes it.
  return {workspaces(50), {"workspace window \"Workspace 8\""}, {}, [] {
            auto& controller = WorkspaceWindowController::shared();
            for (const ActionID& id : controller.openWorkspaceIDs())
              if (platform::ui::Window* window = controller.window(id)) window->performClose();
          }};
}

Surface switcher(int windows) {
  std::vector<std::string> lines{"library set behavior.switcherEnabled true"};
  for (int a = 0; a < 10; ++a) {
    const std::string id = "com.example.app" + std::to_string(a);
    lines.push_back("app launch " + id + " name " + quoted("App " + std::to_string(a)));
    for (int w = 0; w < windows / 10; ++w)
      lines.push_back("window open " + id + " " + quoted("Document " + std::to_string(a) + "." + std::to_string(w)) + " " +
                      std::to_string(40 + (w % 10) * 20) + "," + std::to_string(40 + (w % 10) * 15) + "," +
                      std::to_string(700 + a * 5) + ",500");
  }
  lines.push_back("wait 2");
  return {lines, {"hold cmd", "key tab", "wait 0.2"}, {"key escape", "release"}, {}, {"window focus \"Document 4.7\"", "wait 1"}};
}

Surface palette() {
  return {{"app launch com.example.notes name \"Notes\"", "window open com.example.notes \"Draft\" 200,200,600,400", "wait 1",
           "window focus \"Draft\""},
          {"drag title \"Draft\" to 300,300 held"},
          {"drag drop", "wait 1", "window move \"Draft\" 200,200", "window focus \"Draft\"", "wait 1"},
          {}};
}

Surface dockPreviews() {
  std::vector<std::string> lines{"app launch com.example.editor name \"Editor\""};
  for (int w = 0; w < 20; ++w)
    lines.push_back("window open com.example.editor " + quoted("Document " + std::to_string(w)) + " " + std::to_string(40 + w * 20) +
                    "," + std::to_string(40 + w * 15) + "," + std::to_string(700 + w * 5) + ",500");
  lines.push_back("wait 1");
  return {lines, {"dock hover com.example.editor", "wait 0.3"}, {"pointer move 400,400", "wait 1"}, {}, {"window focus \"Document 7\"", "wait 1"}};
}

Surface onScreenEditor() {
  std::vector<std::string> lines = workspaces(50);
  lines.push_back("settings open workspaces");
  lines.push_back("wait 0.5");
  // Escape ends the editor and brings the settings window back.
  return {lines, {"editor open \"Workspace 8\"", "wait 0.3"}, {"key escape", "wait 0.5"}, {}};
}

// Runs `work` in a forked process and hands back the numbers it gives (negative ones when it failed).
template <class Numbers>
Numbers inChildOf(const std::function<Numbers()>& work, Numbers failed) {
  int fds[2];
  if (pipe(fds) != 0) return failed;
  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) return failed;
  if (pid == 0) {
    close(fds[0]);
    const Numbers value = work();
    const ssize_t written = write(fds[1], &value, sizeof value);
    _exit(written == static_cast<ssize_t>(sizeof value) ? 0 : 1);
  }
  close(fds[1]);
  Numbers value = failed;
  const ssize_t got = read(fds[0], &value, sizeof value);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got == static_cast<ssize_t>(sizeof value) ? value : failed;
}

double inChild(const std::function<double()>& work) { return inChildOf<double>(work, -1); }

// The palette's hover frames: in a fresh process the palette is shown by a title-bar drag and drawn at
// each frame of its fade-in, then the held drag moves onto a card and the windows on screen are drawn (the
// time; the card's preview opens with it), and onto another card (`next_hover_ms`), as the user's pointer
// runs over the cards. Under perf (see above) the openings are `hover` and `next hover`.
void BM_PaletteHoverFrame(benchmark::State& state) {
  using Two = std::array<double, 2>;
  const Surface surface = palette();
  double next = 0;
  for (auto _ : state) {
    const Two seconds = inChildOf<Two>([&]() -> Two {
      platform::TemporaryDirectory home{"quillmere-bench-palette-hover"};
      Program program(home.path().string());
      simhost::ScriptHost& host = program.host;
      int& number = program.number;
      // The screen draws the palette at each frame of its fade-in, 0.3 s before the pointer reaches a card.
      if (!runLines(host, {"display add 1728x1117", "wait 0", "wait 1"}, number) || !runLines(host, surface.setup, number) ||
          !runLines(host, surface.open, number) || !drawShownWindows(0) || !inFrameSteps(host, number, 0.3, [] { drawShownWindows(0); }))
        return {-1, -1};
      const auto hover = [&](int card, const char* opening) {
        perfControl(opening, "enable");
        const auto at = Clock::now();
        if (!runLines(host, {"drag to card " + std::to_string(card)}, number) || !drawShownWindows(0)) return -1.0;
        const double took = since(at);
        perfControl(opening, "disable");
        // The hover's animation and the preview it opens settle before the next move.
        if (!runLines(host, {"wait 0.5"}, number)) return -1.0;
        drawShownWindows(0);
        return took;
      };
      const double first = hover(2, "hover");
      return {first, first < 0 ? -1 : hover(3, "next hover")};
    }, Two{-1, -1});
    if (seconds[0] < 0 || seconds[1] < 0) {
      state.SkipWithError("a line failed (see the error output), or the palette did not show");
      return;
    }
    state.SetIterationTime(seconds[0]);
    next += seconds[1];
  }
  state.counters["next_hover_ms"] = next * 1000 / static_cast<double>(state.iterations());
}

// The program's start on a home where `state.range(0)` workspaces are saved already: a first process saves
// them and ends; the time is a fresh one's start on that home, from the script's first line through the
// deferred start (goal: 20 ms with 10 workspaces).
void BM_StartWithWorkspaces(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench-start"};
  const auto count = static_cast<int>(state.range(0));
  const std::string folder = home.path().string();
  const double saved = inChild([&] {
    Program program(folder);
    std::vector<std::string> lines{"display add 1728x1117"};
    for (auto& line : workspaces(count)) lines.push_back(line);
    lines.emplace_back("quit");
    return runLines(program.host, lines, program.number) ? 0.0 : -1.0;
  });
  if (saved < 0) {
    state.SkipWithError("the workspaces were not saved (see the error output)");
    return;
  }
  for (auto _ : state) {
    const double seconds = inChild([&] {
      Program program(folder);
      const auto started = Clock::now();
      if (!runLines(program.host, {"display add 1728x1117", "display add 2560x1440 at 1728,0", "wait 0"}, program.number)) return -1.0;
      const double took = since(started);
      // The start found the saved workspaces.
      if (!runLines(program.host, {"workspace list"}, program.number) ||
          program.out.str().find("Workspace " + std::to_string(count)) == std::string::npos)
        return -1.0;
      return took;
    });
    if (seconds < 0) {
      state.SkipWithError("the program did not start on the saved workspaces");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartWithWorkspaces)->Arg(10)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteHoverFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int runs() {
  const char* v = std::getenv("QUILLMERE_BENCH_RUNS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 5;
}

void add(const char* name, Surface surface, bool frameByFrame = false) {
  benchmark::RegisterBenchmark(name, [surface, frameByFrame](benchmark::State& state) {
    frameByFrame ? runFrames(state, surface) : run(state, surface);
  })
      ->Iterations(runs())
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  add("BM_FirstOpening/SettingsGeneral", settingsOn("general", {}));
  add("BM_FirstOpening/SettingsWorkspaces50", settingsOn("workspaces", workspaces(50)));
  add("BM_FirstOpening/WorkspaceWindow", workspaceWindow());
  add("BM_FirstOpening/Switcher200", switcher(200));
  add("BM_FirstOpening/Palette", palette());
  add("BM_FirstOpening/DockPreviews", dockPreviews());
  add("BM_FirstOpening/OnScreenEditor", onScreenEditor());
  add("BM_AppearFrames/Switcher200", switcher(200), true);
  add("BM_AppearFrames/DockPreviews", dockPreviews(), true);
  add("BM_AppearFrames/Palette", palette(), true);
  return true;
}();

}  // namespace

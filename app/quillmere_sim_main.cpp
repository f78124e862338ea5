// quillmere-sim: the program on a scripted simulated desktop. Reads a script file (or standard input).
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "core/services/Logger.h"
#include "kit/analytics/AnalyticsServiceSettings.h"

extern "C" {
// Process-lifetime caches of the font libraries that draw snapshots, not leaks of ours.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\nleak:libcairo\n";
}
}

// Exit status is 0 after the help text, 2 for a bad option or a script that cannot be opened, and
// otherwise whatever the host's run returns. Options are read in full before the real host is
// built, since the host takes them in its constructor.
int main(int argc, char** argv) {
  // Under a file-size limit a write past it fails with EFBIG, which every writer reports as a full disk;
  // the signal's default would end the process with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  using namespace quillmere::simhost;
  ScriptOptions options;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::ostringstream sink;
      // This host runs no script and is built only to be asked for its command list. Its output
      // goes into a string that is dropped, so standard output carries the usage text alone.
      ScriptHost host(sink, std::cerr, options);
      std::cout << "usage: quillmere-sim [--home DIR] [--flavour full|sandboxed] [--analytics-url URL] [--icloud DIR]\n"
                   "                     [--launched-at-login] [SCRIPT]\n"
                   "  --launched-at-login  the desktop starts the program as a login item\n"
                   "  --icloud DIR         keep the iCloud stand-in's containers in DIR (default ROOT/CloudKit);\n"
                   "                       two runs on one DIR are two computers on one iCloud account\n"
                   "  --analytics-url URL  send the run's analytics events to the service at URL (scheme, host\n"
                   "                       and port; plain http only to this machine)\n\n"
                << host.help();
      return 0;
    } else if (arg == "--launched-at-login") {
      options.launchedAtLogin = true;
    } else if (arg == "--icloud" && i + 1 < argc) {
      // An option that needs a value but comes last fails its i + 1 < argc test and ends in the
      // unknown-option branch, so a trailing --icloud is reported as "unknown option --icloud".
      options.icloud = argv[++i];
    } else if (arg == "--home" && i + 1 < argc) {
      options.home = argv[++i];
    } else if (arg == "--flavour" && i + 1 < argc) {
      options.flavour = argv[++i];
      if (options.flavour != "full" && options.flavour != "sandboxed") {
        std::cerr << "quillmere-sim: --flavour takes full or sandboxed\n";
        return 2;
      }
    } else if (arg == "--analytics-url" && i + 1 < argc) {
      options.analyticsURL = argv[++i];
      // The result is used only for its error: the option keeps the URL as it was typed.
      if (auto url = quillmere::AnalyticsServiceSettings::trackURL(options.analyticsURL); !url) {
        std::cerr << "quillmere-sim: --analytics-url: " << url.error() << '\n';
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::cerr << "quillmere-sim: unknown option " << arg << " (see --help)\n";
      return 2;
    } else {
      // A lone "-" gets here too and means standard input, as does giving no script. With several
      // script names the last one wins.
      scriptPath = arg;
    }
  }
  ScriptHost host(std::cout, std::cerr, options);
  quillmere::Logger::info("[Launch] quillmere-sim " QUILLMERE_VERSION " started");
  int status = 0;
  if (scriptPath.empty() || scriptPath == "-") {
    status = host.run(std::cin);
  } else if (std::ifstream file(scriptPath); file) {
    status = host.run(file);
  } else {
    std::cerr << "quillmere-sim: cannot open " << scriptPath << '\n';
    status = 2;
  }
  quillmere::Logger::info([&] { return "[Launch] quillmere-sim finished status=" + std::to_string(status); });
  return status;
}

// quillmere-sim: the program on a scripted simulated desktop. Reads a script file (or standard input).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"

int main(int argc, char** argv) {
  using namespace quillmere::simhost;
  ScriptOptions options;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::ostringstream sink;
      ScriptHost host(sink, std::cerr, options);
      std::cout << "usage: quillmere-sim [--home DIR] [--flavour full|sandboxed] [SCRIPT]\n\n" << host.help();
      return 0;
    } else if (arg == "--home" && i + 1 < argc) {
      options.home = argv[++i];
    } else if (arg == "--flavour" && i + 1 < argc) {
      options.flavour = argv[++i];
      if (options.flavour != "full" && options.flavour != "sandboxed") {
        std::cerr << "quillmere-sim: --flavour takes full or sandboxed\n";
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::cerr << "quillmere-sim: unknown option " << arg << " (see --help)\n";
      return 2;
    } else {
      scriptPath = arg;
    }
  }
  ScriptHost host(std::cout, std::cerr, options);
  if (scriptPath.empty() || scriptPath == "-") return host.run(std::cin);
  std::ifstream file(scriptPath);
  if (!file) {
    std::cerr << "quillmere-sim: cannot open " << scriptPath << '\n';
    return 2;
  }
  return host.run(file);
}

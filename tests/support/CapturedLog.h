// A logger that keeps every line (as with a debugger attached), installed as the shared one for the
// test's life, and the lines it kept.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/services/Logger.h"

namespace quillmere::testing {

class CapturedLog {
 public:
  CapturedLog() : logger_(options()), scope_(logger_) {}

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : logger_.history()) out.push_back(e.message);
    return out;
  }
  bool contains(const std::string& message) const {
    auto all = messages();
    return std::find(all.begin(), all.end(), message) != all.end();
  }
  std::vector<std::string> withPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& m : messages())
      if (m.rfind(prefix, 0) == 0) out.push_back(m);
    return out;
  }
  // The lines that start with `prefix`, without it and without the last `dropLast` characters.
  std::vector<std::string> after(const std::string& prefix, std::size_t dropLast = 0) const {
    std::vector<std::string> out;
    for (const auto& m : withPrefix(prefix)) {
      const std::size_t keep = m.size() - prefix.size();
      out.push_back(m.substr(prefix.size(), keep >= dropLast ? keep - dropLast : 0));
    }
    return out;
  }

 private:
  static Logger::Options options() {
    Logger::Options o;
    o.debuggerAttached = true;
    o.echoToStandardOutput = false;
    return o;
  }
  Logger logger_;
  Logger::ScopedShared scope_;
};

}  // namespace quillmere::testing

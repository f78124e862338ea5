// SimApplicationHost: the application host on the simulated desktop. It launches with the platform's
// open-application event (the login marker when the desktop starts the program as a login item), runs the
// host's shut-down when told to (the runner connects the own application's terminate() to terminate()),
// and takes get-URL events from outside (quillmere-sim's `open-url`). Main thread.
#pragma once

#include <string>

#include "platform/appkit/ApplicationHost.h"

namespace quillmere::sim {

class SimPlatform;

class SimApplicationHost {
 public:
  explicit SimApplicationHost(SimPlatform& platform);
  ~SimApplicationHost();
  SimApplicationHost(const SimApplicationHost&) = delete;
  SimApplicationHost& operator=(const SimApplicationHost&) = delete;

  platform::ApplicationHost& host() { return host_; }
  void launch(platform::ApplicationDelegate& delegate);
  // The get-URL event another program sends with `url` as its direct object.
  void openURL(std::string url);
  // NSApp.terminate as the desktop sees it: the shut-down runs at once.
  void terminate() { host_.terminate(); }

 private:
  SimPlatform& platform_;
  platform::ApplicationHost host_;
};

}  // namespace quillmere::sim

// quillmere-sim and the library's iCloud sync over the stand-in service (see --icloud):
//
//   icloud account USER|none|restricted|unavailable|unknown
//                          signs USER in (or none, or a restricted, temporarily unavailable or undetermined
//                          account) on the container; every run on the container sees the same account
//   icloud offline on|off  this computer's network to iCloud
//   icloud sync on|off     the library's sync switch, as the settings write it ("iCloudSyncEnabled")
//   icloud status          "sync STATUS availability AVAILABILITY [last DATE] [error "TEXT"]", DATE in ISO 8601 UTC
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "kit/app/LibraryGraph.h"
#include "platform/foundation/DefaultsValueJSON.h"

namespace quillmere::simhost {
namespace {

LibrarySync& runSync(ScriptHost& host) {
  auto library = SimLibrary::of(host);
  if (!library) throw ScriptError("the library is not available");
  LibrarySync* sync = library->graph().sync();
  if (!sync) throw ScriptError("this run's library has no iCloud sync (sandboxed flavour, or a library held in memory)");
  return *sync;
}

bool onOff(const Args& a) {
  if (a.size() != 1 || (a[0].text != "on" && a[0].text != "off")) throw ScriptError("expected on or off");
  return a[0].text == "on";
}

std::shared_ptr<sim::SimCloudContainer> container(ScriptHost& host) {
  return host.platform().cloud().simContainer(kICloudContainerIdentifier);
}

}  // namespace

void addICloudCommands(ScriptHost& host) {
  host.addCommand("icloud account", "icloud account USER|none|restricted|unavailable|unknown", [h = &host](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a user record name, none, restricted, unavailable or unknown");
    const std::string& who = a[0].text;
    if (who == "none") container(*h)->setAccount(3, std::nullopt);
    else if (who == "restricted") container(*h)->setAccount(2, std::nullopt);
    else if (who == "unavailable") container(*h)->setAccount(4, std::nullopt);
    else if (who == "unknown") container(*h)->setAccount(0, std::nullopt);
    else container(*h)->setAccount(1, who);
    h->loop().runUntilIdle();
  });
  host.addCommand("icloud offline", "icloud offline on|off", [h = &host](const Args& a) { container(*h)->setOffline(onOff(a)); });
  host.addCommand("icloud sync", "icloud sync on|off", [h = &host](const Args& a) {
    bool on = onOff(a);
    runSync(*h).setEnabled(on);
    h->loop().runUntilIdle();
  });
  host.addCommand("icloud status", "icloud status", [h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    LibrarySync& sync = runSync(*h);
    h->out() << "sync " << LibrarySync::describe(sync.status()) << " availability " << sync.availability().description();
    if (sync.lastSyncDate()) h->out() << " last " << platform::formatISO8601(*sync.lastSyncDate());
    if (sync.lastError()) h->out() << " error \"" << *sync.lastError() << '"';
    h->out() << '\n';
  });
}

}  // namespace quillmere::simhost

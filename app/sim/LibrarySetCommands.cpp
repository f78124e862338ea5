// quillmere-sim and the library's settings: `library set KEY VALUE` changes one setting of the running
// program's library as its switch in the settings would, and the program sees it on the next publish.
//
//   library set behavior.linkedResizeEnabled true|false    linked resizing (off in a new library)
//   library set behavior.pinchToCloseEnabled true|false    pinch to close (off in a new library)
//   library set behavior.dockPreviewsEnabled true|false    the Dock window previews (on)
//   library set behavior.switcherEnabled true|false        the window switcher (off in a new library)
//   library set triggerSettings.triggerPaletteEnabled true|false
//                                                         the palette during title-bar drags (on)
//   library set triggerSettings.palettePresentation instant|animated|previewFirst
//                                                         how a palette card is presented (previewFirst)
//
// Prints nothing on success.
#include <functional>
#include <map>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "kit/library/domain/LibraryServices.h"

namespace quillmere::simhost {
namespace {

bool booleanArg(const Word& w) {
  if (w.text == "true") return true;
  if (w.text == "false") return false;
  throw ScriptError("expected true or false, not \"" + w.text + "\"");
}

using Behavior = LibraryRuntimeSnapshot::Behavior;

const std::map<std::string, bool Behavior::*>& behaviorKeys() {
  static const std::map<std::string, bool Behavior::*> keys{
      {"behavior.linkedResizeEnabled", &Behavior::linkedResizeEnabled},
      {"behavior.pinchToCloseEnabled", &Behavior::pinchToCloseEnabled},
      {"behavior.dockGesturesEnabled", &Behavior::dockGesturesEnabled},
      {"behavior.dockPreviewsEnabled", &Behavior::dockPreviewsEnabled},
      {"behavior.switcherEnabled", &Behavior::switcherEnabled},
  };
  return keys;
}

using TriggerSettings = LibraryRuntimeSnapshot::TriggerSettings;

// Each key writes its own column through the one-field operation.
using TriggerWrite = std::function<void(const Word&)>;

const std::map<std::string, TriggerWrite>& triggerKeys() {
  static const std::map<std::string, TriggerWrite> keys{
      {"triggerSettings.triggerPaletteEnabled",
       [](const Word& v) { LibraryServices::updateTriggerSetting(&TriggerSettings::triggerPaletteEnabled, booleanArg(v)); }},
      {"triggerSettings.palettePresentation",
       [](const Word& v) {
         auto presentation = TriggerPresentation::fromRawValue(v.text);
         if (!presentation) throw ScriptError("expected instant, animated or previewFirst, not \"" + v.text + "\"");
         LibraryServices::updateTriggerSetting(&TriggerSettings::palettePresentation, *presentation);
       }},
  };
  return keys;
}

}  // namespace

void addLibrarySetCommands(ScriptHost& host) {
  host.addCommand("library set",
                  "library set behavior.linkedResizeEnabled true|false | behavior.pinchToCloseEnabled true|false | "
                  "behavior.dockGesturesEnabled true|false | behavior.dockPreviewsEnabled true|false | behavior.switcherEnabled true|false | "
                  "triggerSettings.triggerPaletteEnabled "
                  "true|false | triggerSettings.palettePresentation instant|animated|previewFirst",
                  [h = &host](const Args& a) {
    if (a.size() != 2) throw ScriptError("expected a setting and a value");
    if (auto trigger = triggerKeys().find(a[0].text); trigger != triggerKeys().end()) {
      if (!SimLibrary::of(*h)) throw ScriptError("the library is not available");
      // A bad value is refused before anything is written.
      try {
        trigger->second(a[1]);
      } catch (const ScriptError&) {
        throw;
      } catch (const std::exception& e) {
        throw ScriptError(std::string("the library refused the change: ") + e.what());
      }
      return;
    }
    auto key = behaviorKeys().find(a[0].text);
    if (key == behaviorKeys().end()) throw ScriptError("unknown setting \"" + a[0].text + "\"");
    if (!SimLibrary::of(*h)) throw ScriptError("the library is not available");
    const bool value = booleanArg(a[1]);
    try {
      // Only this switch's column: a switch another process set meanwhile stays as it set it.
      LibraryServices::updateBehavior(key->second, value);
    } catch (const std::exception& e) {
      throw ScriptError(std::string("the library refused the change: ") + e.what());
    }
  });
}

}  // namespace quillmere::simhost

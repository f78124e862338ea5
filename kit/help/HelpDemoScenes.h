// Every help demo scene, and the catalogue's case-to-scene list (case name, scene type).
#pragma once

#include "kit/help/CycleDemo.h"
#include "kit/help/DockGesturesDemo.h"
#include "kit/help/DockPreviewsDemo.h"
#include "kit/help/ExecutionModesDemo.h"
#include "kit/help/GestureLevelsDemo.h"
#include "kit/help/KeyboardShortcutDemo.h"
#include "kit/help/LinkedResizeDemo.h"
#include "kit/help/MouseGesturesDemo.h"
#include "kit/help/PaletteDragDemo.h"
#include "kit/help/PaletteEditingDemo.h"
#include "kit/help/PinchToCloseDemo.h"
#include "kit/help/SwitcherDemo.h"
#include "kit/help/SwitcherGesturesDemo.h"
#include "kit/help/WindowGesturesDemo.h"
#include "kit/help/WindowContentsDemo.h"
#include "kit/help/WorkspaceRestoreDemo.h"

// Holds the pairs once, so that code needing them all can define X, expand the list and undefine X
// again. An X(name, type) that yields "case HelpDemo::name:" would produce eighteen case labels.
// The first argument has to be a HelpDemo enumerator and the second a scene type declared by the
// headers above. A new entry goes on its own line, and each line except the last must end in a
// backslash.
#define QUILLMERE_HELP_DEMOS(X)       \
  X(switcher, SwitcherDemo)                 \
  X(linkedResize, LinkedResizeDemo)         \
  X(keyboardShortcut, KeyboardShortcutDemo) \
  X(workspaceRestore, WorkspaceRestoreDemo) \
  X(windowContents, WindowContentsDemo)     \
  X(dockPreviews, DockPreviewsDemo)         \
  X(pinchToClose, PinchToCloseDemo)         \
  X(dockGestures, DockGesturesDemo)         \
  X(switcherGestures, SwitcherGesturesDemo) \
  X(switcherGesturesIcons, SwitcherGesturesIconsDemo) \
  X(windowGestures, WindowGesturesDemo)      \
  X(gestureLevels, GestureLevelsDemo)        \
  X(mouseGestures, MouseGesturesDemo)        \
  X(executionModes, ExecutionModesDemo)      \
  X(paletteExecutionModes, PaletteExecutionModesDemo) \
  X(paletteDrag, PaletteDragDemo)            \
  X(paletteEditing, PaletteEditingDemo)      \
  X(cycle, CycleDemo)

// quillmere-sim and the custom layout editor, and the pointer drags and typing a user does in the
// program's windows:
//
//   layout open new [palette]            the editor sheet for a new layout on the settings window (opened
//                                        first when it is not), as the "+" of the Actions pane and of the
//                                        action selector will open it; palette: Save also adds it there
//   layout open "NAME"|ACTION_ID         an existing action's editor; a built-in one opens in preview
//   layout new "NAME" X,Y,W,H [shortcut COMBO] [palette]
//                                        drives a new layout's sheet as a user would: drags across the grid
//                                        cells, renames the title, records COMBO and presses Save; prints
//                                        the new action id, or refused "TITLE" with the title of the alert
//                                        that came up instead, which stays up for the script to answer
//   drag from X,Y to X,Y [steps N] [with MODIFIERS]
//                                        a left-button drag in the program's window under the pointer
//   type "TEXT"                          characters into the key window's focused field
//
// `layout open` prints the sheet it opened: layout editor "NAME" edit|preview.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/LayoutEditorContainerView.h"
#include "kit/app/SettingsWindowController.h"
#include "platform/sim/Desktop.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AppKitControls.h"
#include "platform/ui/AttachedSheets.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;
using platform::Point;

std::shared_ptr<LayoutEditorSheetPresenter> presenter() {
  auto editor = programLayoutEditor();
  if (!editor) throw ScriptError("the program is not running");
  return editor;
}

// The settings window the sheet sits on, opened when it is not.
void ensureSettingsWindow(ScriptHost& host) {
  ui::Window* window = SettingsWindowController::shared().window();
  if (window && window->isVisible()) return;
  if (!host.runLine("settings open", 0)) throw ScriptError("the settings window did not open");
}

void printOpened(ScriptHost& host, const LayoutEditorSheetPresenter& editor) {
  CustomLayoutEditorViewController* c = editor.controller();
  if (!c) throw ScriptError("the layout editor did not open");
  host.out() << "layout editor " << quoted(c->titleView().state.shownName()) << (c->isPreviewMode() ? " preview" : " edit")
             << '\n';
}

const CatalogAction* findAction(const std::string& text) {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) throw ScriptError("no library");
  const ActionCatalog& catalog = registry->catalog();
  if (const CatalogAction* byID = catalog.action(ActionID(text))) return byID;
  const CatalogAction* found = nullptr;
  for (const auto& action : catalog.actions()) {
    if (action.name != text) continue;
    if (found) throw ScriptError("more than one action is named " + quoted(text));
    found = &action;
  }
  return found;
}

void openSession(ScriptHost& host, const LayoutEditorSession& session) {
  ensureSettingsWindow(host);
  auto editor = presenter();
  if (!editor->open(session)) throw ScriptError("the layout editor needs the settings window");
  host.loop().runUntilIdle();
}

// A left-button drag from `from` to `to` (global points) in the program's window under `from`, or from
// its item in the menu bar.
void drag(ScriptHost& host, Point from, Point to, int steps, uint64_t modifiers) {
  if (!host.input().programWindowAt(from) && !host.input().programStatusItemAt(from))
    throw ScriptError("none of the program's windows is at " + formatNumber(from.x) + ',' + formatNumber(from.y));
  host.input().drag(from, to, steps, modifiers);
}

// The declarative host the window's keys reach: the front sheet's, else the first responder's or the
// content's hosting view; inside it, its front presentation's, as the host passes keys on.
ui::ViewHost* typingHost(ui::Window& window) {
  ui::HostingView* hosting = ui::frontSheetHost(window);
  if (!hosting) hosting = dynamic_cast<ui::HostingView*>(window.firstResponder());
  if (!hosting) hosting = window.hostingView();
  if (!hosting) return nullptr;
  ui::ViewHost* host = &hosting->host();
  while (!host->presentations().empty() && host->presentations().back()->contentHost())
    host = host->presentations().back()->contentHost();
  return host;
}

// The focused text field of the key window takes `text`, one character at a time.
void typeText(ScriptHost& host, const std::string& text) {
  // An open menu takes what is typed: it selects the item that begins with it.
  if (ui::MenuWindow::tracking()) {
    host.input().type(text);
    return;
  }
  ui::Window* window = ui::Window::keyWindow();
  if (!window || !window->isVisible()) throw ScriptError("no key window");
  auto* field = dynamic_cast<ui::TextFieldView*>(window->firstResponder());
  // A declarative field with the keyboard focus (the editor's picker, a field of a sheet in front) takes
  // the keys through the host the window gives them to.
  ui::ViewHost* keys = typingHost(*window);
  const bool hostedFocus = keys && keys->focusedNode() != nullptr;
  if (!hostedFocus && (!field || !field->isEditing())) throw ScriptError("no text field is being edited in the key window");
  host.input().type(text);
}

// The global centre of a view's local point (its own coordinates).
Point globalPoint(ScriptHost&, ui::PlatformView& view, Point local) {
  ui::Window* window = view.window();
  if (!window) throw ScriptError("the view is not in a window");
  const Point w = view.convertToWindow(local);
  const Point origin = UserInput::globalOrigin(*window);
  return {origin.x + w.x, origin.y + w.y};
}

Point cellCentre(ScriptHost& host, GridEditorView& grid, std::int64_t column, std::int64_t row) {
  const platform::Rect c = grid.canvasRect();
  const double cw = c.width() / 12, ch = c.height() / 12;
  const Point local{c.minX() + (static_cast<double>(column) + 0.5) * cw,
                    c.minY() + c.height() - (static_cast<double>(row) + 0.5) * ch};
  return globalPoint(host, grid, local);
}

void click(ScriptHost& host, Point global) {
  if (!host.input().programWindowAt(global)) throw ScriptError("nothing of the program is under the pointer");
  host.input().click(global);
}

// The message of the program's alert in front, if one is up: it stops `layout new`, and stays up for the
// script to answer.
std::optional<std::string> alertUp(ScriptHost& host) {
  for (const auto& server : host.desktop().windowServerList()) {
    if (server.pid != host.desktop().ownPid()) continue;
    auto* alert = dynamic_cast<ui::AlertWindow*>(ui::Window::withNumber(server.number));
    if (alert && alert->isVisible()) return alert->message();
  }
  return std::nullopt;
}

void layoutNew(ScriptHost& host, const Args& a) {
  if (a.size() < 2) throw ScriptError("expected \"NAME\" X,Y,W,H [shortcut COMBO] [palette]");
  const std::string name = a[0].text;
  const platform::Rect r = parseRect(a[1].text);
  const GridRect rect{static_cast<std::int64_t>(r.minX()), static_cast<std::int64_t>(r.minY()),
                      static_cast<std::int64_t>(r.width()), static_cast<std::int64_t>(r.height())};
  if (!rect.isWithinGrid() || r.minX() != std::floor(r.minX()) || r.minY() != std::floor(r.minY()) ||
      r.width() != std::floor(r.width()) || r.height() != std::floor(r.height()))
    throw ScriptError("the rectangle must be whole cells of the 12 x 12 grid");
  std::optional<std::string> combo;
  bool palette = false;
  for (std::size_t i = 2; i < a.size(); ++i) {
    if (a[i].text == "shortcut" && i + 1 < a.size()) combo = a[++i].text;
    else if (a[i].text == "palette") palette = true;
    else throw ScriptError("unexpected \"" + a[i].text + "\"");
  }
  if (combo) (void)parseKeyCombo(*combo);

  openSession(host, LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(palette)));
  auto editor = presenter();
  std::optional<LayoutEditorCompletion> completion;
  auto told = editor->onComplete;
  editor->onComplete = [&completion](const LayoutEditorCompletion& c) { completion = c; };
  struct Restore {
    std::shared_ptr<LayoutEditorSheetPresenter> editor;
    std::function<void(const LayoutEditorCompletion&)> told;
    ~Restore() { editor->onComplete = told; }
  } restore{editor, told};
  CustomLayoutEditorViewController* sheet = editor->controller();
  GridEditorView& grid = sheet->gridEditorView();
  drag(host, cellCentre(host, grid, rect.x, rect.y), cellCentre(host, grid, rect.x + rect.width - 1, rect.y + rect.height - 1),
       4, 0);
  LayoutNameTitleView& title = sheet->titleView();
  click(host, globalPoint(host, title, Point{20, title.bounds().height() / 2}));
  if (!title.state.isEditing) throw ScriptError("the layout name did not start editing");
  typeText(host, name);
  if (!host.input().key(platform::KeyCode::returnKey, 0)) throw ScriptError("the sheet did not take Return");
  if (combo) {
    ui::PlatformView& recorder = sheet->recorderHostingView();
    click(host, globalPoint(host, recorder, Point{recorder.bounds().width() / 2, recorder.bounds().height() / 2}));
    if (!host.runLine("key " + *combo, 0)) throw ScriptError("the shortcut was not typed");
    host.loop().runUntilIdle();
    if (const auto up = alertUp(host)) {
      host.out() << "refused " << quoted(*up) << '\n';
      return;
    }
  }
  ui::PlatformView& save = sheet->saveButton();
  click(host, globalPoint(host, save, Point{save.bounds().width() / 2, save.bounds().height() / 2}));
  host.loop().runUntilIdle();
  if (completion && completion->kind == LayoutEditorCompletion::Kind::saved && completion->savedAction) {
    host.out() << completion->savedAction->id.rawValue() << '\n';
    return;
  }
  const auto up = alertUp(host);
  host.out() << "refused " << quoted(up ? *up : std::string()) << '\n';
}

}  // namespace

void addLayoutEditorCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("layout open", "layout open new [palette] | layout open \"NAME\"|ACTION_ID  (the custom layout editor sheet)",
                  [h](const Args& a) {
    if (a.empty()) throw ScriptError("expected new [palette], or a name or action id");
    if (a[0].text == "new" && !a[0].quoted) {
      bool palette = false;
      if (a.size() == 2 && a[1].text == "palette") palette = true;
      else if (a.size() != 1) throw ScriptError("expected new [palette]");
      openSession(*h, LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(palette)));
    } else {
      if (a.size() != 1) throw ScriptError("expected one name or action id");
      const CatalogAction* action = findAction(a[0].text);
      if (!action) throw ScriptError("no action " + quoted(a[0].text));
      openSession(*h, LayoutEditorSession::editing(*action));
    }
    printOpened(*h, *presenter());
  });
  host.addCommand("layout new", "layout new \"NAME\" X,Y,W,H [shortcut COMBO] [palette]  (draws, names and saves a custom layout in its sheet)",
                  [h](const Args& a) { layoutNew(*h, a); });
  host.addCommand("drag from", "drag from X,Y to X,Y [steps N] [with MODIFIERS]  (a left-button drag in the program's window, or from its menu-bar item)",
                  [h](const Args& a) {
    if (a.size() < 3 || a[1].text != "to") throw ScriptError("expected X,Y to X,Y [steps N] [with MODIFIERS]");
    const Point from = parsePoint(a[0].text), to = parsePoint(a[2].text);
    int steps = 8;
    uint64_t modifiers = 0;
    for (std::size_t i = 3; i < a.size(); ++i) {
      if (a[i].text == "steps" && i + 1 < a.size()) steps = static_cast<int>(parseWholeNumber(a[++i].text, "step count", 1, 1000));
      else if (a[i].text == "with" && i + 1 < a.size()) modifiers = parseKeyCombo(a[++i].text + "+a").modifiers;
      else throw ScriptError("unexpected \"" + a[i].text + "\"");
    }
    drag(*h, from, to, steps, modifiers);
  });
  host.addCommand("type", "type \"TEXT\"  (characters into the key window's focused field, or the open menu)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one text in double quotes");
    typeText(*h, a[0].text);
  });
}

}  // namespace quillmere::simhost

// The Actions and Layouts panes, registered with the detail column for their tabs over the snapshot store
// of the current library (no library opened in the process: empty space under the header). Main thread.
#pragma once

namespace quillmere {

void registerActionAndPalettePanes();

}  // namespace quillmere

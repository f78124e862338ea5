/*
 * Turns a list of bundle identifiers into a row of icons followed by a count of those left out.
 * The visible part and the count apply the same limit to the same list, so together they account
 * for every identifier.
 */
#include "kit/ui/WorkspaceAppIconStrip.h"

#include <algorithm>

#include "kit/ui/AppMetadataCache.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// Nine identifiers with a limit of 6 give 3. A negative limit counts as 0, so all nine are left
// out.
int WorkspaceAppIconStrip::overflowCount() const {
  const int count = static_cast<int>(bundleIdentifiers.size());
  return std::max(0, count - std::max(0, maxVisibleCount));
}

ui::View WorkspaceAppIconStrip::body(ui::BodyContext&) const {
  AppMetadataCache& icons = cache ? *cache : AppMetadataCache::shared();
  std::vector<ui::View> row;
  // The limit is raised to 0 before the cast, since a negative int would become a huge size_t and
  // every icon would show.
  const std::size_t shown = std::min(bundleIdentifiers.size(), static_cast<std::size_t>(std::max(0, maxVisibleCount)));
  for (std::size_t i = 0; i < shown; ++i) {
    std::optional<ui::View> image = icons.icon(bundleIdentifiers[i]);
    ui::View icon = image ? *image : ui::Image::system("app.dashed", ui::ImageOptions::resizableImage()).foregroundStyle(ui::Color::secondary());
    // Identity is the position, because a repeated bundle identifier would give two children the
    // same one.
    row.push_back(icon.frame(iconSide, iconSide).id(ui::Identity(static_cast<int64_t>(i))));
  }
  if (const int n = overflowCount(); n > 0) {
    if (overflowFont) {
      row.push_back(ui::Text("+" + std::to_string(n)).font(*overflowFont).foregroundStyle(ui::Color::secondary()));
    } else {
      const std::string count = appshell::localizedFormat("+%lld", "+%lld", {}, {static_cast<std::int64_t>(n)});
      // The pill follows the icon size: with a side of 20 its text is 10 points and its height 20.
      row.push_back(ui::Text(count)
                        .font(ui::Font::system(iconSide * 0.5, ui::FontWeight::semibold, ui::FontDesign::rounded))
                        .foregroundStyle(ui::Color::secondary())
                        .padding(ui::Edges::horizontal, 3)
                        .frame(std::nullopt, iconSide)
                        .background(ui::Fill(ui::Shape::capsule(ui::RoundedCornerStyle::continuous),
                                             ui::ShapeStyle(ui::Color::secondary().opacity(0.12)))));
    }
  }
  return ui::HStack(std::move(row), ui::VerticalAlignment::center(), spacing);
}

}  // namespace quillmere

// Forms and sections, the decomposition of content into subviews and sections, and the grouped style.
#include "platform/ui/Controls.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/FormImpl.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Peels the container-value and id modifiers around an element (outer values win).
const ViewImpl& peel(const View& v, ContainerValues& values, Identity& id) {
  // Walks inward until neither modifier matches. An element wrapped in some other modifier stops
  // the walk there, so a section inside that one is not recognised as a section. The result points
  // into `v` and lives no longer than its view does.
  const ViewImpl* impl = &v.impl();
  while (true) {
    if (auto* cv = dynamic_cast<const Mod<ContainerValueNode>*>(impl)) {
      ContainerValues one;
      one.setAny(cv->params.key, cv->params.value);
      values.mergeMissing(one);
      impl = &cv->content.impl();
      continue;
    }
    if (auto* idm = dynamic_cast<const Mod<IdNode>*>(impl)) {
      // The walk goes from the outside in, so the first id that is not empty is the outermost, and
      // inner ones are passed over.
      if (id.isEmpty()) id = idm->params.id;
      impl = &idm->content.impl();
      continue;
    }
    return *impl;
  }
}

// Lays a section out as a plain leading column. The grouped style doesn't come through here for
// the sections it finds, as sectionsOf takes those apart itself; a section nested in another
// section's content stays one row and does.
class SectionNode final : public Node {
 protected:
  void update(UpdatePass& pass) override {
    const auto& s = viewAs<SectionImpl>();
    std::vector<View> rows;
    if (s.header) rows.push_back(s.header->font(Font::headline()));
    for (const auto& c : s.content) rows.push_back(c);
    if (s.footer) rows.push_back(s.footer->font(Font::callout()).foregroundStyle(Color::secondary()));
    reconcileSingle(VStack(std::move(rows), HorizontalAlignment::leading()), environment(), pass);
  }
};

class FormNode final : public Node {
 protected:
  // The style is looked up on each update rather than when the form is made, and the grouped one
  // stands in when the environment has none. The content goes over as a single Group, which the
  // style splits up again.
  void update(UpdatePass& pass) override {
    auto style = environment().get(env::formStyle);
    if (!style) style = groupedFormStyle();
    reconcileSingle(style->makeBody({Group(viewAs<FormImpl>().content)}), environment(), pass);
  }
};

class GroupedFormStyle final : public FormStyle {
 public:
  View makeBody(const FormStyleConfiguration& c) const override {
    std::vector<View> sections;
    for (const auto& section : sectionsOf(c.content)) {
      std::vector<View> parts;
      if (!section.header.empty()) {
        std::vector<View> h;
        for (const auto& sv : section.header) h.push_back(sv.view);
        parts.push_back(Group(std::move(h)).font(Font::system(11, FontWeight::semibold)).foregroundStyle(Color::secondary()).padding(Edges::leading, 4));
      }
      std::vector<View> rows;
      for (std::size_t i = 0; i < section.content.size(); ++i) {
        // The minimum height is applied outside the padding: content 10 high makes 26 with its
        // insets and is brought up to 32, while content 20 high makes 36.
        View row = section.content[i].view.padding(EdgeInsets(8, 12, 8, 12))
                       .frame(FlexibleFrame().maxWidth(kInfinity).minHeight(32).alignment(Alignment::leading()));
        // Lines go between rows only, so three rows get two and the last one none against the
        // card's border.
        if (i + 1 < section.content.size())
          row = row.overlay(ColorView(Color::separator()).frame(std::nullopt, 1).padding(Edges::horizontal, 12), Alignment::bottom());
        // The id goes on last, outside the padding, frame and line, so it stands for the whole
        // decorated row and is the one that counts over an id the row brought itself.
        rows.push_back(row.id(section.content[i].key));
      }
      parts.push_back(VStack(std::move(rows), HorizontalAlignment::leading(), 0)
                          .background(Fill(Shape::roundedRectangle(10), Color::system(SystemColor::controlBackground)))
                          .overlay(StrokeBorder(Shape::roundedRectangle(10), Color::separator(), StrokeStyle(0.5))));
      if (!section.footer.empty()) {
        std::vector<View> f;
        for (const auto& sv : section.footer) f.push_back(sv.view);
        parts.push_back(Group(std::move(f)).font(Font::callout()).foregroundStyle(Color::secondary()).padding(Edges::leading, 4));
      }
      sections.push_back(VStack(std::move(parts), HorizontalAlignment::leading(), 6));
    }
    return ScrollView(VStack(std::move(sections), HorizontalAlignment::leading(), 18)
                          .padding(20)
                          .frame(FlexibleFrame().maxWidth(kInfinity).alignment(Alignment::topLeading())));
  }
};

}  // namespace

namespace internal {
std::unique_ptr<Node> SectionImpl::makeNode() const { return std::make_unique<SectionNode>(); }
std::unique_ptr<Node> FormImpl::makeNode() const { return std::make_unique<FormNode>(); }
}  // namespace internal

// Each subview keeps its view with the modifiers still on; peel is called just to read the values
// and id from them, and its result is dropped. An element without an id gets its key from the
// flattening as one.
std::vector<Subview> subviewsOf(const View& content) {
  ElementList elements;
  flattenInto(elements, content, 0);
  std::vector<Subview> out;
  for (const auto& e : elements) {
    Subview s;
    s.view = e.view;
    s.key = e.key;
    peel(e.view, s.containerValues, s.id);
    if (s.id.isEmpty()) s.id = Identity(static_cast<int64_t>(e.key));
    out.push_back(std::move(s));
  }
  return out;
}

// Splits content into sections in order, gathering neighbouring rows that belong to no section
// into one without header or footer. Rows A and B, a section S, then row C give three: A with B,
// S, and C alone. Empty content gives no sections.
std::vector<SectionConfiguration> sectionsOf(const View& content) {
  ElementList elements;
  flattenInto(elements, content, 0);
  std::vector<SectionConfiguration> out;
  bool loose = false;  // the last section gathers loose rows
  for (const auto& e : elements) {
    ContainerValues values;
    Identity id;
    const ViewImpl& impl = peel(e.view, values, id);
    if (auto* sec = dynamic_cast<const SectionImpl*>(&impl)) {
      SectionConfiguration c;
      // These are the values set on the section itself; those of its rows are read by subviewsOf
      // below.
      c.containerValues = values;
      c.id = id.isEmpty() ? Identity(static_cast<int64_t>(e.key)) : id;
      if (sec->header) c.header = subviewsOf(*sec->header);
      c.content = subviewsOf(Group(sec->content));
      if (sec->footer) c.footer = subviewsOf(*sec->footer);
      out.push_back(std::move(c));
      // Closes the run of loose rows, so that a row after this section starts a new one instead of
      // joining it.
      loose = false;
      continue;
    }
    if (!loose) {
      SectionConfiguration c;
      // A gathered section takes its id from the key of its first row, so putting another row in
      // front can change it.
      c.id = Identity(static_cast<int64_t>(e.key));
      out.push_back(std::move(c));
      loose = true;
    }
    Subview s;
    s.view = e.view;
    s.key = e.key;
    s.containerValues = values;
    s.id = id.isEmpty() ? Identity(static_cast<int64_t>(e.key)) : id;
    out.back().content.push_back(std::move(s));
  }
  return out;
}

// One shared instance, made on the first call; it holds no state, so all forms can use it.
std::shared_ptr<const FormStyle> groupedFormStyle() {
  static const std::shared_ptr<const FormStyle> s = std::make_shared<GroupedFormStyle>();
  return s;
}

View Form(std::vector<View> content) {
  auto impl = std::make_shared<FormImpl>();
  impl->content = std::move(content);
  return View(std::move(impl));
}

View Section(std::vector<View> content, std::optional<View> header, std::optional<View> footer) {
  auto impl = std::make_shared<SectionImpl>();
  impl->content = std::move(content);
  impl->header = std::move(header);
  impl->footer = std::move(footer);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui

/*
 * Keeps environment values in a table sorted by key id, which copies of an environment share by
 * pointer. Lookups and writes find their place by binary search, and comparison walks two tables
 * in step, so all of them depend on that order. A write copies the table unless this environment
 * is its only holder. The built-in keys at the end supply the defaults that reads fall back on.
 */
#include "platform/ui/Environment.h"


namespace quillmere::platform::ui {

uint32_t EnvironmentKeyBase::nextId() {
  // Local to the function, so it is ready for keys built during static initialisation in whichever
  // file comes first. Counting from 1 leaves 0, the id of a blank Entry, unused. Ids follow
  // construction order, so they mean nothing outside the running process.
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

const EnvironmentValues::Entry* EnvironmentValues::find(uint32_t id) const {
  if (!table_) return nullptr;
  // Finds the first id not below the one wanted, which still has to be checked for a match: among
  // 2, 5 and 9, asking for 6 stops at 9 and answers null.
  auto it = std::lower_bound(table_->begin(), table_->end(), id, [](const Entry& e, uint32_t v) { return e.id < v; });
  return it != table_->end() && it->id == id ? &*it : nullptr;
}

namespace {
// Templated on the entry type because Entry is private to EnvironmentValues; deduction lets this
// helper work without naming it. Inserting at the lower bound keeps the ids sorted and unique:
// putting 5 into 2 and 9 places it between them, putting 9 replaces the old one.
template <class Table, class Entry>
void putInto(Table& table, Entry e) {
  auto it = std::lower_bound(table.begin(), table.end(), e.id, [](const Entry& x, uint32_t v) { return x.id < v; });
  if (it != table.end() && it->id == e.id)
    *it = std::move(e);
  else
    table.insert(it, std::move(e));
}
}  // namespace

EnvironmentValues EnvironmentValues::with(Entry e) const {
  // Copies the entries but not the values, which both tables go on sharing through their pointers.
  auto table = table_ ? std::make_shared<std::vector<Entry>>(*table_) : std::make_shared<std::vector<Entry>>();
  putInto(*table, std::move(e));
  EnvironmentValues out;
  out.table_ = std::move(table);
  return out;
}

void EnvironmentValues::put(Entry e) {
  // Held by this environment alone, the table is nobody else's to keep as it was; every table is made
  // (in `with`) as a vector that may change.
  if (table_ && table_.use_count() == 1) {
    putInto(const_cast<std::vector<Entry>&>(*table_), std::move(e));
    return;
  }
  *this = with(std::move(e));
}

bool EnvironmentValues::sameValue(uint32_t id, const EnvironmentValues& other) const {
  const Entry* a = find(id);
  const Entry* b = other.find(id);
  // Unset in both counts as the same; set in only one counts as different, even if the set value
  // equals the key's default.
  if (!a || !b) return a == b;
  if (a->value == b->value) return true;
  // A type without equality is compared by address here, so separately written values of it differ
  // even when their contents match.
  return a->equal(a->value.get(), b->value.get());
}

bool EnvironmentValues::equalTo(const EnvironmentValues& other) const {
  if (table_ == other.table_) return true;
  const std::size_t n = table_ ? table_->size() : 0, m = other.table_ ? other.table_->size() : 0;
  if (n != m) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Entry& a = (*table_)[i];
    const Entry& b = (*other.table_)[i];
    // Both tables are sorted, so a differing id at the same position already means the key sets
    // differ.
    if (a.id != b.id) return false;
    if (a.value != b.value && !a.equal(a.value.get(), b.value.get())) return false;
  }
  return true;
}

namespace env {
const EnvironmentKey<ColorScheme> colorScheme{"colorScheme", ColorScheme::light};
const EnvironmentKey<bool> increasedContrast{"colorSchemeContrast", false};
const EnvironmentKey<bool> reduceMotion{"accessibilityReduceMotion", false};
const EnvironmentKey<bool> reduceTransparency{"accessibilityReduceTransparency", false};
const EnvironmentKey<double> displayScale{"displayScale", 2.0};
const EnvironmentKey<OperatingSystemVersion> systemVersion{"systemVersion", OperatingSystemVersion{}};
const EnvironmentKey<ControlActiveState> controlActiveState{"controlActiveState", ControlActiveState::key};
const EnvironmentKey<DismissAction> dismiss{"dismiss", DismissAction{}};
const EnvironmentKey<bool> isEnabled{"isEnabled", true};
const EnvironmentKey<bool> isFocused{"isFocused", false};
// An empty optional says that no ancestor chose a font, which leaves the fallback to the reader;
// the text field, for one, takes the body font.
const EnvironmentKey<std::optional<Font>> font{"font", std::optional<Font>{}};
const EnvironmentKey<std::optional<ShapeStyle>> foregroundStyle{"foregroundStyle", std::optional<ShapeStyle>{}};
const EnvironmentKey<std::optional<Color>> tint{"tint", std::optional<Color>{}};
const EnvironmentKey<std::optional<int>> lineLimit{"lineLimit", std::optional<int>{}};
const EnvironmentKey<TruncationMode> truncationMode{"truncationMode", TruncationMode::tail};
const EnvironmentKey<TextAlignment> multilineTextAlignment{"multilineTextAlignment", TextAlignment::leading};
const EnvironmentKey<double> minimumScaleFactor{"minimumScaleFactor", 1.0};
const EnvironmentKey<bool> textSelectionEnabled{"textSelection", false};
const EnvironmentKey<bool> labelsHidden{"labelsHidden", false};
const EnvironmentKey<MenuStyle> menuStyle{"menuStyle", MenuStyle::automatic};
// MenuOpening defines no equality, so each write of it counts as a change, even with the same gap
// and alignment.
const EnvironmentKey<MenuOpening> menuOpening{"menuOpening", MenuOpening{}};
const EnvironmentKey<bool> menuIndicatorHidden{"menuIndicatorHidden", false};
const EnvironmentKey<ControlSize> controlSize{"controlSize", ControlSize::regular};
const EnvironmentKey<std::shared_ptr<const ButtonStyle>> buttonStyle{"buttonStyle", std::shared_ptr<const ButtonStyle>{}};
const EnvironmentKey<std::shared_ptr<const ToggleStyle>> toggleStyle{"toggleStyle", std::shared_ptr<const ToggleStyle>{}};
const EnvironmentKey<std::shared_ptr<const LabeledContentStyle>> labeledContentStyle{
    "labeledContentStyle", std::shared_ptr<const LabeledContentStyle>{}};
const EnvironmentKey<std::shared_ptr<const FormStyle>> formStyle{"formStyle", std::shared_ptr<const FormStyle>{}};
const EnvironmentKey<std::shared_ptr<UndoManager>> undoManager{"undoManager", std::shared_ptr<UndoManager>{}};
const EnvironmentKey<std::function<void(const std::string&)>> openURL{"openURL",
                                                                      std::function<void(const std::string&)>{}};
const EnvironmentKey<LayoutAxis> stackAxis{"stackAxis", LayoutAxis::none};
}  // namespace env

}  // namespace quillmere::platform::ui

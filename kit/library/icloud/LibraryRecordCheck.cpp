/*
 * Decides whether a cloud record may be written into a library table, answering the reason in
 * words when it may not, and repairs a record's texts beforehand. refusal() goes from the general
 * to the particular: the record name, the modification field, the type of each column, the bounds
 * on names and slot texts, and last the workspace counts, where the database is read. The column
 * checks follow each record struct's own columns() list, so a column added there is covered
 * without a change here. The later steps pass over a value of the wrong type or shape, relying on
 * the column checks to have run first.
 */
#include "kit/library/icloud/LibraryRecordCheck.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>
#include <type_traits>

#include "kit/library/SQLiteLibrary.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBounds.h"
#include "platform/cloud/SQLiteSyncEngine.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

using platform::CloudRecord;
using platform::CloudValue;

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The size is tested before the parse, so an oversized text costs no JSON work. The bound is
// inclusive: 1,048,576 bytes pass and 1,048,577 do not. A column counts as JSON by the ending of
// its name alone, so a new JSON column needs that suffix to be checked.
std::optional<std::string> textRefusal(const std::string& name, const std::string& text) {
  if (text.size() > LibraryRecordCheck::maximumTextBytes)
    return "the field \"" + name + "\" holds " + std::to_string(text.size()) + " bytes, more than " +
           std::to_string(LibraryRecordCheck::maximumTextBytes);
  if (endsWith(name, "JSON") && !nlohmann::json::accept(text)) return "the field \"" + name + "\" is not JSON";
  return std::nullopt;
}

// Why the value of column `name`, of field type T, does not fit.
template <typename T>
std::optional<std::string> fieldRefusal(const std::string& name, const CloudValue& value) {
  auto wrongType = [&](const char* expected) { return std::optional<std::string>("the field \"" + name + "\" is not " + expected); };
  // The branch is picked at compile time from the type of the struct's member, not from what the
  // record happens to hold.
  if constexpr (std::is_same_v<T, UUID>) {
    const auto* text = std::get_if<std::string>(&value);
    if (!text || !UUID::parse(*text)) return wrongType("an id");
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    // An optional text is held to the same rule as a plain one; its absence needs no case, because
    // a missing field does not get this far.
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return wrongType("a text");
    return textRefusal(name, *text);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (!std::holds_alternative<std::int64_t>(value)) return wrongType("an integer");
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    // A switch travels as an integer: 0 and 1 pass, while 2 or a text "1" is refused.
    const auto* number = std::get_if<std::int64_t>(&value);
    if (!number || (*number != 0 && *number != 1)) return wrongType("0 or 1");
    return std::nullopt;
  } else {
    // A member of a type not handled above stops the build here instead of going unchecked.
    static_assert(std::is_same_v<T, double>);
    // A column of numbers reads back as an integer when it holds a whole one.
    if (const auto* number = std::get_if<double>(&value)) {
      // NaN and the infinities are refused; an integer, accepted below, cannot hold them.
      if (!std::isfinite(*number)) return wrongType("a finite number");
      return std::nullopt;
    }
    if (!std::holds_alternative<std::int64_t>(value)) return wrongType("a number");
    return std::nullopt;
  }
}

// Tests the columns in the order of R::columns() and keeps the first refusal; the fold still
// visits the rest, which return at once. A column the record lacks passes, and a field that is not
// among the columns is not looked at.
template <typename R>
std::optional<std::string> recordRefusal(const CloudRecord& record) {
  std::optional<std::string> refusal;
  std::apply(
      [&](const auto&... column) {
        auto one = [&](const auto& c) {
          if (refusal) return;
          using Member = std::remove_reference_t<decltype(std::declval<typename R::Fields&>().*(c.member))>;
          if (const CloudValue* value = record.field(c.name)) refusal = fieldRefusal<Member>(c.name, *value);
        };
        (one(column), ...);
      },
      R::columns());
  return refusal;
}

// The two optionals answer two questions. The outer one is none when the record's type matches no
// R; the inner one is none when the type matched and the columns fit. type_identity carries each
// type as a value, so no record has to be built.
template <typename... R>
std::optional<std::optional<std::string>> refusalByType(const CloudRecord& record) {
  std::optional<std::optional<std::string>> found;
  auto one = [&](auto tag) {
    using Record = typename decltype(tag)::type;
    if (!found && record.recordType() == Record::tableName) found = recordRefusal<Record>(record);
  };
  (one(std::type_identity<R>{}), ...);
  return found;
}

// Shared by the length check and by cleaned(), so the names that are cleaned are the same ones
// that are bounded.
bool isNamedRecord(const std::string& type) {
  return type == LayoutRecord::tableName || type == CycleRecord::tableName || type == WorkspaceRecord::tableName;
}

// A name or a slot's saved texts beyond LibraryNames' bounds.
std::optional<std::string> textBoundRefusal(const CloudRecord& record) {
  if (isNamedRecord(record.recordType())) {
    if (const auto name = record.string("name"))
      if (auto refused = LibraryNames::lengthRefusal(*name)) return "the field \"name\" " + *refused;
    return std::nullopt;
  }
  if (record.recordType() != WorkspaceSlotRecord::tableName) return std::nullopt;
  // Each JSON column is paired with the members in it that hold free text; another bounded member
  // is added here.
  for (const auto& [column, members] : {std::pair<const char*, std::array<const char*, 2>>{"appJSON", {"bundleID", "fallbackName"}},
                                        std::pair<const char*, std::array<const char*, 2>>{"windowSelectorJSON", {"titleSnapshot", "titlePattern"}}}) {
    const auto text = record.string(column);
    if (!text) continue;
    // With exceptions off, a failed parse gives a discarded value, which is not an object and is
    // skipped like an array or a number.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) continue;
    for (const char* member : members) {
      auto it = json.find(member);
      // A missing member or one that is not a string has no length to bound, so it is left to
      // other checks.
      if (it == json.end() || !it->is_string()) continue;
      if (auto refused = LibraryNames::slotTextRefusal(it->get_ref<const std::string&>()))
        return "the field \"" + std::string(column) + "\" holds a \"" + member + "\" that " + *refused;
    }
  }
  return std::nullopt;
}

// Two unrelated bounds, chosen by record type: a workspace is judged by its own topology text, a
// slot by the slots already stored for its workspace. Without `db` the slot count is not checked.
std::optional<std::string> workspaceBoundRefusal(const CloudRecord& record, sqlite3* db) {
  if (record.recordType() == WorkspaceRecord::tableName) {
    const auto* topology = record.field("displayTopologyJSON");
    const auto* text = topology ? std::get_if<std::string>(topology) : nullptr;
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    // contains() comes before operator[], which on a non-const object would insert a null member
    // for a missing key.
    if (!json.is_object() || !json.contains("displays") || !json["displays"].is_array()) return std::nullopt;
    const auto& displays = json["displays"];
    if (displays.size() > WorkspaceBounds::maximumDisplays)
      return "the workspace has " + std::to_string(displays.size()) + " displays, more than " +
             std::to_string(WorkspaceBounds::maximumDisplays);
    // The message counts displays from 1, so the entry at index 0 is reported as display 1.
    for (std::size_t i = 0; i < displays.size(); ++i) {
      if (!displays[i].is_object()) continue;
      for (const char* member : {"name", "uuid"}) {
        auto it = displays[i].find(member);
        if (it == displays[i].end() || !it->is_string()) continue;
        if (auto refused = LibraryNames::slotTextRefusal(it->get_ref<const std::string&>()))
          return "the field \"displayTopologyJSON\" holds display " + std::to_string(i + 1) + " with a \"" + member + "\" that " + *refused;
      }
    }
    return std::nullopt;
  }
  if (record.recordType() != WorkspaceSlotRecord::tableName || !db) return std::nullopt;
  const auto* owner = record.field("workspaceID");
  const auto* workspace = owner ? std::get_if<std::string>(owner) : nullptr;
  if (!workspace) return std::nullopt;
  sqlite3_stmt* raw = nullptr;
  // The record's own id is left out of the count, so that an update to a slot in a full workspace
  // is not refused as if it were a new one. IS NOT also counts a row whose id is NULL, which <>
  // would drop.
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM main.workspaceSlotRecord WHERE workspaceID = ? AND id IS NOT ?", -1, &raw, nullptr) !=
      SQLITE_OK) {
    // Finalizing a null statement does nothing, so this holds whether or not prepare set `raw`.
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  // Finalizes the statement on every way out below.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  sqlite3_bind_text(raw, 1, workspace->data(), static_cast<int>(workspace->size()), SQLITE_TRANSIENT);
  const std::string& id = record.recordID().recordName;
  sqlite3_bind_text(raw, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  const std::int64_t others = sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int64(raw, 0) : 0;
  // `others` excludes this record, hence >=: with one slot fewer than the maximum stored, this one
  // fills the workspace and passes; with the maximum stored, it would be one too many.
  if (others >= static_cast<std::int64_t>(WorkspaceBounds::maximumSlots))
    return "the workspace would hold more than " + std::to_string(WorkspaceBounds::maximumSlots) + " slots";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LibraryRecordCheck::refusal(const CloudRecord& record, sqlite3* db) {
  if (record.recordID().recordName.empty() || record.recordID().recordName.size() > maximumRecordNameBytes)
    return std::string("the record name is empty or too long");
  // Checked by its engine name, apart from the tables' columns. A record without the field passes.
  if (const CloudValue* modified = record.field(platform::SQLiteSyncEngine::kModificationField);
      modified && !std::holds_alternative<std::int64_t>(*modified))
    return std::string("the field \"") + platform::SQLiteSyncEngine::kModificationField + "\" is not an integer";
  // A table missing from this list is taken for a foreign type, and its records pass without
  // column checks.
  auto byType = refusalByType<TriggerSettingsRecord, BehaviorRecord, GestureLevelRecord, PaletteLayoutPrefRecord, GestureBindingRecord,
                              ShortcutBindingRecord, PaletteRecord, PaletteItemRecord, LayoutRecord, CycleRecord, CycleStepRecord,
                              WorkspaceRecord, WorkspaceSlotRecord>(record);
  // Not one of the library's tables: the engine leaves it alone.
  if (!byType) return std::nullopt;
  // `*byType` is the inner optional, so this tests for a refusal, not for a known type.
  if (*byType) return *byType;
  if (auto refused = textBoundRefusal(record)) return refused;
  return workspaceBoundRefusal(record, db);
}

std::optional<CloudRecord> LibraryRecordCheck::cleaned(const CloudRecord& record) {
  std::optional<CloudRecord> out;
  // The record is copied at the first change, so one that needs none costs no copy. Writes go to
  // the copy while the loop below walks `record`, which keeps its iterators valid.
  auto change = [&](const std::string& key, std::string value) {
    if (!out) out = record;
    out->set(key, std::move(value));
  };
  // A text beyond its bound is refused by its size alone: cleaning it would cost a copy of megabytes, or
  // several, for a record that is set aside.
  for (const auto& [key, value] : record.fields()) {
    const auto* text = std::get_if<std::string>(&value);
    if (text && text->size() <= maximumTextBytes && !platform::UnicodeText::isValidUTF8(*text))
      change(key, platform::UnicodeText::validUTF8(*text));
  }
  const std::string& type = record.recordType();
  if (isNamedRecord(type)) {
    // Read from the copy if there is one, so that cleaning the name builds on the UTF-8 repair and
    // does not undo it.
    const CloudRecord& current = out ? *out : record;
    const CloudValue* field = current.field("name");
    const auto* name = field ? std::get_if<std::string>(field) : nullptr;
    if (name && name->size() <= LibraryNames::maximumBytes) {
      std::string clean = LibraryNames::cleanedKeepingLength(*name);
      // A name with nothing left after cleaning gets the automatic name of its own type.
      if (clean.empty())
        clean = type == LayoutRecord::tableName  ? LibraryNames::automaticLayoutName()
                : type == CycleRecord::tableName ? LibraryNames::automaticCycleName()
                                                 : LibraryNames::automaticWorkspaceName();
      // An unchanged name is not set, so a record that is already in order answers none.
      if (clean != *name) change("name", std::move(clean));
    }
  }
  return out;
}

}  // namespace quillmere

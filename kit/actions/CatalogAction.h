// CatalogAction: one entry of the action catalogue, a bindable action the user sees by name: a built-in
// placement or move, a custom grid layout, a workspace or a cycle. Plain values, rebuilt from the library
// after every change; equal only when every field is equal (timestamps included), hashed alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct CustomPlacementContent {
  GridRect gridRect;
  friend bool operator==(const CustomPlacementContent&, const CustomPlacementContent&) = default;
};

struct CycleContent {
  std::vector<ActionID> memberIDs;
  std::int64_t sortOrder{0};
  friend bool operator==(const CycleContent&, const CycleContent&) = default;
};

class CatalogActionContent {
 public:
  enum class Kind { builtinAction, customPlacement, workspace, cycle };

  CatalogActionContent() = default;  // builtinAction
  static CatalogActionContent builtinAction() { return {}; }
  CatalogActionContent(CustomPlacementContent c) : value_(std::move(c)) {}  // NOLINT: each payload is a content
  CatalogActionContent(WorkspaceContent c) : value_(SharedWorkspaceContent(std::move(c))) {}  // NOLINT
  CatalogActionContent(SharedWorkspaceContent c) : value_(std::move(c)) {}                      // NOLINT
  CatalogActionContent(CycleContent c) : value_(std::move(c)) {}            // NOLINT
  CatalogActionContent(const CatalogActionContent&);
  CatalogActionContent(CatalogActionContent&&) noexcept;
  CatalogActionContent& operator=(const CatalogActionContent&);
  CatalogActionContent& operator=(CatalogActionContent&&) noexcept;
  ~CatalogActionContent();

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const CustomPlacementContent* customPlacement() const { return std::get_if<CustomPlacementContent>(&value_); }
  const WorkspaceContent* workspace() const {
    const auto* shared = std::get_if<SharedWorkspaceContent>(&value_);
    return shared ? &shared->get() : nullptr;
  }
  // The workspace's content as shared, or none for another kind.
  const SharedWorkspaceContent* sharedWorkspace() const { return std::get_if<SharedWorkspaceContent>(&value_); }
  const CycleContent* cycle() const { return std::get_if<CycleContent>(&value_); }

  // {"builtinAction":{}}, {"customPlacement":{"_0":{...}}}, {"workspace":{"_0":...}}, {"cycle":{"_0":...}}.
  nlohmann::json encode() const;
  // Exactly one of the four case keys counts (others are ignored); throws DecodingError otherwise.
  static CatalogActionContent decode(const nlohmann::json& json, const std::string& path = {});

  friend bool operator==(const CatalogActionContent&, const CatalogActionContent&) = default;

 private:
  // A workspace's content holds every slot and is never changed in place: the copies of an entry (the
  // catalogue, its stores, the views built from it) share one, with the library snapshot it came from.
  std::variant<std::monostate, CustomPlacementContent, SharedWorkspaceContent, CycleContent> value_;
};

struct CatalogAction {
  ActionID id;
  std::string name;
  CatalogActionContent content;
  double createdAt{0};  // seconds since 1970
  double updatedAt{0};

  // The custom layout's own id (the id without "layout.place.custom.") of a custom placement; may be empty.
  std::optional<std::string> customLayoutID() const;

  nlohmann::json encode() const;
  static CatalogAction decode(const nlohmann::json& json);

  friend bool operator==(const CatalogAction&, const CatalogAction&) = default;
};

enum class CatalogActionError { emptyCustomID, invalidCustomGridRect, invalidCycleID };
std::string_view description(CatalogActionError error);

}  // namespace quillmere

template <>
struct std::hash<quillmere::CatalogActionContent> {
  std::size_t operator()(const quillmere::CatalogActionContent& c) const noexcept;
};
template <>
struct std::hash<quillmere::CatalogAction> {
  std::size_t operator()(const quillmere::CatalogAction& a) const noexcept;
};

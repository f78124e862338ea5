// The build flavour as product analytics reports it (ProductVariant: "full" once the full flavour's
// activation has run, "lite" in the sandboxed flavour), and the resource bundles of the program's modules:
// ResourceBundles::kit() is "Quillmere_QuillmereKit.bundle", found in the first of three places where it
// exists (the main bundle's resources, the resources of the bundle holding the module's code, the main
// bundle's own folder); the full flavour's module finds its own bundle the same way. A missing bundle is
// a broken installation and stops the process.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

// "full" and "lite" exactly; any other text (another letter case too) gives none.
std::optional<ProductVariant> productVariantFromRawValue(std::string_view rawValue);

struct ResourceBundles {
  static constexpr const char* kitBundleName = "Quillmere_QuillmereKit";

  // Resolved on first access, once per process (any thread).
  static const platform::Bundle& kit();

  // The places a module's bundle is looked for, in order; absent places are skipped.
  struct Candidates {
    std::optional<std::filesystem::path> mainResources;
    std::optional<std::filesystem::path> moduleResources;
    std::optional<std::filesystem::path> mainBundle;
    std::vector<std::filesystem::path> inOrder() const;
  };
  static Candidates liveCandidates();

  // The first candidate holding "<name>.bundle", opened as a bundle whose resources are its folder.
  static std::optional<platform::Bundle> locate(std::string_view name, const Candidates& candidates);
  // locate() with the live candidates, or the end of the process with
  // "unable to find bundle named <name>".
  static platform::Bundle require(std::string_view name);
};

}  // namespace quillmere

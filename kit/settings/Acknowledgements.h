// Acknowledgements: the open-source components the product uses, each with its licence, as the About
// pane lists them. A module keeps its list in its resource bundle as "Acknowledgements.json", a JSON array
// of objects with the texts "identity", "name", "version", "license" and "text" (all required; other
// keys ignored). AboutPaneExtensions holds the full flavour's provider of its own module's list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

struct Acknowledgement {
  std::string identity;
  std::string name;
  std::string version;
  std::string license;
  std::string text;
  friend bool operator==(const Acknowledgement&, const Acknowledgement&) = default;
};

struct Acknowledgements {
  // The bundle's list; a missing resource, an unreadable file or undecodable JSON gives an empty list.
  static std::vector<Acknowledgement> load(const platform::Bundle& bundle);
  // The same for JSON text.
  static std::vector<Acknowledgement> decode(const std::string& json);
};

// Process-wide extensions of the About pane. Main thread.
struct AboutPaneExtensions {
  using Provider = std::function<std::vector<Acknowledgement>()>;
  // None until the full flavour installs one.
  static const std::optional<Provider>& productAcknowledgements();
  // Stores the provider and publishes the change through `revision`.
  static void setProductAcknowledgements(std::optional<Provider> provider);
  // Moves on with every set, for views that track the provider.
  static platform::Observable<std::uint64_t>& revision();
};

}  // namespace quillmere

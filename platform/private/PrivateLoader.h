// PrivateLoader: the dynamic loader as the full flavour uses it for the system's private libraries (the
// window server's and the application services'): open a library by absolute path (handles are never
// closed), look a function up by name in it or by the default search (every image already loaded), and
// look an object-runtime class and its methods up by name. A symbol carries its function as a typed
// std::function; asking for it with another signature finds nothing, as a wrong cast would be a fault.
//
// The process has one installed loader; until one is installed nothing opens and nothing resolves, which
// is what a build without the private libraries sees. The simulated desktop installs its own (SimPrivate).
// Main thread, like its callers.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::platform {

// The `dlopen` modes the callers pass.
inline constexpr int kLoadLazy = 1;
inline constexpr int kLoadNow = 2;  // immediate binding

// An open library. Never closed: the functions taken from it stay valid for the life of the process.
struct LibraryHandle {
  std::uint64_t id{0};
  friend bool operator==(const LibraryHandle&, const LibraryHandle&) = default;
};

// One function found by name.
class PrivateSymbol {
 public:
  PrivateSymbol() = default;
  template <typename Signature>
  explicit PrivateSymbol(std::function<Signature> function) : function_(std::move(function)) {}

  // The function when it has exactly that signature, else none.
  template <typename Signature>
  std::optional<std::function<Signature>> as() const {
    if (const auto* f = std::any_cast<std::function<Signature>>(&function_); f && *f) return *f;
    return std::nullopt;
  }

 private:
  std::any function_;
};

// An object-runtime class found by name, with its class and instance methods by selector name.
class PrivateClass {
 public:
  virtual ~PrivateClass() = default;
  virtual const std::string& name() const = 0;
  // The implementation of a class method ("alloc") or an instance method; none when the class has none.
  virtual std::optional<PrivateSymbol> classMethod(std::string_view selector) const = 0;
  virtual std::optional<PrivateSymbol> instanceMethod(std::string_view selector) const = 0;
};

class PrivateLoader {
 public:
  virtual ~PrivateLoader() = default;

  // dlopen(path, mode): none when no library is at that path.
  virtual std::optional<LibraryHandle> open(std::string_view path, int mode) = 0;
  // dlsym(handle, name).
  virtual std::optional<PrivateSymbol> symbol(LibraryHandle library, std::string_view name) = 0;
  // dlsym(RTLD_DEFAULT, name).
  virtual std::optional<PrivateSymbol> defaultSymbol(std::string_view name) = 0;
  // objc_getClass(name); the class lives as long as the loader.
  virtual const PrivateClass* lookUpClass(std::string_view name) = 0;

  // The installed loader, else one that opens and resolves nothing.
  static PrivateLoader& current();
  // Installs `loader` for the process (nullptr: back to the default). The loader must outlive it.
  static void install(PrivateLoader* loader);
  static PrivateLoader* installed();
};

// The loader with nothing behind it: what a system without the private libraries answers.
class NoPrivateLoader final : public PrivateLoader {
 public:
  std::optional<LibraryHandle> open(std::string_view, int) override { return std::nullopt; }
  std::optional<PrivateSymbol> symbol(LibraryHandle, std::string_view) override { return std::nullopt; }
  std::optional<PrivateSymbol> defaultSymbol(std::string_view) override { return std::nullopt; }
  const PrivateClass* lookUpClass(std::string_view) override { return nullptr; }
};

// Typed look-ups: the function when the name resolves with that signature.
template <typename Signature>
std::optional<std::function<Signature>> resolveSymbol(PrivateLoader& loader, LibraryHandle library,
                                                      std::string_view name) {
  auto found = loader.symbol(library, name);
  return found ? found->template as<Signature>() : std::nullopt;
}
template <typename Signature>
std::optional<std::function<Signature>> resolveDefaultSymbol(PrivateLoader& loader, std::string_view name) {
  auto found = loader.defaultSymbol(name);
  return found ? found->template as<Signature>() : std::nullopt;
}

// Installs a loader for a scope and puts the previous one back (tests).
class ScopedPrivateLoader {
 public:
  explicit ScopedPrivateLoader(PrivateLoader& loader) : previous_(PrivateLoader::installed()) {
    PrivateLoader::install(&loader);
  }
  ~ScopedPrivateLoader() { PrivateLoader::install(previous_); }
  ScopedPrivateLoader(const ScopedPrivateLoader&) = delete;
  ScopedPrivateLoader& operator=(const ScopedPrivateLoader&) = delete;

 private:
  PrivateLoader* previous_;
};

}  // namespace quillmere::platform

#include "kit/vocabulary/UUID.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

namespace quillmere {
namespace {

// Every id of every row read goes through here: one table look-up per digit.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}();

int hexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

std::string format(const UUID::Bytes& b, const char* digits) {
  // Each digit written in its place, the dashes laid first: a window's rows and cards name their
  // identities by these texts as they are made, a few hundred at an opening.
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    text[at++] = digits[b[i] >> 4];
    text[at++] = digits[b[i] & 0x0F];
  }
  return text;
}

}  // namespace

// OpenSSL's generator costs a lock, a fork check and parameter look-ups per call, and a fresh id is
// made for every record default (a slot read from the database included): draw random bytes for many
// ids at once, per thread. A forked child must never hand out its parent's remaining bytes: a fork
// moves the generation on, and a pool filled in an older generation is refilled before use.
namespace {

std::atomic<std::uint64_t> forkGeneration{0};

std::uint64_t currentForkGeneration() {
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)registered;
  return forkGeneration.load(std::memory_order_relaxed);
}

struct RandomPool {
  std::array<std::uint8_t, 16 * 64> bytes{};
  std::size_t next = bytes.size();
  std::uint64_t generation = 0;

  void take(UUID::Bytes& out) {
    const std::uint64_t now = currentForkGeneration();
    if (next + out.size() > bytes.size() || generation != now) refill(now);
    std::memcpy(out.data(), bytes.data() + next, out.size());
    // Handed-out bytes do not stay behind in memory.
    std::memset(bytes.data() + next, 0, out.size());
    next += out.size();
  }

 private:
  void refill(std::uint64_t now) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
      // OpenSSL's generator failed to seed (practically never): fall back to the kernel's source.
      std::random_device device;
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    next = 0;
    generation = now;
  }
};

}  // namespace

UUID UUID::random() {
  thread_local RandomPool pool;
  Bytes b{};
  pool.take(b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return UUID(b);
}

UUID UUID::nameBased(const UUID& nameSpace, std::string_view name) {
  // Fetched once: a digest named at each init is looked up in the provider tables every time, and an
  // import derives an id for every row it writes.
  static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr), &EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!sha1 || !context || EVP_DigestInit_ex(context.get(), sha1.get(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), nameSpace.bytes().data(), nameSpace.bytes().size()) != 1 ||
      EVP_DigestUpdate(context.get(), name.data(), name.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length < 16) {
    // SHA-1 of a few bytes cannot fail short of a broken crypto library; the ids must never be wrong.
    std::fprintf(stderr, "UUID::nameBased: SHA-1 is unavailable\n");
    std::abort();
  }
  Bytes b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = digest[i];
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x50);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return UUID(b);
}

std::optional<UUID> UUID::parse(std::string_view text) {
  // Where each byte's two digits start in "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
  static constexpr std::array<std::uint8_t, 16> kDigitPairs{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  Bytes b{};
  int invalid = 0;  // any digit that is not one leaves it negative
  for (std::size_t i = 0; i < b.size(); ++i) {
    const int high = hexValue(text[kDigitPairs[i]]);
    const int low = hexValue(text[kDigitPairs[i] + 1u]);
    invalid |= high | low;
    b[i] = static_cast<std::uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low));
  }
  if (invalid < 0) return std::nullopt;
  return UUID(b);
}

UUID UUID::fromLiteral(std::string_view text) {
  auto id = parse(text);
  if (!id) {
    std::fprintf(stderr, "UUID::fromLiteral: not a UUID: %.*s\n", static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return *id;
}

std::string UUID::lowercaseText() const { return format(bytes_, "0123456789abcdef"); }
std::string UUID::uppercaseText() const { return format(bytes_, "0123456789ABCDEF"); }

bool UUID::isNil() const {
  for (auto b : bytes_)
    if (b != 0) return false;
  return true;
}

}  // namespace quillmere

// Password hashing for configuration that must not hold a secret in the clear:
// SHA-256 (FIPS 180-4), HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018), with
// hex texts for configuration and a comparison whose time does not depend on where two
// digests differ.
//
// Written here because none of the libraries the game builds with, natively and for the
// web, offers SHA-256. Pure functions of their inputs: no state, no logging, no
// allocation beyond their results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KORVEN {

using Bytes = std::vector<std::uint8_t>;
using Sha256Digest = std::array<std::uint8_t, 32>;

/// Incremental SHA-256: Update any number of times, then Finish once.
class Sha256 {
public:
    static constexpr std::size_t kBlockSize = 64;

    Sha256();
    void Update(const std::uint8_t* data, std::size_t length);
    void Update(std::string_view data) {
        Update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    [[nodiscard]] Sha256Digest Finish();

    [[nodiscard]] static Sha256Digest Of(std::string_view data);

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> _state;
    std::array<std::uint8_t, kBlockSize> _buffer{};
    std::size_t _buffered = 0;
    std::uint64_t _totalBytes = 0;
};

[[nodiscard]] Sha256Digest HmacSha256(std::string_view key, std::string_view message);

/// PBKDF2 with HMAC-SHA256; `iterations` and `length` below 1 give an empty result.
[[nodiscard]] Bytes Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                                     std::size_t length);

/// Lower-case hex of the bytes.
[[nodiscard]] std::string ToHex(const std::uint8_t* data, std::size_t length);
[[nodiscard]] inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }
[[nodiscard]] inline std::string ToHex(const Sha256Digest& d) { return ToHex(d.data(), d.size()); }
/// The bytes of a hex text (either case); nothing for an odd length or a non-hex digit.
[[nodiscard]] std::optional<Bytes> FromHex(std::string_view hex);

/// True when both hold the same bytes. For equal lengths the time taken does not depend
/// on the contents; a length difference (never secret here) answers false.
[[nodiscard]] bool ConstantTimeEquals(const Bytes& a, const Bytes& b);

}  // namespace KORVEN

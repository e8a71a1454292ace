/*
 * Derives and compares password hashes with three layers built on one another. Pbkdf2HmacSha256
 * makes one Hmac from the password and calls it for every round; Hmac copies two prepared Sha256
 * states for each message; Sha256 gathers bytes into 64-byte blocks and compresses them into eight
 * state words. Finish pads through Update, so the last bytes take the same path as the data. The
 * hex functions and the comparison use none of this and work on finished bytes.
 */
#include "utilities/password_hash.h"

#include <algorithm>
#include <cstring>

namespace KORVEN {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint8_t kInnerPad = 0x36;
constexpr std::uint8_t kOuterPad = 0x5c;

// Valid for n from 1 to 31, as a shift by 32 would be undefined; the calls here use 2 to 25.
inline std::uint32_t RotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// HMAC with the key's pad blocks absorbed once, so PBKDF2's many rounds each cost two
// compressions of the message instead of four.
class Hmac {
public:
    // The key is brought to exactly one block: above 64 bytes its 32-byte digest stands in for it,
    // otherwise its own bytes are used, and zeros fill the rest.
    explicit Hmac(std::string_view key) {
        std::array<std::uint8_t, Sha256::kBlockSize> block{};
        if (key.size() > Sha256::kBlockSize) {
            Sha256Digest hashed = Sha256::Of(key);
            std::copy(hashed.begin(), hashed.end(), block.begin());
        } else {
            std::memcpy(block.data(), key.data(), key.size());
        }
        std::array<std::uint8_t, Sha256::kBlockSize> pad;
        for (std::size_t i = 0; i < block.size(); ++i) pad[i] = block[i] ^ kInnerPad;
        // A pad is one full block, so it is compressed at once and the buffer stays empty. Its 64
        // bytes remain in the byte count, which the final padding needs.
        _inner.Update(pad.data(), pad.size());
        for (std::size_t i = 0; i < block.size(); ++i) pad[i] = block[i] ^ kOuterPad;
        _outer.Update(pad.data(), pad.size());
    }

    [[nodiscard]] Sha256Digest Of(const std::uint8_t* data, std::size_t length) const {
        // Finish alters the state it works on, so copies are used and the prepared pair serves any
        // number of messages.
        Sha256 inner = _inner;
        inner.Update(data, length);
        Sha256Digest innerDigest = inner.Finish();
        Sha256 outer = _outer;
        outer.Update(innerDigest.data(), innerDigest.size());
        return outer.Finish();
    }

private:
    Sha256 _inner;
    Sha256 _outer;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Sha256::Sha256() : _state(kInitial) {}

// Reads exactly 64 bytes and folds them into _state; Update calls it with full blocks only.
void Sha256::Compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i) {
        // Words are put together byte by byte, highest first, so the result does not depend on the
        // machine's byte order: 61 62 63 80 gives 0x61626380.
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    std::uint32_t e = _state[4], f = _state[5], g = _state[6], h = _state[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        std::uint32_t choice = (e & f) ^ (~e & g);
        std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
        std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        std::uint32_t t2 = s0 + majority;
        // The order matters: each variable takes its neighbour's value before that neighbour is
        // overwritten, and e must read d before d takes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state, modulo 2^32, chains this block to all earlier ones.
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
    _state[4] += e;
    _state[5] += f;
    _state[6] += g;
    _state[7] += h;
}

// On return fewer than 64 bytes are waiting in _buffer. With 10 waiting and 130 given, 54 complete
// the first block, 64 are compressed straight from the input and 12 are kept.
void Sha256::Update(const std::uint8_t* data, std::size_t length) {
    _totalBytes += length;
    if (_buffered > 0) {
        std::size_t take = std::min(length, kBlockSize - _buffered);
        std::memcpy(_buffer.data() + _buffered, data, take);
        _buffered += take;
        data += take;
        length -= take;
        if (_buffered < kBlockSize) return;
        Compress(_buffer.data());
        _buffered = 0;
    }
    while (length >= kBlockSize) {
        Compress(data);
        data += kBlockSize;
        length -= kBlockSize;
    }
    if (length > 0) {
        std::memcpy(_buffer.data(), data, length);
        _buffered = length;
    }
}

Sha256Digest Sha256::Finish() {
    // Taken before the padding goes through Update, which would add its own bytes to _totalBytes.
    const std::uint64_t bits = _totalBytes * 8;
    // Padding: one 1 bit, zeros up to 56 bytes into a block, then the length in bits.
    std::array<std::uint8_t, kBlockSize + 8> tail{};
    tail[0] = 0x80;
    // The end of the padding and length must meet a block boundary. With 3 bytes waiting padLength
    // is 53, and 3 + 53 + 8 = 64; with 60 waiting there is no room left for the length, so it is
    // 60 and a second block is filled. The largest case, 56 waiting, gives 64 and uses all 72
    // bytes of tail.
    std::size_t padLength = (_buffered < 56 ? 56 : 56 + kBlockSize) - _buffered;
    for (int i = 0; i < 8; ++i) tail[padLength + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Update(tail.data(), padLength + 8);
    Sha256Digest out;
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(_state[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(_state[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(_state[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(_state[i]);
    }
    return out;
}

Sha256Digest Sha256::Of(std::string_view data) {
    Sha256 hash;
    hash.Update(data);
    return hash.Finish();
}

Sha256Digest HmacSha256(std::string_view key, std::string_view message) {
    return Hmac(key).Of(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
}

// Output is made in 32-byte blocks, each costing `iterations` HMAC calls. A length of 40 takes two
// blocks and keeps 8 bytes of the second.
Bytes Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations, std::size_t length) {
    if (iterations < 1 || length < 1) return {};
    const Hmac prf(password);
    Bytes out;
    out.reserve(length);
    Bytes first(salt.begin(), salt.end());
    // Four bytes after the salt hold the block number, highest byte first and counted from 1; the
    // salt in front is written once and reused.
    first.resize(salt.size() + 4);
    for (std::uint32_t blockIndex = 1; out.size() < length; ++blockIndex) {
        // U1 = PRF(P, S || INT(i)); T = U1 ^ U2 ^ ... ^ Uc.
        for (int i = 0; i < 4; ++i)
            first[salt.size() + i] = static_cast<std::uint8_t>(blockIndex >> (24 - 8 * i));
        Sha256Digest u = prf.Of(first.data(), first.size());
        Sha256Digest t = u;
        // Starts at 1 because u already holds the first round; with one iteration the loop is
        // skipped.
        for (int round = 1; round < iterations; ++round) {
            u = prf.Of(u.data(), u.size());
            for (std::size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
        }
        std::size_t take = std::min(t.size(), length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0f]);
    }
    return out;
}

// An empty text is valid and gives an empty list, which callers can tell from nullopt. One bad
// digit discards the bytes read so far.
std::optional<Bytes> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]);
        int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

bool ConstantTimeEquals(const Bytes& a, const Bytes& b) {
    // Every byte of the longer input is visited, so no early exit reveals a position.
    const std::size_t n = std::max(a.size(), b.size());
    // Bits are only ever added to this value, so a length mismatch stays recorded. It is needed
    // because missing bytes read as 0: {1, 0} and {1} would otherwise compare equal.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t x = i < a.size() ? a[i] : 0;
        std::uint8_t y = i < b.size() ? b[i] : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

}  // namespace KORVEN

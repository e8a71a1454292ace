// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 against the published vectors (FIPS 180-2
// examples, RFC 4231, RFC 7914 section 11), hex round trips and digest comparison.
#include "utilities/password_hash.h"

#include <string>

#include <gtest/gtest.h>

using namespace KORVEN;

namespace {

TEST(PasswordHash, Sha256MatchesThePublishedVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // 56 bytes: the length no longer fits the first block, padding takes a second.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The size labels a failure because printing the message itself would dump a million
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(Sha256::Of(c.message)), c.digest) << c.message.size() << " bytes";
}

TEST(PasswordHash, Sha256GivesTheSameDigestWhateverTheChunks) {
    const std::string message(1000000, 'a');
    // The sizes sit below, at and above the 64-byte block, so input is carried over between
    // updates in different ways. A chunk of 65 leaves one byte over after the first update, while
    // 64 leaves none.
    for (std::size_t chunk : {1u, 7u, 63u, 64u, 65u, 1000u}) {
        Sha256 hash;
        // substr clamps the last piece: with chunks of 7, the final update gets the single byte at
        // 999999.
        for (std::size_t at = 0; at < message.size(); at += chunk)
            hash.Update(std::string_view(message).substr(at, chunk));
        EXPECT_EQ(ToHex(hash.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
            << chunk;
    }
}

TEST(PasswordHash, HmacSha256MatchesRfc4231) {
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    };
    // Keys of 20 and 4 bytes are shorter than the 64-byte block and get padded with zeros; the
    // 131-byte key takes the other path.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than a block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHex(HmacSha256(c.key, c.data)), c.mac) << c.data;
}

TEST(PasswordHash, Pbkdf2HmacSha256MatchesThePublishedVectors) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        std::size_t length;
        const char* key;
    };
    // One iteration is a single HMAC per block, and the second is the first to XOR another round
    // in, so the two cases separate a wrong start from a wrong loop. The 40-byte key is one full
    // 32-byte block plus 8 bytes of the next.
    const Case cases[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        // 40 bytes: a second block, cut short.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.length)), c.key)
            << c.password << " x" << c.iterations;
    // Zero iterations or a zero length yields an empty key, not an exception or a partly filled
    // one.
    EXPECT_TRUE(Pbkdf2HmacSha256("password", "salt", 0, 32).empty());
    EXPECT_TRUE(Pbkdf2HmacSha256("password", "salt", 1, 0).empty());
}

TEST(PasswordHash, HexRoundTripsAndRejectsWhatIsNotHex) {
    // Digits of both cases are read, but ToHex writes lower case, so 7F comes back as 7f.
    std::optional<Bytes> bytes = FromHex("00ff7Fa0");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes{0x00, 0xff, 0x7f, 0xa0}));
    EXPECT_EQ(ToHex(*bytes), "00ff7fa0");
    // An empty string is valid hex for zero bytes: the optional holds an empty value, which
    // differs from the empty optional returned for bad input.
    ASSERT_TRUE(FromHex(""));
    EXPECT_TRUE(FromHex("")->empty());
    // Only "abc" fails for its odd length. The others have an even length and fail on a character:
    // a letter past f, a leading space, or the x of a 0x prefix.
    for (const char* bad : {"abc", "0g", "zz", " 0", "0x12"}) EXPECT_FALSE(FromHex(bad)) << bad;
}

TEST(PasswordHash, ConstantTimeEqualsAnswersByContentAndLength) {
    struct Case {
        Bytes a;
        Bytes b;
        bool equal;
    };
    // The differing byte is the last in one case and the first in another, so a comparison that
    // kept only the result of one position would be caught.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{}, {}, true},
        {{1, 2, 3}, {1, 2, 4}, false},
        {{9, 2, 3}, {1, 2, 3}, false},
        {{1, 2, 3}, {1, 2}, false},
        {{1, 2}, {1, 2, 3}, false},
        {{}, {0}, false},
        // Zero padding of the shorter input must not pass for equality.
        {{1, 2, 0}, {1, 2}, false},
    };
    // Both argument orders are checked, since a loop bounded by one side's length could answer
    // differently when the shorter input comes first. Only the answer is tested here, not the time
    // taken.
    for (const Case& c : cases) {
        EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal) << ToHex(c.a) << " vs " << ToHex(c.b);
        EXPECT_EQ(ConstantTimeEquals(c.b, c.a), c.equal) << ToHex(c.b) << " vs " << ToHex(c.a);
    }
}

}  // namespace

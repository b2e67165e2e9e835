/*
 * Tests the Twofish wrapper CTwofishEncryption in four ways: single blocks against the cipher's
 * published known answers, the key lengths SetKey accepts, zero padding of keys that fall between
 * the cipher's three sizes, and chained multi-block encryption compared with nettle's CBC mode.
 * SetKey takes a pointer and a length and reports a bad length by throwing a Result.
 */
#include "core/encryption.h"

#include <gtest/gtest.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/result.h"
#include "support/random_bytes.h"

using namespace HalvorineCore;
using HalvorineTest::RandomBytes;

namespace {

// Parses pairs of hex digits into bytes; an odd trailing digit is dropped, so "ABC" gives one
// byte.
std::vector<uint8_t> Hex(const char* text)
    {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return bytes;
    }

// Returns the code SetKey throws for a key of the given length, or 0 when the key is accepted, and
// checks that KeySet agrees. The buffer has one spare byte so data() points at storage even for
// length 0.
uint32_t SetKeyResult(unsigned length)
    {
    std::vector<uint8_t> key(length + 1, 0x5A);
    CTwofishEncryption cipher;
    try
        {
        cipher.SetKey(key.data(), length);
        }
    catch (const Result& result)
        {
        EXPECT_FALSE(cipher.KeySet());
        return result;
        }
    EXPECT_TRUE(cipher.KeySet());
    return 0;
    }

// Adapter with the signature nettle's cbc_encrypt expects for its cipher function; it passes the
// context through as a twofish_ctx.
void NettleTwofishEncrypt(const void* context, size_t length, uint8_t* out, const uint8_t* in)
    {
    twofish_encrypt(static_cast<const twofish_ctx*>(context), length, out, in);
    }

} // namespace

// Known answers published with the cipher (plain text of zero bytes).
TEST(CTwofishEncryption, PublishedTestVectors)
    {
    struct Case { const char* key; const char* cipher; };
    const Case cases[] =
        {
        { "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A" },
        { "0123456789ABCDEFFEDCBA98765432100011223344556677", "CFD1D2E5A9BE9CDF501F13B892BD2248" },
        { "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF", "37527BE0052334B89F0CFCCAE87CFA20" },
        };
    for (const auto& c : cases)
        {
        const std::vector<uint8_t> key = Hex(c.key);
        CTwofishEncryption cipher;
        cipher.SetKey(key.data(), unsigned(key.size()));
        const uint8_t zero[16] = { };
        uint8_t out[16], back[16];
        // Zero plain text must give the listed cipher text, and deciphering that must restore the
        // zero block.
        cipher.EncryptBlock(zero, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher)) << c.key;
        cipher.DecryptBlock(out, back);
        EXPECT_EQ(std::memcmp(back, zero, 16), 0);
        }
    }

TEST(CTwofishEncryption, KeyLengths)
    {
    struct Case { unsigned length; uint32_t result; };
    // Lengths below 8 are too short, 8 to 32 are accepted, and anything longer is an invalid
    // parameter.
    const Case cases[] =
        {
        { 0, KErrorEncryptionKeyTooShort }, { 7, KErrorEncryptionKeyTooShort },
        { 8, KErrorNone }, { 10, KErrorNone }, { 16, KErrorNone }, { 20, KErrorNone }, { 24, KErrorNone }, { 32, KErrorNone },
        { 33, KErrorInvalidParameter }, { 1000, KErrorInvalidParameter },
        };
    for (const auto& c : cases)
        EXPECT_EQ(SetKeyResult(c.length), c.result) << c.length;
    }

// A key between the cipher's sizes is the same key padded with zero bytes to the next size.
TEST(CTwofishEncryption, ShortKeysArePaddedWithZeros)
    {
    const std::vector<uint8_t> block = RandomBytes(16, 1);
    for (unsigned length : { 8u, 10u, 15u, 17u, 20u, 23u, 25u, 31u })
        {
        std::vector<uint8_t> key = RandomBytes(length, length);
        std::vector<uint8_t> padded = key;
        // Pads to the next cipher size up: 10 bytes become 16, 17 become 24, 25 become 32.
        padded.resize(length <= 16 ? 16 : length <= 24 ? 24 : 32, 0);
        CTwofishEncryption shortKey, fullKey;
        shortKey.SetKey(key.data(), length);
        fullKey.SetKey(padded.data(), unsigned(padded.size()));
        uint8_t a[16], b[16];
        shortKey.EncryptBlock(block.data(), a);
        fullKey.EncryptBlock(block.data(), b);
        EXPECT_EQ(std::memcmp(a, b, 16), 0) << length;
        }
    }

TEST(Encryption, ChainedBlocksMatchNettleAndDecipherInPlace)
    {
    const std::vector<uint8_t> key = RandomBytes(32, 7);
    const std::vector<uint8_t> chain = RandomBytes(16, 8);
    const std::vector<uint8_t> plain = RandomBytes(16 * 37, 9);
    CTwofishEncryption cipher;
    cipher.SetKey(key.data(), 32);
    EXPECT_EQ(cipher.BlockLength(), 16u);

    std::vector<uint8_t> ours(plain.size());
    // Enciphers 37 blocks (592 bytes) with chain as the initial chaining block.
    cipher.EncryptBlocks(plain.data(), ours.data(), chain.data(), 37);

    twofish_ctx context;
    twofish_set_key(&context, key.size(), key.data());
    // cbc_encrypt overwrites its IV with the last cipher block, so it gets a copy and chain stays
    // intact for the decryptions below.
    std::vector<uint8_t> iv = chain;
    std::vector<uint8_t> theirs(plain.size());
    cbc_encrypt(&context, NettleTwofishEncrypt, 16, iv.data(), plain.size(), theirs.data(), plain.data());
    EXPECT_EQ(ours, theirs);

    std::vector<uint8_t> separate(plain.size());
    cipher.DecryptBlocks(ours.data(), separate.data(), chain.data(), 37);
    EXPECT_EQ(separate, plain);
    std::vector<uint8_t> inPlace = ours;
    // Input and output share one buffer here. The result can only equal the plain text if each
    // cipher block serves as the next chaining value before its place is overwritten.
    cipher.DecryptBlocks(inPlace.data(), inPlace.data(), chain.data(), 37);
    EXPECT_EQ(inPlace, plain);
    // Enciphering in place gives the same chain.
    std::vector<uint8_t> again = plain;
    cipher.EncryptBlocks(again.data(), again.data(), chain.data(), 37);
    EXPECT_EQ(again, ours);

    // Any block deciphers on its own given the cipher block before it.
    std::vector<uint8_t> tail(16 * 5);
    // In chained mode, a block depends only on its own cipher text and the cipher block before it.
    // So blocks 20 to 24 decipher with cipher block 19 as the chain.
    cipher.DecryptBlocks(ours.data() + 16 * 20, tail.data(), ours.data() + 16 * 19, 5);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), plain.begin() + 16 * 20));
    }

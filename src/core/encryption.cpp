/*
 * Implements cipher-block chaining over any Encryption, and Twofish through the nettle library.
 * EncryptBlocks combines each plain block with the previous cipher block (the chaining value for
 * the first one) and then enciphers it. DecryptBlocks deciphers each block and combines it with
 * the previous cipher block. It copies each input block aside first, so the same buffer can serve
 * as both in and out. CTwofishEncryption starts with a zeroed context, and SetKey checks the key
 * length before nettle sees the key.
 */
#include "core/encryption.h"

#include <cstring>

#include "core/result.h"

namespace HalvorineCore {

namespace {

constexpr unsigned KTwofishBlockLength = TWOFISH_BLOCK_SIZE;
constexpr unsigned KMinKeyLength = 8;
constexpr unsigned KMaxTwofishKeyLength = TWOFISH_MAX_KEY_SIZE;

} // namespace

void Encryption::EncryptBlocks(const uint8_t* in, uint8_t* out, const uint8_t* chainingValue, unsigned blockCount) const
    {
    const unsigned n = m_blockLength;
    // The buffer is sized by the upper bound, which m_blockLength never exceeds.
    uint8_t mixed[KMaxEncryptionBlockLength];
    const uint8_t* chain = chainingValue;
    for (unsigned i = 0; i < blockCount; i++, in += n, out += n)
        {
        for (unsigned j = 0; j < n; j++)
            mixed[j] = in[j] ^ chain[j];
        EncryptBlock(mixed, out);
        // chain points at the cipher block just written; the next input block lies past it, so
        // this holds even when in and out are the same buffer. Example: with three blocks, block 2
        // is combined with cipher block 1.
        chain = out;
        }
    }

void Encryption::DecryptBlocks(const uint8_t* in, uint8_t* out, const uint8_t* chainingValue, unsigned blockCount) const
    {
    const unsigned n = m_blockLength;
    uint8_t chain[KMaxEncryptionBlockLength];
    uint8_t saved[KMaxEncryptionBlockLength];
    uint8_t plain[KMaxEncryptionBlockLength];
    // This copy keeps the chaining value intact even if out overwrites the memory it came from.
    std::memcpy(chain, chainingValue, n);
    for (unsigned i = 0; i < blockCount; i++, in += n, out += n)
        {
        // The cipher block chains to the next one, and out may overwrite it.
        std::memcpy(saved, in, n);
        DecryptBlock(saved, plain);
        for (unsigned j = 0; j < n; j++)
            out[j] = plain[j] ^ chain[j];
        // The saved copy is used because out may already have overwritten this cipher block.
        std::memcpy(chain, saved, n);
        }
    }

// After construction no key is set, and KeySet reports false.
CTwofishEncryption::CTwofishEncryption():
    Encryption(KTwofishBlockLength)
    {
    std::memset(&m_context, 0, sizeof m_context);
    }

void CTwofishEncryption::SetKey(const uint8_t* key, unsigned length)
    {
    // Example: a 5-byte key throws before nettle sees it.
    if (length < KMinKeyLength)
        throw Result(KErrorEncryptionKeyTooShort);
    // The cipher library aborts the process on a longer key.
    if (length > KMaxTwofishKeyLength)
        throw Result(KErrorInvalidParameter);
    // The library pads keys of other lengths with zero bytes to 16, 24 or 32 bytes.
    twofish_set_key(&m_context, length, key);
    // The flag is set only once both length checks pass, so a rejected key leaves it unchanged.
    m_keySet = true;
    }

void CTwofishEncryption::EncryptBlock(const uint8_t* in, uint8_t* out) const
    {
    // nettle takes the context, the byte count, the output and then the input; each call enciphers
    // exactly one block.
    twofish_encrypt(&m_context, KTwofishBlockLength, out, in);
    }

void CTwofishEncryption::DecryptBlock(const uint8_t* in, uint8_t* out) const
    {
    twofish_decrypt(&m_context, KTwofishBlockLength, out, in);
    }

} // namespace HalvorineCore

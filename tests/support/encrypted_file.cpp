/*
 * Writes the container by hand with nettle: an 8-byte magic chosen by form, then the declared
 * length in 8 bytes, or in 4 bytes followed by the value 16. Next come a 16-byte chaining value
 * seeded by the plain length, and the plain bytes padded with filler from a fixed seed, enciphered
 * as one Twofish CBC chain. The shorter overload declares the true length.
 */
#include "support/encrypted_file.h"

#include <nettle/cbc.h>
#include <nettle/twofish.h>

#include "support/random_bytes.h"

namespace HalvorineTest {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low `bytes` bytes, most significant first, so a length over 32 bits loses its high
// bytes in the short form. For example, 16 in 4 bytes gives 00 00 00 10.
void PutBigEndian(Bytes& out, uint64_t value, int bytes)
    {
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(uint8_t(value >> (8 * i)));
    }

// Adapts twofish_encrypt to the cipher-function signature that cbc_encrypt takes.
void NettleTwofishEncrypt(const void* context, size_t length, uint8_t* out, const uint8_t* in)
    {
    twofish_encrypt(static_cast<const twofish_ctx*>(context), length, out, in);
    }

} // namespace

std::vector<uint8_t> EncryptFile(const std::vector<uint8_t>& plain, const std::string& key, EncryptedHeader form,
                                 uint64_t declaredLength)
    {
    Bytes file;
    const char* magic = form == EncryptedHeader::KLong ? "HVCITwof" : "HvCiTwof";
    file.insert(file.end(), magic, magic + 8);
    if (form == EncryptedHeader::KLong)
        PutBigEndian(file, declaredLength, 8);
    else
        {
        PutBigEndian(file, declaredLength, 4);
        PutBigEndian(file, 16, 4);
        }
    Bytes iv = RandomBytes(16, unsigned(plain.size()));
    // The chaining value must be copied into the file before cbc_encrypt, because that call
    // overwrites iv with the last cipher block.
    file.insert(file.end(), iv.begin(), iv.end());

    Bytes padded = plain;
    const Bytes filler = RandomBytes(16, 99);
    // Pads to the next multiple of 16: 20 plain bytes take 12 filler bytes and 32 take none, so at
    // most 15 of the 16 filler bytes are used.
    padded.insert(padded.end(), filler.begin(), filler.begin() + (16 - plain.size() % 16) % 16);
    twofish_ctx context;
    twofish_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    Bytes cipher(padded.size());
    cbc_encrypt(&context, NettleTwofishEncrypt, 16, iv.data(), padded.size(), cipher.data(), padded.data());
    file.insert(file.end(), cipher.begin(), cipher.end());
    return file;
    }

std::vector<uint8_t> EncryptFile(const std::vector<uint8_t>& plain, const std::string& key, EncryptedHeader form)
    {
    return EncryptFile(plain, key, form, plain.size());
    }

} // namespace HalvorineTest

// Test support: an encrypted container made with the cipher library directly, so that the
// engine's decryption is checked against an encryptor it shares no code with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HalvorineTest {

/** The two container headers: "HVCI" with a 64-bit length, or "HvCi" with a 32-bit length and 16. */
enum class EncryptedHeader { KLong, KShort };

/**
The plain bytes in the encrypted container:
  0   4   "HVCI" or "HvCi"
  4   4   "Twof"
  8   8   HVCI: the declared plain length, big-endian 64 bits
  8   4   HvCi: the declared plain length, big-endian 32 bits
  12  4   HvCi: the big-endian value 16
  16  16  the first chaining value
  32      the plain bytes padded with filler to whole 16-byte blocks, enciphered with Twofish in
          one CBC chain
The key is used as given (8 to 32 bytes); the chaining value and the filler are pseudo-random
but fixed for a given plain length, so a test sees the same bytes on every run.
*/
std::vector<uint8_t> EncryptFile(const std::vector<uint8_t>& plain, const std::string& key, EncryptedHeader form,
                                 uint64_t declaredLength);
/** As above, declaring the true plain length. */
std::vector<uint8_t> EncryptFile(const std::vector<uint8_t>& plain, const std::string& key, EncryptedHeader form);

} // namespace HalvorineTest

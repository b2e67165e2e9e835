// Block ciphers for encrypted map files: the cipher interface, cipher-block chaining and Twofish.
#pragma once

#include <cstdint>

#include <nettle/twofish.h>

namespace HalvorineCore {

/** The longest cipher block the chaining code handles, in bytes. */
constexpr unsigned KMaxEncryptionBlockLength = 64;

/**
A block cipher. Cipher objects own nothing beyond their storage, so there is no virtual
destructor; it is protected so that no one deletes a cipher through this interface.
*/
class Encryption
    {
    public:
    virtual void SetKey(const uint8_t* key, unsigned length) = 0;
    virtual void EncryptBlock(const uint8_t* in, uint8_t* out) const = 0;
    virtual void DecryptBlock(const uint8_t* in, uint8_t* out) const = 0;

    /**
    Cipher-block chaining over blockCount consecutive blocks, starting from chainingValue: each
    plain block is combined with the previous cipher block (or the chaining value) before it is
    enciphered. in and out may be the same buffer.
    */
    void EncryptBlocks(const uint8_t* in, uint8_t* out, const uint8_t* chainingValue, unsigned blockCount) const;
    /** Undoes EncryptBlocks; in and out may be the same buffer. */
    void DecryptBlocks(const uint8_t* in, uint8_t* out, const uint8_t* chainingValue, unsigned blockCount) const;

    unsigned BlockLength() const { return m_blockLength; }

    protected:
    explicit Encryption(unsigned blockLength): m_blockLength(blockLength) { }
    ~Encryption() = default;

    unsigned m_blockLength;     // at most KMaxEncryptionBlockLength
    };

/** Twofish with 16-byte blocks. */
class CTwofishEncryption final: public Encryption
    {
    public:
    CTwofishEncryption();

    /**
    Keys of 8 to 32 bytes; a shorter one fails with KErrorEncryptionKeyTooShort and a longer one, which Twofish cannot take,
    with 15. A key that is not 16, 24 or 32 bytes long is padded with zero bytes to the next of
    those sizes, as the cipher's definition prescribes.
    */
    void SetKey(const uint8_t* key, unsigned length) override;
    void EncryptBlock(const uint8_t* in, uint8_t* out) const override;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const override;

    bool KeySet() const { return m_keySet; }

    private:
    twofish_ctx m_context;
    bool m_keySet = false;
    };

} // namespace HalvorineCore

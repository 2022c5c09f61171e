/*
 * Verifies a detached Ed25519 signature with libsodium. The signature and public key arrive as
 * base64 text. Each is trimmed and decoded, and each must decode to exactly the size libsodium
 * expects before the data is checked against it.
 */
#include "updates/ArchiveSignature.h"

#include <sodium.h>

namespace
{
// Decodes base64 text that must come out at exactly the given size.
bool decodeExactly (const juce::String& base64, size_t size, juce::MemoryBlock& out)
{
    juce::MemoryOutputStream decoded;

    if (base64.isEmpty() || ! juce::Base64::convertFromBase64 (decoded, base64))
        return false;

    out = decoded.getMemoryBlock();
    // A decoded length other than size, even a valid decoding, fails here, so libsodium never
    // reads a short buffer.
    return out.getSize() == size;
}
}

namespace ArchiveSignature
{
bool isValid (const juce::MemoryBlock& data, const juce::String& signatureBase64, const juce::String& publicKeyBase64)
{
    // A negative result means libsodium can't be used, which counts as not valid.
    if (sodium_init() < 0)
        return false;

    juce::MemoryBlock signature, publicKey;

    if (! decodeExactly (signatureBase64.trim(), crypto_sign_BYTES, signature)
        || ! decodeExactly (publicKeyBase64.trim(), crypto_sign_PUBLICKEYBYTES, publicKey))
        return false;

    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (data.getData()),
                                        data.getSize(),
                                        static_cast<const unsigned char*> (publicKey.getData())) == 0;
}
}

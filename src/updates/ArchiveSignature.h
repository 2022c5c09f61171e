#pragma once

#include <juce_core/juce_core.h>

/** Checks detached Ed25519 signatures of downloaded archives. */
namespace ArchiveSignature
{
/** True when signatureBase64 is a valid signature of data by the key in publicKeyBase64. */
bool isValid (const juce::MemoryBlock& data, const juce::String& signatureBase64, const juce::String& publicKeyBase64);
}

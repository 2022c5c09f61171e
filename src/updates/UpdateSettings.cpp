/*
 * Decides where update traffic may go and builds the running program's update settings.
 * isAllowedUpdateAddress takes the scheme and host apart by string slicing: it allows https to any
 * host and http only to loopback hosts. fromBuildAndEnvironment lets the environment variable
 * override the build's address, and documentAddress appends the product number and "overview.xml".
 */
#include "updates/UpdateSettings.h"

#ifndef QUILLMERE_UPDATE_PUBLIC_KEY
 #define QUILLMERE_UPDATE_PUBLIC_KEY ""
#endif

namespace
{
juce::String hostOf (const juce::String& address)
{
    auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);
    // Drops user info before the last "@": the authority "u@host:8443" gives "host", and a
    // bracketed IPv6 host keeps its brackets.
    auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);

    if (hostAndPort.startsWithChar ('['))
        return hostAndPort.upToFirstOccurrenceOf ("]", true, false);

    return hostAndPort.upToFirstOccurrenceOf (":", false, false);
}

bool isLoopbackIPv4 (const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens (host, ".", {});

    if (parts.size() != 4 || parts[0] != "127")
        return false;

    for (auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}

bool isLoopbackHost (const juce::String& host)
{
    return host.equalsIgnoreCase ("localhost") || host == "[::1]" || isLoopbackIPv4 (host);
}
}

bool isAllowedUpdateAddress (const juce::String& address)
{
    auto scheme = address.upToFirstOccurrenceOf ("://", false, false);
    auto host = hostOf (address);

    // Without "://" there is no scheme to judge.
    if (! address.contains ("://") || host.isEmpty())
        return false;

    if (scheme.equalsIgnoreCase ("https"))
        return true;

    // Plain http reaches only loopback hosts.
    return scheme.equalsIgnoreCase ("http") && isLoopbackHost (host);
}

UpdateSettings UpdateSettings::fromBuildAndEnvironment()
{
    UpdateSettings settings;
    // Trimmed, so an address padded with spaces is not taken as set.
    settings.baseAddress = juce::SystemStats::getEnvironmentVariable ("QUILLMERE_UPDATE_URL",
                                                                      QUILLMERE_UPDATE_URL).trim();
    settings.publicKey = QUILLMERE_UPDATE_PUBLIC_KEY;
    return settings;
}

juce::URL UpdateSettings::documentAddress() const
{
    if (baseAddress.isEmpty())
        return {};

    // Exactly one slash joins base and number, giving ".../7/overview.xml".
    auto base = baseAddress.endsWithChar ('/') ? baseAddress : baseAddress + "/";
    return juce::URL (base + juce::String (productNumber) + "/overview.xml");
}

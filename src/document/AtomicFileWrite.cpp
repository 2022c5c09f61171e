#include "AtomicFileWrite.h"

namespace
{
bool fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;

    return false;
}

juce::String reasonOf (const juce::FileOutputStream& out, const juce::String& otherwise)
{
    return out.getStatus().failed() ? out.getStatus().getErrorMessage() : otherwise;
}
}

bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writeContent,
                            int temporaryFileOptions,
                            juce::String* error)
{
    juce::TemporaryFile temporary (target, temporaryFileOptions);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return fail (error, reasonOf (out, "the file could not be created"));

        if (! writeContent (out))
            return fail (error, reasonOf (out, "the content could not be written"));

        out.flush(); // also syncs the file to disk

        if (out.getStatus().failed())
            return fail (error, out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (error, "the file could not be replaced");

    return true;
}

bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    return replaceFileAtomically (target, [&xml] (juce::OutputStream& out)
    {
        xml.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}


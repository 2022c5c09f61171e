#include "AtomicFileWrite.h"

bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writeContent,
                            int temporaryFileOptions)
{
    juce::TemporaryFile temporary (target, temporaryFileOptions);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (! writeContent (out))
            return false;

        out.flush(); // also syncs the file to disk

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    return replaceFileAtomically (target, [&xml] (juce::OutputStream& out)
    {
        xml.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}


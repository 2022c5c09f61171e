// Starts the program again on the document a run left, and says what went wrong.
#pragma once

#include "SoakUser.h"

namespace program_driver
{
/** The sanitizer's report in the program's output, from its first line on; empty when there is none. */
inline juce::String sanitizerReport (const juce::File& log)
{
    auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains ("Sanitizer") || lines[i].contains ("runtime error:"))
        {
            lines.removeRange (0, i);
            lines.removeRange (120, lines.size());
            return lines.joinIntoString ("\n");
        }
    return {};
}

/** The document the preferences under HOME name as the last used one. */
inline juce::File lastDocument()
{
    const auto preferences = readXml (testing_support::testHome().getChildFile ("Documents/Quillmere/preferences/preferences.xml"));
    auto* entry = preferences != nullptr ? preferences->getChildByName ("lastusedfile") : nullptr;
    return juce::File (entry != nullptr ? entry->getStringAttribute ("fullpathname") : juce::String());
}

/** Each look's name and uid, then its focals' names and uids, in order. */
inline juce::StringArray looksAndFocals (const juce::XmlElement& document)
{
    juce::StringArray summary;
    if (auto* looks = document.getChildByName ("looks"))
        for (auto* look : looks->getChildIterator())
        {
            summary.add (look->getStringAttribute ("name") + " " + look->getStringAttribute ("uid"));
            if (auto* focals = look->getChildByName ("focals"))
                for (auto* focal : focals->getChildIterator())
                    summary.add ("  " + focal->getStringAttribute ("name") + " " + focal->getStringAttribute ("uid"));
        }
    return summary;
}

/** Starts the program again, with its output in the log: it must open the document it
    last used without a word (no dialog), keep it as the last used file, hold the same
    looks and focals when it has written it again, and end cleanly on SIGTERM. Returns
    what went wrong; nothing when all of that held. */
inline juce::StringArray startAgain (XDisplay& x, const juce::File& log)
{
    const auto document = lastDocument();
    const auto parsed = readXml (document);
    if (parsed == nullptr || ! parsed->hasTagName ("Quillmere"))
        return { "the document " + document.getFullPathName() + " does not parse" };
    const auto looks = looksAndFocals (*parsed);

    juce::StringArray problems;
    RunningApp app (QUILLMERE_APP_PATH, {}, log);
    SoakUser again (x, app.pid);
    if (! waitFor ([&] { return again.mainWindow() != 0 || ! app.isRunning(); }, 60000) || ! app.isRunning())
        return { "no main window when started again on the document" };

    // A load error shows at once; the autosave writes what was read within a second.
    juce::Thread::sleep (2000);
    if (! app.isRunning())
        return { "the program ended when started again on the document" };
    if (const auto title = again.dialog().second; title.isNotEmpty())
        problems.add ("a dialog when started again on the document: " + title);
    app.terminate();
    if (app.waitForExit (30000) != 0)
        problems.add ("SIGTERM did not end the started-again program cleanly");
    if (const auto report = sanitizerReport (log); report.isNotEmpty())
        problems.add ("a sanitizer report after the start again:\n" + report);

    if (lastDocument() != document)
        problems.add ("the started-again program left the document for " + lastDocument().getFullPathName());
    const auto reread = readXml (document);
    if (reread == nullptr || looksAndFocals (*reread) != looks)
        problems.add ("the started-again program holds other looks or focals");
    return problems;
}
}

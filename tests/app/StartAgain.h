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

/** Gives the output setup's first slice a name not used before: an edit that the
    running program's watcher merges and its autosave writes. Returns the name, empty
    when the setup has no slice or can't be written. */
inline juce::String renameTheFirstSlice()
{
    const auto setup = testing_support::testHome().getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
    auto xml = readXml (setup);
    juce::XmlElement* nameParam = nullptr;
    if (auto* screenSetup = xml != nullptr ? xml->getChildByName ("ScreenSetup") : nullptr)
        if (auto* screens = screenSetup->getChildByName ("screens"))
            for (auto* screen : screens->getChildWithTagNameIterator ("Screen"))
                if (auto* layers = screen->getChildByName ("layers"); layers != nullptr && nameParam == nullptr)
                    if (auto* slice = layers->getChildByName ("Slice"))
                        if (auto* common = slice->getChildByName ("Params"))
                            nameParam = common->getChildByAttribute ("name", "Name");
    if (nameParam == nullptr)
        return {};

    static int starts = 0;
    const auto name = "Started again " + juce::String (++starts);
    nameParam->setAttribute ("value", name);
    // Later than any time the watcher has seen, however coarse the file system's clock.
    return xml->writeTo (setup) && setup.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2))
               ? name : juce::String();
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

    // Once the program has written an edit made now, any load error has shown.
    const auto sliceName = renameTheFirstSlice();
    if (sliceName.isEmpty())
        return { "the output setup's first slice could not be renamed" };

    if (! waitFor ([&] { return ! app.isRunning() || lastDocument().loadFileAsString().contains (sliceName); }, 30000))
        problems.add ("the started-again program never wrote the change of the output setup");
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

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

/** The edit a start again makes: the output setup's slice of that uid renamed. */
struct SliceRename
{
    juce::String uid, from, to;
};

/** Gives the output setup's first slice a name not used before: an edit that the
    running program's watcher merges and its autosave writes. The new name is empty
    when the setup has no slice or can't be written. */
inline SliceRename renameTheFirstSlice()
{
    const auto setup = testing_support::testHome().getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
    auto xml = readXml (setup);
    juce::XmlElement *slice = nullptr, *nameParam = nullptr;
    if (auto* screenSetup = xml != nullptr ? xml->getChildByName ("ScreenSetup") : nullptr)
        if (auto* screens = screenSetup->getChildByName ("screens"))
            for (auto* screen : screens->getChildWithTagNameIterator ("Screen"))
                if (auto* layers = screen->getChildByName ("layers"); layers != nullptr && nameParam == nullptr)
                    if ((slice = layers->getChildByName ("Slice")) != nullptr)
                        if (auto* common = slice->getChildByName ("Params"))
                            nameParam = common->getChildByAttribute ("name", "Name");
    if (nameParam == nullptr)
        return {};

    static int starts = 0;
    SliceRename rename { slice->getStringAttribute ("uniqueId"), nameParam->getStringAttribute ("value"),
                         "Started again " + juce::String (++starts) };
    nameParam->setAttribute ("value", rename.to);
    // Later than any time the watcher has seen, however coarse the file system's clock.
    if (! xml->writeTo (setup) || ! setup.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)))
        rename.to = {};
    return rename;
}

/** Where two documents first differ, as the path of elements to it; empty when they
    hold the same elements, attributes and text in the same order. */
inline juce::String firstDifference (const juce::XmlElement& before, const juce::XmlElement& after, const juce::String& path)
{
    if (before.isTextElement() || after.isTextElement())
        return before.isTextElement() && after.isTextElement() && before.getText() == after.getText()
                   ? juce::String() : path + ": text " + before.getText().quoted() + " became " + after.getText().quoted();
    if (before.getTagName() != after.getTagName())
        return path + ": became " + after.getTagName();

    for (int i = 0; i < before.getNumAttributes(); ++i)
    {
        const auto name = before.getAttributeName (i);
        if (! after.hasAttribute (name))
            return path + ": " + name + " " + before.getAttributeValue (i).quoted() + " went";
        if (after.getStringAttribute (name) != before.getAttributeValue (i))
            return path + ": " + name + " " + before.getAttributeValue (i).quoted() + " became "
                   + after.getStringAttribute (name).quoted();
    }
    for (int i = 0; i < after.getNumAttributes(); ++i)
        if (! before.hasAttribute (after.getAttributeName (i)))
            return path + ": " + after.getAttributeName (i) + " " + after.getAttributeValue (i).quoted() + " came";

    for (int i = 0; i < std::max (before.getNumChildElements(), after.getNumChildElements()); ++i)
    {
        const auto* was = before.getChildElement (i);
        const auto* is = after.getChildElement (i);
        // A step names the element's uid or name where it has one, else its place.
        const auto* named = was != nullptr ? was : is;
        const auto key = named->hasAttribute ("uid") ? "uid " + named->getStringAttribute ("uid")
                         : named->hasAttribute ("name") ? named->getStringAttribute ("name").quoted()
                                                        : juce::String (i + 1);
        const auto step = path + "/" + (named->isTextElement() ? juce::String ("text") : named->getTagName()) + "[" + key + "]";
        if (was == nullptr || is == nullptr)
            return step + (was == nullptr ? ": came" : ": went");
        if (auto difference = firstDifference (*was, *is, step); difference.isNotEmpty())
            return difference;
    }
    return {};
}

/** How the document the started-again program wrote differs from the one written
    before, apart from what a start changes: the program makes the first look the
    current one and folds the others, it starts with nothing selected, and the slice
    renamed in the output setup meanwhile is renamed on the stage. Empty when nothing
    else differs. */
inline juce::String documentChange (const juce::XmlElement& before, const juce::XmlElement& after, const SliceRename& rename)
{
    juce::XmlElement expected (before);
    if (auto* screens = expected.getChildByName ("arenaScreens"))
        for (auto* screen : screens->getChildIterator())
            for (auto* slice : screen->getChildWithTagNameIterator ("slice"))
                if (slice->getStringAttribute ("uid") == rename.uid && slice->getStringAttribute ("name") == rename.from)
                    slice->setAttribute ("name", rename.to);

    if (auto* state = expected.getChildByName ("state"))
    {
        if (auto* selected = state->getChildByName ("selected"))
            selected->deleteAllChildElements();

        // The lists hold their sets last entry first.
        if (auto* folded = state->getChildByName ("folded"); folded != nullptr && expected.getChildByName ("looks") != nullptr)
        {
            juce::StringArray set;
            for (auto* item : folded->getChildIterator())
                set.insert (0, item->getStringAttribute ("id"));
            bool first = true;
            for (auto* look : expected.getChildByName ("looks")->getChildIterator())
            {
                const auto uid = look->getStringAttribute ("uid");
                if (std::exchange (first, false))
                    set.removeString (uid);
                else
                    set.addIfNotAlreadyThere (uid);
            }
            folded->deleteAllChildElements();
            for (auto& uid : set)
            {
                auto* item = new juce::XmlElement ("item");
                item->setAttribute ("id", uid);
                folded->prependChildElement (item);
            }
        }
    }
    return firstDifference (expected, after, expected.getTagName());
}

/** Starts the program again, with its output in the log: it must open the document it
    last used without a word (no dialog), keep it as the last used file, write it again
    as it was apart from an edit made meanwhile, and end cleanly on SIGTERM. Returns
    what went wrong; nothing when all of that held. */
inline juce::StringArray startAgain (XDisplay& x, const juce::File& log)
{
    const auto document = lastDocument();
    const auto parsed = readXml (document);
    if (parsed == nullptr || ! parsed->hasTagName ("Quillmere"))
        return { "the document " + document.getFullPathName() + " does not parse" };

    juce::StringArray problems;
    RunningApp app (QUILLMERE_APP_PATH, {}, log);
    SoakUser again (x, app.pid);
    if (! waitFor ([&] { return again.mainWindow() != 0 || ! app.isRunning(); }, 60000) || ! app.isRunning())
        return { "no main window when started again on the document" };

    // Once the program has written an edit made now, any load error has shown.
    const auto rename = renameTheFirstSlice();
    if (rename.to.isEmpty())
        return { "the output setup's first slice could not be renamed" };

    if (! waitFor ([&] { return ! app.isRunning() || lastDocument().loadFileAsString().contains (rename.to); }, 30000))
        problems.add ("the started-again program never wrote the change of the output setup");
    if (! app.isRunning())
        return { "the program ended when started again on the document" };
    // The program's dialogs are windows without a title.
    if (const auto [dialog, title] = again.dialog(); dialog != 0)
    {
        const auto area = x.geometry (dialog);
        problems.add ("a dialog when started again on the document: "
                      + (title.isNotEmpty() ? title.quoted()
                                            : "an untitled window of " + juce::String (area.getWidth()) + " x " + juce::String (area.getHeight())));
    }
    app.terminate();
    if (app.waitForExit (30000) != 0)
        problems.add ("SIGTERM did not end the started-again program cleanly");
    if (const auto report = sanitizerReport (log); report.isNotEmpty())
        problems.add ("a sanitizer report after the start again:\n" + report);

    if (lastDocument() != document)
        problems.add ("the started-again program left the document for " + lastDocument().getFullPathName());
    const auto reread = readXml (document);
    if (reread == nullptr)
        problems.add ("the document does not parse after the start again");
    else if (const auto change = documentChange (*parsed, *reread, rename); change.isNotEmpty())
        problems.add ("the started-again program holds another document: " + change);
    return problems;
}
}

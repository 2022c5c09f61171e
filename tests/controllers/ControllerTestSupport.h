#pragma once

#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "mapping/VertexData.h"

#include <gtest/gtest.h>

namespace controller_tests
{
inline juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

inline juce::File resolumeSetupFile()
{
    return documentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
}

/** Puts the hand-written Resolume setup where the program looks for it. */
inline juce::File installResolumeSetup()
{
    auto target = resolumeSetupFile();
    EXPECT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (testing_support::dataFile ("controllers/AdvancedOutput.xml").copyFileTo (target));
    return target;
}

/** Makes the given document text the last-used document of the next start. */
inline juce::File installLastUsedDocument (const juce::String& xml)
{
    auto appFolder = documentsFolder().getChildFile ("Quillmere");
    auto document = testing_support::writeFixture (appFolder.getChildFile ("Stored.xml"), xml);
    testing_support::writeFixture (appFolder.getChildFile ("preferences/preferences.xml"),
                                   "<preferences><lastusedfile fullpathname=\""
                                       + document.getFullPathName() + "\"/></preferences>");
    return document;
}

/** What the main component does on Command+Z and Command+Shift+Z. */
inline bool undoAndRebuild (TavrelController& controller, bool redo = false)
{
    auto& undo = *controller.undoManager;
    if (! (redo ? undo.redo() : undo.undo()))
        return false;

    controller.resetFromDocument();
    controller.listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    controller.markUnsaved();
    return true;
}

inline int undoStepCount (const TavrelController& controller)
{
    return controller.undoManager->getUndoDescriptions().size();
}

/** A plain image file for the background guide. */
inline juce::File writeGuideImage (int width = 40, int height = 20)
{
    auto file = testing_support::testHome().getChildFile ("guide.png");
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);

    juce::MemoryOutputStream png;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    EXPECT_TRUE (file.replaceWithData (png.getData(), png.getDataSize()));
    return file;
}

/** Appends a plain focal to a look, as the focal edits will. */
inline FocalSlice* addPlainFocal (Look& look, const juce::String& name)
{
    auto* focal = new FocalSlice();
    focal->name = name;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
    focal->shape = square;
    look.focals.add (focal);
    return focal;
}
}

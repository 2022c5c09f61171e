/*
 * Tests the modal dialog components through their public fields and the DialogManager singleton.
 * It covers fixed geometry at 800 by 450, which button index a press reports, how repeated or
 * empty messages are joined or refused, fonts, painted pixels, and the single progress dialog held
 * in ProgressDialogComponent::current. Each test drives dialogs by triggering button clicks and
 * pumping the message loop until a modal callback moves a result away from its -100 sentinel. It
 * then checks results and lifetimes, using SafePointer watches for deletion. The fixture's
 * TearDown cancels every modal component and clears shared manager state so nothing leaks into the
 * next test.
 */
#include "TestHelpers.h"

#include "look/DialogManager.h"
#include "look/Fonts.h"
#include "look/LookAndFeelSetup.h"
#include "look/ProgressDialogComponent.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace
{
// Records the modal result and whether it was ever deleted.
struct ResultRecorder : juce::ModalComponentManager::Callback
{
    // Keeps a reference to the caller's int, so that int must outlive the callback; deletedFlag
    // may be null when a test does not check deletion.
    ResultRecorder (int& resultToSet, bool* deletedFlag = nullptr)
        : result (resultToSet), deleted (deletedFlag) {}
    // The modal manager deletes callbacks it owns, so this flag lets a test see whether a refused
    // or joined request's callback was freed, and when.
    ~ResultRecorder() override { if (deleted != nullptr) *deleted = true; }
    void modalStateFinished (int returnValue) override { result = returnValue; }

    int& result;
    bool* deleted;
};

// Sets the dialog colour on a default look-and-feel for the test's duration.
struct DialogColourOnDefault
{
    // The colour is set on the member before it becomes the default, so every DialogComponent
    // built while this object lives finds it.
    DialogColourOnDefault()
    {
        lookAndFeel.setColour (DialogComponent::backgroundColourId, juce::Colour (0xFF280040));
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    // The destructor body runs before lookAndFeel is destroyed, so the default is reset while the
    // object is still valid and no component is left using it.
    ~DialogColourOnDefault() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::LookAndFeel_V4 lookAndFeel;
};

// Finds a button by its caption, so tests do not depend on the order of dialog.buttons. It throws
// if none matches, and gtest reports an exception escaping a test body as a failure.
juce::TextButton& buttonWithText (DialogComponent& dialog, const juce::String& text)
{
    for (auto* b : dialog.buttons)
        if (b->getButtonText() == text)
            return *b;
    throw std::runtime_error ("no such button");
}

// Presses a dialog button the way a click does and waits for the modal callbacks.
void press (juce::Button& button, const int& result)
{
    // triggerClick posts the click instead of handling it at once, so the modal result only
    // arrives once the message loop is pumped.
    button.triggerClick();
    // The wait fails after 3000 ms if result never leaves -100. ASSERT_TRUE in a helper only
    // returns from the helper, not from the calling test.
    ASSERT_TRUE (pumpUntil ([&] { return result != -100; }, 3000));
}

void dismissAll()
{
    // Cancelling exits each modal component with result 0 and runs its callbacks. The helper then
    // waits for the count to reach zero and pumps a little longer so deferred deletions finish.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    pumpFor (20);
}
}

class Dialogs : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Dismissing comes first so pending callbacks run while the manager state still exists;
        // only then are the remembered message and the progress owner reset.
        dismissAll();
        DialogManager::getInstance()->currentMessage.clear();
        ProgressDialogComponent::current.reset();
    }
};

// Expected geometry: 25-pixel margins leave a 750-wide column. The title takes rows 0 to 100, the
// message viewport 100 to 330, and the buttons 380 to 430, which leaves 20 pixels below them in
// the 450-high window.
TEST_F (Dialogs, LayoutAtFullSize)
{
    DialogComponent dialog ("Title", "Message", { "OK", "Cancel", "Skip" });

    EXPECT_EQ (dialog.getWidth(), 800);
    EXPECT_EQ (dialog.getHeight(), 450);
    EXPECT_TRUE (dialog.isOnDesktop());
    EXPECT_EQ (dialog.titleLabel.getBounds(), juce::Rectangle<int> (25, 0, 750, 100));
    EXPECT_EQ (dialog.viewport.getBounds(), juce::Rectangle<int> (25, 100, 750, 230));

    // The row is right-aligned, the first text rightmost, the buttons touching.
    auto& ok = buttonWithText (dialog, "OK");
    auto& cancel = buttonWithText (dialog, "Cancel");
    auto& skip = buttonWithText (dialog, "Skip");
    for (auto* b : dialog.buttons)
    {
        EXPECT_EQ (b->getY(), 380);
        EXPECT_EQ (b->getHeight(), 50);
    }
    EXPECT_EQ (ok.getRight(), 775);
    EXPECT_EQ (cancel.getRight(), ok.getX());
    EXPECT_EQ (skip.getRight(), cancel.getX());
    EXPECT_GT (skip.getX(), 25);

    // Only a button with a neighbour to its right reports a connected right edge; OK is rightmost
    // and has none.
    EXPECT_FALSE (ok.isConnectedOnRight());
    EXPECT_TRUE (cancel.isConnectedOnRight());
    EXPECT_TRUE (skip.isConnectedOnRight());
}

// Two buttons with the same caption get no divider between them, and pressing either reports index
// 0, so duplicates cannot be told apart by result.
TEST_F (Dialogs, RepeatedButtonTextsGetNoDividerAndReportTheFirstIndex)
{
    for (int pressed : { 0, 1 })
    {
        int result = -100;
        auto* dialog = DialogManager::getInstance()->show ("T", "Twice", { "OK", "OK" }, new ResultRecorder (result));
        ASSERT_NE (dialog, nullptr);
        EXPECT_FALSE (dialog->buttons[0]->isConnectedOnRight());
        EXPECT_FALSE (dialog->buttons[1]->isConnectedOnRight());

        press (*dialog->buttons[pressed], result);
        EXPECT_EQ (result, 0) << "pressed " << pressed;
    }
}

TEST_F (Dialogs, ReportsTheIndexOfThePressedButton)
{
    const juce::StringArray texts { "OK", "Cancel", "Skip" };

    // Each pass opens a fresh dialog and checks that pressing texts[index] reports index and that
    // the dialog is deleted once dismissed.
    for (int index = 0; index < texts.size(); ++index)
    {
        int result = -100;
        auto* dialog = DialogManager::getInstance()->show ("Title", "Pick one", texts, new ResultRecorder (result));
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isCurrentlyModal());

        juce::Component::SafePointer<DialogComponent> watch (dialog);
        press (buttonWithText (*dialog, texts[index]), result);
        EXPECT_EQ (result, index) << texts[index];
        EXPECT_TRUE (pumpUntil ([&] { return watch == nullptr; }, 2000)) << "the dismissed dialog is deleted";
    }
}

// Walks DialogManager's rule in order: empty text is refused; a request for the text already
// showing joins that dialog; other text opens a new dialog; and case matters when texts are
// compared.
TEST_F (Dialogs, RepeatedMessageRule)
{
    auto* manager = DialogManager::getInstance();

    {
        SCOPED_TRACE ("an empty message is never shown, and its callback is deleted");
        int result = -100;
        bool deleted = false;
        // A refused request still deletes its callback without calling it, so deleted becomes true
        // while result stays at -100.
        EXPECT_EQ (manager->show ("T", {}, { "OK" }, new ResultRecorder (result, &deleted)), nullptr);
        EXPECT_TRUE (deleted);
        EXPECT_EQ (result, -100);
    }

    int firstResult = -100;
    auto* first = manager->show ("T", "A", { "OK" }, new ResultRecorder (firstResult));
    ASSERT_NE (first, nullptr);

    int joinedResult = -100;
    bool joinedDeleted = false;
    {
        SCOPED_TRACE ("the same message joins the dialog that shows it: no second window, the callback kept");
        // The joining request gets the existing dialog back, not null, and its callback is kept,
        // not deleted, until the dialog answers.
        EXPECT_EQ (manager->show ("T", "A", { "OK" }, new ResultRecorder (joinedResult, &joinedDeleted)), first);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        pumpFor (20);
        EXPECT_FALSE (joinedDeleted);
        EXPECT_EQ (joinedResult, -100);
    }

    {
        SCOPED_TRACE ("an empty message is refused while another shows, too");
        EXPECT_EQ (manager->show ("T", {}, { "OK" }), nullptr);
    }

    {
        // After B's dialog is dismissed, asking for A again yields a new dialog distinct from
        // first, even though first still shows A.
        SCOPED_TRACE ("after B is dismissed, A opens again beside the first A");
        int resultB = -100;
        auto* b = manager->show ("T", "B", { "OK" }, new ResultRecorder (resultB));
        ASSERT_NE (b, nullptr);
        press (*b->buttons[0], resultB);
        auto* secondA = manager->show ("T", "A", { "OK" });
        EXPECT_NE (secondA, nullptr);
        EXPECT_NE (secondA, first);
    }

    {
        SCOPED_TRACE ("a case change is another message");
        // Lowercase a does not join the showing A, so the comparison is case-sensitive.
        EXPECT_NE (manager->show ("T", "a", { "OK" }), nullptr);
    }

    // Every remaining dialog exits with 0, so first's recorder and the joined recorder both
    // receive 0, and the joined callback is then deleted.
    dismissAll();
    EXPECT_EQ (firstResult, 0);
    EXPECT_EQ (joinedResult, 0) << "the joined request hears the answer too";
    EXPECT_TRUE (joinedDeleted);
}

// Three requests for the same text share one dialog; each joined callback is expected to hear the
// answer, in the order the requests were made.
TEST_F (Dialogs, RequestsThatJoinHearTheAnswerInTheOrderTheyCame)
{
    juce::StringArray heard;
    auto hear = [&heard] (const juce::String& who)
    {
        return juce::ModalCallbackFunction::create ([&heard, who] (int r) { heard.add (who + " " + juce::String (r)); });
    };

    auto* dialog = DialogManager::getInstance()->show ("T", "Once", { "OK", "No" }, hear ("first"));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (DialogManager::getInstance()->show ("T", "Once", { "OK", "No" }, hear ("second")), dialog);
    EXPECT_EQ (DialogManager::getInstance()->show ("T", "Once", { "OK", "No" }, hear ("third")), dialog);

    int result = -100;
    // The recorder gives press a sentinel to wait on; the lambdas report into heard instead.
    juce::ModalComponentManager::getInstance()->attachCallback (dialog, new ResultRecorder (result));
    press (buttonWithText (*dialog, "No"), result);
    // Pumps further so every callback attached to the dialog has run before heard is checked.
    pumpFor (20);
    // No is at index 1, so every entry ends in 1.
    EXPECT_EQ (heard, juce::StringArray ({ "first 1", "second 1", "third 1" }));
    // Once the dialog has answered, the manager no longer remembers its text.
    EXPECT_TRUE (DialogManager::getInstance()->currentMessage.isEmpty());
}

// Showing the same text from inside its own callback must open a new dialog rather than join the
// one being dismissed, and currentMessage then names the new one.
TEST_F (Dialogs, CallbackMayShowTheSameMessageAgain)
{
    DialogComponent* reopened = nullptr;
    int result = -100;
    auto* dialog = DialogManager::getInstance()->show ("T", "Again", { "OK" },
        juce::ModalCallbackFunction::create ([&] (int r)
        {
            result = r;
            reopened = DialogManager::getInstance()->show ("T", "Again", { "OK" });
        }));
    ASSERT_NE (dialog, nullptr);

    press (*dialog->buttons[0], result);
    EXPECT_NE (reopened, nullptr);
    EXPECT_EQ (DialogManager::getInstance()->currentMessage, "Again");
}

// Deleting a showing dialog directly still delivers 0 to its callback and frees its text, so the
// same text can be shown again.
TEST_F (Dialogs, DeletingAShowingDialogDismissesIt)
{
    int result = -100;
    auto* dialog = DialogManager::getInstance()->show ("T", "Deleted", { "OK", "No" }, new ResultRecorder (result));
    ASSERT_NE (dialog, nullptr);
    delete dialog;
    EXPECT_TRUE (pumpUntil ([&] { return result != -100; }, 2000));
    EXPECT_EQ (result, 0);
    EXPECT_NE (DialogManager::getInstance()->show ("T", "Deleted", { "OK" }), nullptr);
}

// The dialog typeface must be one of the two names and installed here. The message uses it at
// height 24; the title is 36 high, bold and italic.
TEST_F (Dialogs, DialogFontIsVerdanaOrItsStandIn)
{
    const auto name = Fonts::dialogTypefaceName();
    EXPECT_TRUE (name == "Verdana" || name == "DejaVu Sans") << name;
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (name)) << name;

    DialogComponent dialog ("T", "M", { "OK" });
    EXPECT_EQ (dialog.messageLabel.getFont().getTypefaceName(), name);
    EXPECT_FLOAT_EQ (dialog.messageLabel.getFont().getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (dialog.titleLabel.getFont().getHeight(), 36.0f);
    EXPECT_TRUE (dialog.titleLabel.getFont().isBold() && dialog.titleLabel.getFont().isItalic());
}

// Button text is 0.6 of the button height, capped at 15: 10 gives 6, 20 gives 12, 25 gives 15, and
// taller buttons stay at 15.
TEST_F (Dialogs, ButtonFontHeights)
{
    FlatButtonLookAndFeel lookAndFeel;
    juce::TextButton button ("OK");

    const struct { int buttonHeight; float fontHeight; } cases[] = {
        { 10, 6.0f }, { 20, 12.0f }, { 25, 15.0f }, { 50, 15.0f }, { 400, 15.0f }
    };
    for (auto c : cases)
    {
        auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.buttonHeight;
        EXPECT_TRUE (font.isBold());
        EXPECT_FALSE (font.isItalic());
        EXPECT_EQ (font.getTypefaceName(), Fonts::dialogTypefaceName());
    }
}

// In every state a button fills nothing. Only a button connected on the right draws a divider in
// its last pixel column, brighter than the parent and reaching neither row 5 nor row 35.
TEST_F (Dialogs, ButtonsPaintOnlyTheRightEdgeDivider)
{
    const auto parentColour = juce::Colour (0xFF102030);
    struct Parent : juce::Component
    {
        juce::Colour colour;
        // The parent's opaque fill is the reference colour every sampled pixel is compared with.
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    } parent;
    parent.colour = parentColour;
    parent.setBounds (0, 0, 100, 40);

    FlatButtonLookAndFeel lookAndFeel;
    juce::TextButton plain, connected;
    connected.setConnectedEdges (juce::Button::ConnectedOnRight);

    for (auto* button : { &plain, &connected })
    {
        button->setLookAndFeel (&lookAndFeel);
        parent.addAndMakeVisible (button);
        button->setBounds (0, 0, 100, 40);

        for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button->setState (state);
            auto image = paintToImage (parent);
            EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), parentColour.getARGB()) << "no fill, state " << state;
            EXPECT_EQ (image.getPixelAt (99, 5).getARGB(), parentColour.getARGB()) << "nothing above the divider";
            EXPECT_EQ (image.getPixelAt (99, 35).getARGB(), parentColour.getARGB()) << "nothing below the divider";

            const bool hasDivider = image.getPixelAt (99, 20) != parentColour;
            EXPECT_EQ (hasDivider, button == &connected) << "state " << state;
            if (hasDivider)
                EXPECT_GT (image.getPixelAt (99, 20).getBrightness(), parentColour.getBrightness());
        }
        // Detaches the button and its look-and-feel before the next pass, so no component still
        // refers to lookAndFeel when it is destroyed.
        parent.removeChildComponent (button);
        button->setLookAndFeel (nullptr);
    }
}

// Each message line adds 30 pixels of label height, and the label width leaves room for the
// viewport's scroll bar. Twelve lines give 360, taller than the 230-high viewport, so it scrolls;
// wrapped text also lands on a multiple of 30.
TEST_F (Dialogs, MessageLabelGrowsThirtyPerLineAndScrolls)
{
    DialogComponent oneLine ("T", "Short", { "OK" });
    EXPECT_EQ (oneLine.messageLabel.getHeight(), 30);
    EXPECT_EQ (oneLine.messageLabel.getWidth(), 750 - oneLine.viewport.getScrollBarThickness());

    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("Line " + juce::String (i));
    DialogComponent manyLines ("T", lines.joinIntoString ("\n"), { "OK" });
    EXPECT_EQ (manyLines.messageLabel.getHeight(), 30 * 12);
    EXPECT_GT (manyLines.messageLabel.getHeight(), manyLines.viewport.getHeight());
    EXPECT_TRUE (manyLines.viewport.canScrollVertically());

    DialogComponent wrapped ("T", juce::String::repeatedString ("word ", 200), { "OK" });
    EXPECT_GT (wrapped.messageLabel.getHeight(), 30);
    EXPECT_EQ (wrapped.messageLabel.getHeight() % 30, 0);
}

TEST_F (Dialogs, BackgroundFallsBackWhenNoLookAndFeelSetsIt)
{
    // With no default look-and-feel, the dialog paints its own fallback background, and both
    // labels get fixed text colours.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    DialogComponent dialog ("T", "Fallback", { "OK" });
    EXPECT_EQ (dialog.getBackgroundColour().getARGB(), 0xFF323E44u);

    auto image = paintToImage (dialog);
    // Column 5 lies inside the 25-pixel margin, clear of every child, so it shows the plain
    // background.
    EXPECT_EQ (image.getPixelAt (5, 200).getARGB(), 0xFF323E44u);
    EXPECT_EQ (dialog.titleLabel.findColour (juce::Label::textColourId).getARGB(), 0xFF8E989Bu);
    EXPECT_EQ (dialog.messageLabel.findColour (juce::Label::textColourId).getARGB(), 0xFFFFFFFFu);
}

TEST_F (Dialogs, BackgroundAndSeparatorFromTheDefaultLookAndFeel)
{
    DialogColourOnDefault colour;
    DialogComponent dialog ("T", "Coloured", { "OK" });

    auto image = paintToImage (dialog);
    // The painted background matches the colour from DialogColourOnDefault down to row 358. Row
    // 360 differs because the separator sits at the top of the button strip.
    EXPECT_EQ (image.getPixelAt (5, 200).getARGB(), 0xFF280040u);
    EXPECT_EQ (image.getPixelAt (5, 358).getARGB(), 0xFF280040u);
    EXPECT_NE (image.getPixelAt (5, 360).getARGB(), 0xFF280040u) << "separator at the top of the button strip";
}

// Renders a dialog under the application's look-and-feel and counts pixels that differ from the
// background inside each area, so the test fails if a title, message or button label is not drawn.
TEST_F (Dialogs, ScreenshotShowsTitleMessageAndButtons)
{
    // As the application runs it: its look-and-feel is the default.
    auto application = installApplicationLookAndFeel();
    struct Restore
    {
        // Runs at scope exit even when an expectation fails, so later tests see neither the
        // application's look-and-feel nor typefaces cached under it.
        ~Restore()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }
    } restore;

    DialogComponent dialog ("Update available", "A new version is ready to install.", { "Install", "Later", "Skip" });
    // Pumps first so any asynchronous work on the new window finishes before the snapshot.
    pumpFor (30);

    auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    const auto background = juce::Colour (0xFF280040);
    EXPECT_EQ (image.getPixelAt (2, 2), background);
    EXPECT_EQ (image.getPixelAt (797, 447), background);

    auto countInk = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != background)
                    ++count;
        return count;
    };

    EXPECT_GT (countInk (dialog.titleLabel.getBounds()), 100) << "title text";
    EXPECT_GT (countInk (dialog.viewport.getBounds()), 100) << "message text";
    for (auto* b : dialog.buttons)
        EXPECT_GT (countInk (b->getBounds().reduced (0, 0).withTrimmedRight (2)), 20) << b->getButtonText();
    // Rows 340 to 355 lie between the viewport bottom at 330 and the separator, and must stay
    // blank.
    EXPECT_EQ (countInk ({ 30, 340, 700, 15 }), 0) << "nothing between message and buttons";
}

// The progress bar spans the 750-wide column at y 150 and is 40 high. It ignores clicks, runs from
// 0 to 1, and hides its value text through a fully transparent text colour.
TEST_F (Dialogs, ProgressDialogLayoutAndBar)
{
    ProgressDialogComponent dialog ("Installing", "Downloading", { "Cancel" });
    EXPECT_EQ (dialog.progressSlider.getBounds(), juce::Rectangle<int> (25, 150, 750, 40));
    EXPECT_TRUE (dialog.progressSlider.isVisible());
    bool clicks = true, childClicks = true;
    dialog.progressSlider.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (dialog.progressSlider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (dialog.progressSlider.getMinimum(), 0.0);
    EXPECT_EQ (dialog.progressSlider.getMaximum(), 1.0);
    EXPECT_EQ (dialog.progressSlider.findColour (juce::Slider::trackColourId).getARGB(), 0xFF54276Cu);
    EXPECT_EQ (dialog.progressSlider.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0u);

    // At 40 by 160 the width left after two 25-pixel margins is negative and is clamped to 0; the
    // height is the 10 rows left below y 150.
    dialog.setSize (40, 160);
    EXPECT_EQ (dialog.progressSlider.getBounds(), juce::Rectangle<int> (25, 150, 0, 10)) << "shrunk to what is left";
}

// The dialog is held by current and also made modal with delete-on-dismiss. The press must delete
// it straight away and leave current empty.
TEST_F (Dialogs, PressingTheProgressButtonClosesAndForgetsIt)
{
    int result = -100;
    ProgressDialogComponent::current.reset (new ProgressDialogComponent ("Installing", "Step", { "Cancel" }));
    auto* dialog = ProgressDialogComponent::current.get();
    dialog->enterModalState (true, new ResultRecorder (result), true);

    juce::Component::SafePointer<ProgressDialogComponent> watch (dialog);
    press (*dialog->buttons[0], result);
    EXPECT_EQ (result, 0);
    EXPECT_EQ (watch, nullptr) << "deleted at once";
    EXPECT_EQ (ProgressDialogComponent::current, nullptr);
}

TEST_F (Dialogs, ProgressDialogDismissedElsewhereLeavesNoDanglingOwner)
{
    ProgressDialogComponent::current.reset (new ProgressDialogComponent ("Installing", "Step", { "Cancel" }));
    auto* dialog = ProgressDialogComponent::current.get();
    // No callback is attached here; cancelling all modals, not a button press, must still empty
    // current so it never holds a deleted dialog.
    dialog->enterModalState (true, nullptr, true);

    dismissAll();
    EXPECT_EQ (ProgressDialogComponent::current, nullptr);
}

// Closing a progress dialog that current does not hold leaves current alone; the other dialog is
// freed later by the modal manager.
TEST_F (Dialogs, ClosingAnotherProgressDialogLeavesTheCurrentOne)
{
    ProgressDialogComponent::current.reset (new ProgressDialogComponent ("Current", "Step", { "Cancel" }));
    auto* held = ProgressDialogComponent::current.get();

    int result = -100;
    auto* other = new ProgressDialogComponent ("Other", "Step", { "Cancel" });
    juce::Component::SafePointer<ProgressDialogComponent> watch (other);
    other->enterModalState (true, new ResultRecorder (result), true);
    press (*other->buttons[0], result);

    EXPECT_EQ (result, 0);
    EXPECT_EQ (ProgressDialogComponent::current.get(), held);
    EXPECT_TRUE (pumpUntil ([&] { return watch == nullptr; }, 2000)) << "the modal manager deletes it";
}

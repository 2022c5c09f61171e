/*
 * Tests how FoldableComponent sizes itself from its header, its content and a height cap, how
 * ListComponent stacks and owns its children, and how content replaced during a mouse press
 * outlives that press. block and listOf build heap components, and the box or list they are handed
 * to takes them over. Height changes travel upward: a child's resize makes its ListComponent
 * restack, and the FoldableComponent holding that list resizes to match, as the nested-list and
 * scrolling tests trace with their numbers. The press tests drive a real desktop window through
 * its peer, so the press is delivered the way the system delivers it.
 */
#include "TestHelpers.h"

#include "sidebar/FoldableComponent.h"
#include "sidebar/ListComponent.h"
#include "sidebar/SelectableFoldableComponent.h"

#include <gtest/gtest.h>

namespace
{
// Returns a new 100-wide component of the given height; the box or list it is passed to deletes
// it.
juce::Component* block (int height)
{
    auto* c = new juce::Component();
    c->setSize (100, height);
    return c;
}

// Builds a ListComponent holding the given children in order; the list deletes them with itself,
// so callers keep only raw pointers.
ListComponent* listOf (std::initializer_list<juce::Component*> children)
{
    auto* list = new ListComponent();
    for (auto* child : children)
        list->addAndMakeVisible (child);
    return list;
}
}

TEST (FoldableComponent, HeightFollowsFoldContentAndCap)
{
    FoldableComponent box;
    box.setBounds (3, 4, 200, 10);

    // The default header is 60 high: 60 plus the block's 100 gives 160, while the x, y and width
    // of 200 are kept and the width is passed on to the content.
    box.setContentComponent (block (100));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (3, 4, 200, 160));
    EXPECT_EQ (box.content->getWidth(), 200);

    box.setFolded (true);
    EXPECT_EQ (box.getHeight(), 60);
    box.setMaxHeight (30);
    EXPECT_EQ (box.getHeight(), 60) << "folded is never capped";

    // Unfolded, the 160 of header and content is cut to the cap of 30; a cap of 0 then lifts the
    // limit, so a 20 header gives 20 + 100 = 120.
    box.setFolded (false);
    EXPECT_EQ (box.getHeight(), 30);
    box.setMaxHeight (0);
    box.setHeaderHeight (20);
    EXPECT_EQ (box.getHeight(), 120);

    // The title is inset 5 on each side of the 200 width and is as high as the header; the
    // viewport fills the rest below it.
    EXPECT_EQ (box.title.getBounds(), juce::Rectangle<int> (5, 0, 190, 20));
    EXPECT_EQ (box.viewport.getBounds(), juce::Rectangle<int> (0, 20, 200, 100));
}

TEST (FoldableComponent, NewContentDeletesTheOld)
{
    FoldableComponent box;
    juce::Component::SafePointer<juce::Component> first (block (10));
    box.setContentComponent (first.getComponent());
    // Replacing content deletes the previous block; the new height is the 60 default header plus
    // 20.
    box.setContentComponent (block (20));
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (box.getHeight(), 80);
}

TEST (FoldableComponent, SameFoldValueFiresNothing)
{
    FoldableComponent box;
    int calls = 0;
    box.onFoldChange = [&] { ++calls; };
    box.setFolded (false);
    EXPECT_EQ (calls, 0);
    box.setFolded (true);
    box.setFolded (true);
    EXPECT_EQ (calls, 1);

    // SelectableFoldableComponent starts folded with its fold button on; after the button is
    // cleared silently, setting the same fold value re-syncs the button but does not call
    // onFoldChange, so calls stays 1.
    SelectableFoldableComponent entry ("Look 1");
    EXPECT_TRUE (entry.folded) << "entries start folded";
    EXPECT_TRUE (entry.header.foldButton->getToggleState());
    entry.onFoldChange = [&] { ++calls; };
    entry.header.foldButton->setToggleState (false, juce::dontSendNotification);
    entry.setFolded (true);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (entry.header.foldButton->getToggleState()) << "re-synced although nothing changed";
}

TEST (FoldableComponent, NestedListsPassHeightChangesUp)
{
    FoldableComponent panel;
    panel.setHeaderHeight (0);
    panel.setSize (240, 10);

    auto* entry = new SelectableFoldableComponent ("Focal");
    entry->setHeaderHeight (40);
    entry->setContentComponent (block (60));
    // The entry is a 40 header plus 60 content, 100 in all; the list stacks 30 + 30 + 100 = 160,
    // the headerless panel takes that height, and the entry sits at y 60.
    entry->setFolded (false);
    auto* list = listOf ({ block (30), block (30), entry });
    panel.setContentComponent (list);

    EXPECT_EQ (list->getHeight(), 160);
    EXPECT_EQ (panel.getHeight(), 160);
    EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 60, 240, 100));
    EXPECT_EQ (entry->header.getBounds(), juce::Rectangle<int> (0, 0, 240, 40));

    // Folding shrinks the entry to its 40 header, and the change passes through the list (30 + 30
    // + 40 = 100) up to the panel.
    entry->setFolded (true);
    EXPECT_EQ (list->getHeight(), 100);
    EXPECT_EQ (panel.getHeight(), 100);
}

TEST (FoldableComponent, CappedContentScrollsAndKeepsItsPosition)
{
    FoldableComponent panel;
    panel.setHeaderHeight (0);
    panel.setSize (240, 10);
    // Ten 30-high rows make 300, above the cap of 100, so the panel stops at 100 and the viewport
    // scrolls vertically; the list and its rows lose the scroll bar's width, so no horizontal bar
    // is needed.
    panel.setMaxHeight (100);

    juce::Array<juce::Component*> rows;
    for (int i = 0; i < 10; ++i)
        rows.add (block (30));
    auto* list = new ListComponent();
    for (auto* row : rows)
        list->addAndMakeVisible (row);
    panel.setContentComponent (list);

    EXPECT_EQ (panel.getHeight(), 100);
    EXPECT_TRUE (panel.viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (panel.viewport.getHorizontalScrollBar().isVisible());
    const auto narrowed = 240 - panel.viewport.getScrollBarThickness();
    EXPECT_EQ (list->getWidth(), narrowed);
    EXPECT_EQ (rows[0]->getWidth(), narrowed);

    // Growing the last row to 60 gives 9 × 30 + 60 = 330, and growing the first to 40 pushes the
    // second to y 40; in both cases the scroll position of 50 is kept.
    panel.viewport.setViewPosition (0, 50);
    rows[9]->setSize (100, 60);
    EXPECT_EQ (list->getHeight(), 330);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 50);

    rows[0]->setSize (100, 40);
    EXPECT_EQ (rows[1]->getY(), 40);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 50);
}

TEST (ListComponent, StacksChildrenAtTheirOwnHeights)
{
    juce::Component parent;
    auto* list = listOf ({ block (30), block (45) });
    list->indent = 50;
    parent.addAndMakeVisible (list);
    // The list ends at 0,0 rather than the 7,9 it was given, and its height is the sum of its
    // children's, 30 + 45 = 75; each child is shifted right by the indent of 50 and narrowed to
    // 240 - 50 = 190.
    list->setBounds (7, 9, 240, 1);

    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 240, 75));
    EXPECT_EQ (list->getChildComponent (0)->getBounds(), juce::Rectangle<int> (50, 0, 190, 30));
    EXPECT_EQ (list->getChildComponent (1)->getBounds(), juce::Rectangle<int> (50, 30, 190, 45));

    // Moving a child behind its sibling changes its place in the stack.
    list->getChildComponent (1)->toBehind (list->getChildComponent (0));
    EXPECT_EQ (list->getChildComponent (0)->getHeight(), 45);
    EXPECT_EQ (list->getChildComponent (1)->getY(), 45);

    list->getChildComponent (0)->setTopLeftPosition (3, 300);
    EXPECT_EQ (list->getChildComponent (0)->getPosition(), juce::Point<int> (3, 300)) << "a move alone is ignored";

    // Deleting every child leaves the list with a height of 0 and its width kept.
    while (list->getNumChildComponents() > 0)
        delete list->getChildComponent (0);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 240, 0));
    delete list;
}

TEST (ListComponent, OwnsItsChildrenButNotOnesTakenOut)
{
    auto* list = listOf ({ block (30), block (30) });
    juce::Component::SafePointer<juce::Component> kept (list->getChildComponent (0));
    juce::Component::SafePointer<juce::Component> owned (list->getChildComponent (1));
    // The unique_ptr, not the list it is removed from next, deletes the first child.
    std::unique_ptr<juce::Component> takenOut (kept.getComponent());
    list->removeChildComponent (takenOut.get());
    delete list;

    EXPECT_EQ (owned.getComponent(), nullptr);
    takenOut->setSize (10, 80); // the deleted list must not hear of it
    EXPECT_EQ (takenOut->getHeight(), 80);
}

namespace
{
/** Runs an action from inside a press on it, as a field's commit does when the press
    moves the focus away from the field. */
struct PressAction : juce::Component
{
    PressAction() { setSize (100, 30); }
    // Runs onPress from inside the mouse-down handler, so onPress must be set before any press
    // arrives.
    void mouseDown (const juce::MouseEvent&) override { onPress(); }
    std::function<void()> onPress;
};

/** A window on the desktop, pressed through its peer as the system does. */
struct PressedContent : ::testing::Test
{
    void SetUp() override
    {
        window.setBounds (0, 0, 240, 300);
        // send needs the window on the desktop with a peer; pumping the message loop lets the
        // window come up before any event is sent.
        window.addToDesktop (0);
        window.setVisible (true);
        testing_support::pumpFor (20);
    }

    void send (juce::Component& target, juce::ModifierKeys buttons)
    {
        // Aims at the target's centre in window coordinates, sets the current modifiers to match,
        // and feeds the event to the peer with a time 30 ms after the previous one.
        const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        juce::ModifierKeys::currentModifiers = buttons;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time += 30);
    }

    juce::Component window;
    juce::int64 time = juce::Time::currentTimeMillis();
};
}

// Content taken out while a press on it goes on outlives the press, whatever happens to
// the container that took it out or to the lists around it in the same call; once the
// press has been handled it is deleted.
TEST_F (PressedContent, OutlivesThePressThatRebuildsAroundIt)
{
    const struct
    {
        const char* name;
        std::function<void (FoldableComponent& panel, SelectableFoldableComponent& entry)> duringPress;
    } cases[] = {
        { "swapped out", [] (FoldableComponent&, SelectableFoldableComponent& entry) { entry.setContentComponent (block (30)); } },
        { "its container destroyed while it waits", [] (FoldableComponent&, SelectableFoldableComponent& entry)
          {
              entry.setContentComponent (block (30));
              delete &entry;
          } },
        { "two swaps in one press", [] (FoldableComponent& panel, SelectableFoldableComponent& entry)
          {
              entry.setContentComponent (block (30));
              panel.setContentComponent (listOf ({ block (40) }));
          } },
    };

    // Each case gets a fresh panel in the window; its list holds one unfolded entry whose own list
    // holds the pressed component, so the press lands inside two nested lists.
    for (auto& c : cases)
    {
        FoldableComponent panel;
        panel.setHeaderHeight (0);
        panel.setSize (240, 10);
        window.addAndMakeVisible (panel);

        auto* entry = new SelectableFoldableComponent ("Focal");
        auto* pressed = new PressAction();
        entry->setContentComponent (listOf ({ pressed }));
        entry->setFolded (false);
        panel.setContentComponent (listOf ({ entry }));

        juce::Component::SafePointer<PressAction> alive (pressed);
        // The case's change runs from within the pressed component's own mouse-down.
        pressed->onPress = [&] { c.duringPress (panel, *entry); };
        send (*pressed, juce::ModifierKeys::leftButtonModifier);

        EXPECT_NE (alive, nullptr) << c.name << ": deleted inside the press";
        if (alive != nullptr)
        {
            EXPECT_FALSE (alive->isEnabled()) << c.name;
            EXPECT_FALSE (alive->isShowing()) << c.name;
        }

        // A buttonless event ends the press; after pumping, the held-back content must be gone.
        send (window, {});
        testing_support::pumpFor (10);
        EXPECT_EQ (alive, nullptr) << c.name << ": kept after the press";
    }
}

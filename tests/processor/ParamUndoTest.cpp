/*
 * Tests the undo history built from parameter gestures. When the last open gesture ends, a commit
 * is posted, and once the message loop runs it, everything changed becomes one Step holding a
 * before and an after value for each parameter. Tests therefore pump between a gesture and its
 * checks, unless the time before the commit is what they examine. The fixture gives each test its
 * own processor and looks into the history through the test access class. Many cases turn on
 * order: a load, an undo, a second gesture or destruction arriving before the commit does.
 */
#include "processor/ParamUndo.h"
#include "support/MessagePump.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <thread>

namespace
{
using Step = vk05::ParamUndo::Step;

// Runs the message loop long enough for a posted commit to arrive. Two gestures with no pump
// between them end up in the same step.
void pump()
{
    vk05test::pumpMessages (30);
}

// Attached to a parameter to see what a host would see while undo and redo write values.
struct GestureCounter : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with default values and an
// empty history.
class ParamUndoTest : public ::testing::Test
{
protected:
    vk05::ParamUndo& undo() { return processor.getUndo(); }
    // The ID must exist: an unknown one makes getParameter return null, which is dereferenced
    // here.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Gives the position in the undo's own watched list, which is what a change's parameterIndex
    // refers to. It can differ from getParameterIndex(), because bypass is left out of the list.
    // An unwatched parameter gives -1.
    int watchedIndex (const char* id)
    {
        const auto& list = Vk05ProcessorTestAccess::watchedParameters (undo());
        const auto it = std::find (list.begin(), list.end(), &param (id));
        return it == list.end() ? -1 : (int) (it - list.begin());
    }

    // One complete gesture: begin, every value in turn, end.
    void gesture (const char* id, std::initializer_list<float> values)
    {
        auto& p = param (id);
        p.beginChangeGesture();

        // The list may be empty, which makes a gesture that sets no value at all.
        for (auto v : values)
            p.setValueNotifyingHost (v);

        p.endChangeGesture();
    }

    // The undo manager gives one description for each transaction, so these are counts of steps.
    // They do not commit first: a gesture whose commit is still pending is not counted.
    int undoSteps() { return Vk05ProcessorTestAccess::undoManager (undo()).getUndoDescriptions().size(); }
    int redoSteps() { return Vk05ProcessorTestAccess::undoManager (undo()).getRedoDescriptions().size(); }

    // The step that the next undo would undo.
    const Step* lastStep()
    {
        // Null unless the transaction holds exactly one action and that action is a Step. The undo
        // manager owns it, so the pointer must not be used after the history has changed.
        juce::Array<const juce::UndoableAction*> actions;
        Vk05ProcessorTestAccess::undoManager (undo()).getActionsInCurrentTransaction (actions);
        return actions.size() == 1 ? dynamic_cast<const Step*> (actions.getFirst()) : nullptr;
    }

    // What a state load does: the tree is replaced and the undo told to forget.
    void loadStateWith (const char* id, float plainValue)
    {
        // The value is given in plain units such as dB, not normalised. Each child is a handle to
        // a node in the copied tree, so setting its property changes the copy that is then loaded.
        auto state = processor.parameters.copyState();

        for (auto child : state)
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", plainValue, nullptr);

        processor.parameters.replaceState (state);
        // Comes after the tree is replaced, so the values that the load itself sets are also
        // behind the point where history starts again.
        undo().forgetHistory();
    }

    Vk05AudioProcessor processor;
};
} // namespace

TEST_F (ParamUndoTest, WatchesEveryParameterButBypass)
{
    EXPECT_EQ (Vk05ProcessorTestAccess::watchedParameters (undo()).size(), (size_t) processor.getParameters().size() - 1);
    EXPECT_EQ (watchedIndex ("bypass"), -1);
    EXPECT_GE (watchedIndex ("b1_gain"), 0);
    // Steps list their changes in the order of this list, so it has to follow the parameter order.
    EXPECT_TRUE (std::is_sorted (Vk05ProcessorTestAccess::watchedParameters (undo()).begin(), Vk05ProcessorTestAccess::watchedParameters (undo()).end(), [] (auto* a, auto* b)
                                 { return a->getParameterIndex() < b->getParameterIndex(); }));
}

TEST_F (ParamUndoTest, OneDragGivesOneStep)
{
    auto& gain = param ("b1_gain");
    const auto before = gain.getValue();

    // Only the two ends of the drag count: the step goes from the starting value to the last one,
    // and 0.55 and 0.62 leave no trace.
    gesture ("b1_gain", { 0.55f, 0.62f, 0.7f });
    // Read back instead of assuming 0.7, since the parameter may snap a value to its own steps.
    const auto after = gain.getValue();
    ASSERT_NE (before, after);

    EXPECT_EQ (undoSteps(), 0) << "the commit waits for the message loop";
    pump();
    ASSERT_EQ (undoSteps(), 1);

    const auto* step = lastStep();
    ASSERT_NE (step, nullptr);
    ASSERT_EQ (step->changes.size(), 1u);
    EXPECT_EQ (step->changes[0].parameterIndex, watchedIndex ("b1_gain"));
    EXPECT_FLOAT_EQ (step->changes[0].before, before);
    EXPECT_FLOAT_EQ (step->changes[0].after, after);
    EXPECT_FLOAT_EQ (gain.getValue(), after) << "recording changes nothing";
}

TEST_F (ParamUndoTest, GesturesThatEndBeforeTheCommitBecomeOneStep)
{
    struct Case
    {
        const char* name;
        bool nested;
    };

    for (const auto& c : { Case { "nested", true }, Case { "back to back", false } })
    {
        SCOPED_TRACE (c.name);
        // A processor for each case, so the second case does not start with the first one's
        // history.
        Vk05AudioProcessor fresh;
        auto& undoer = fresh.getUndo();
        auto& freq = *fresh.parameters.getParameter ("b2_freq");
        auto& out = *fresh.parameters.getParameter ("output");
        const auto freqBefore = freq.getValue(), outBefore = out.getValue();

        if (c.nested)
        {
            out.beginChangeGesture();
            out.setValueNotifyingHost (0.8f);
            // The inner gesture ends while the outer one is open. That end must not commit, or
            // "output" would get a step of its own.
            freq.beginChangeGesture();
            freq.setValueNotifyingHost (0.3f);
            freq.endChangeGesture();
            out.endChangeGesture();
        }
        else
        {
            // Here no gesture is open between the two, but the message loop has not run either, so
            // the first commit is still waiting when the second gesture ends.
            for (auto* p : { &out, &freq })
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (p == &out ? 0.8f : 0.3f);
                p->endChangeGesture();
            }
        }

        pump();
        ASSERT_EQ (Vk05ProcessorTestAccess::undoManager (undoer).getUndoDescriptions().size(), 1);

        juce::Array<const juce::UndoableAction*> actions;
        Vk05ProcessorTestAccess::undoManager (undoer).getActionsInCurrentTransaction (actions);
        ASSERT_EQ (actions.size(), 1);
        const auto* step = dynamic_cast<const Step*> (actions.getFirst());
        ASSERT_NE (step, nullptr);
        ASSERT_EQ (step->changes.size(), 2u);
        EXPECT_LT (step->changes[0].parameterIndex, step->changes[1].parameterIndex) << "changes in parameter order";
        // Two changes at 12 each plus 16 make 40. getSizeInUnits() is not const and the recorded
        // step is, so an equal Step is built to ask.
        EXPECT_EQ (Step (undoer, step->changes).getSizeInUnits(), 2 * 12 + 16);

        ASSERT_TRUE (undoer.undo());
        EXPECT_FLOAT_EQ (freq.getValue(), freqBefore);
        EXPECT_FLOAT_EQ (out.getValue(), outBefore);
        EXPECT_FALSE (undoer.undo()) << "both changes were one step";
    }
}

TEST_F (ParamUndoTest, LaterGestureIsItsOwnStep)
{
    gesture ("b1_gain", { 0.7f });
    // This pump commits the first gesture before the second begins, which is what keeps them
    // apart.
    pump();
    gesture ("b3_gain", { 0.3f });
    pump();
    EXPECT_EQ (undoSteps(), 2);
    ASSERT_NE (lastStep(), nullptr);
    ASSERT_EQ (lastStep()->changes.size(), 1u);
    EXPECT_EQ (lastStep()->changes[0].parameterIndex, watchedIndex ("b3_gain"));
}

TEST_F (ParamUndoTest, GestureThatChangesNothingGivesNoStep)
{
    auto& gain = param ("b4_gain");
    const auto start = gain.getValue();

    // Two ways to change nothing: no value set, and the current value set again.
    gesture ("b4_gain", {});
    gesture ("b4_gain", { start });
    pump();
    EXPECT_EQ (undoSteps(), 0);

    // The value moves away and comes back. Before and after are equal, so the move in between is
    // not worth a step.
    gesture ("b4_gain", { 0.9f, start });
    pump();
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (ParamUndoTest, BypassIsNeverRecorded)
{
    gesture ("bypass", { 1.0f });
    pump();
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_FALSE (undo().undo());
    EXPECT_EQ (param ("bypass").getValue(), 1.0f) << "undo leaves bypass alone";

    // Bypass flipped inside another gesture is not part of its step.
    auto& gain = param ("b1_gain");
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.8f);
    // Bypass is 1 from the gesture above, so this is a real change. It also ends inside the gain's
    // gesture and must not close it early.
    gesture ("bypass", { 0.0f });
    gain.endChangeGesture();
    pump();

    ASSERT_NE (lastStep(), nullptr);
    ASSERT_EQ (lastStep()->changes.size(), 1u);
    EXPECT_EQ (lastStep()->changes[0].parameterIndex, watchedIndex ("b1_gain"));
}

TEST_F (ParamUndoTest, UndoAndRedoRestoreValuesAndRecordNothing)
{
    auto& gain = param ("b5_gain");
    auto& focus = param ("focus");
    const auto gainBefore = gain.getValue(), focusBefore = focus.getValue();

    gesture ("b5_gain", { 0.2f });
    // Gestures take normalised values, so the plain value 3 is converted first. With no pump
    // before it, this joins the gain's gesture in one step.
    gesture ("focus", { focus.convertTo0to1 (3.0f) });
    const auto gainAfter = gain.getValue(), focusAfter = focus.getValue();
    pump();
    ASSERT_EQ (undoSteps(), 1);

    GestureCounter counter;
    // Added after the gesture, so the counter sees only what undo and redo do.
    gain.addListener (&counter);

    ASSERT_TRUE (undo().undo());
    pump();
    EXPECT_FLOAT_EQ (gain.getValue(), gainBefore);
    EXPECT_FLOAT_EQ (focus.getValue(), focusBefore);
    EXPECT_EQ (counter.begins, 1) << "the host sees the undo as a gesture";
    EXPECT_EQ (counter.ends, 1);
    // The pump above would have committed the undo's own gesture had it been recorded. A new step
    // would also have cleared the redo list, which must still hold one entry.
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (redoSteps(), 1);

    ASSERT_TRUE (undo().redo());
    pump();
    EXPECT_FLOAT_EQ (gain.getValue(), gainAfter);
    EXPECT_FLOAT_EQ (focus.getValue(), focusAfter);
    // One begin from the undo and one from the redo.
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (redoSteps(), 0);
    EXPECT_FALSE (undo().redo());

    gain.removeListener (&counter);
}

TEST_F (ParamUndoTest, UndoKeyCommitsAGestureWhoseCommitHasNotRun)
{
    auto& gain = param ("b1_gain");
    const auto before = gain.getValue();
    gesture ("b1_gain", { 0.9f });

    // No pump before this: undo() has to commit the finished gesture itself, or it would find
    // nothing to take back.
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (gain.getValue(), before);
    // The commit that was posted earlier still arrives now. It must add no step, as that would
    // wipe the redo entry.
    pump();
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (redoSteps(), 1);
}

TEST_F (ParamUndoTest, UndoWithNothingToUndoReturnsFalse)
{
    EXPECT_FALSE (undo().undo());
    EXPECT_FALSE (undo().redo());
}

TEST_F (ParamUndoTest, LoadThenUndoFindsNothing)
{
    gesture ("b1_gain", { 0.8f });
    pump();
    ASSERT_EQ (undoSteps(), 1);

    loadStateWith ("b1_gain", -3.0f);
    const auto loaded = param ("b1_gain").getValue();
    EXPECT_FLOAT_EQ (param ("b1_gain").convertFrom0to1 (loaded), -3.0f);

    // The recorded step belongs to the state before the load; applying it would overwrite the
    // loaded -3 dB.
    EXPECT_FALSE (undo().undo());
    EXPECT_FLOAT_EQ (param ("b1_gain").getValue(), loaded);
    EXPECT_EQ (undoSteps(), 0);
    // Even an undo that returns false settles the request to forget, so it cannot linger and wipe
    // steps recorded later.
    EXPECT_FALSE (Vk05ProcessorTestAccess::isForgetSet (undo()));
}

TEST_F (ParamUndoTest, GestureBegunAfterLoadIsRecordedAlone)
{
    gesture ("b1_gain", { 0.8f });
    pump();

    loadStateWith ("b1_gain", -3.0f);
    const auto loaded = param ("b1_gain").getValue();

    // Neither a pump nor an undo has run since the load, so the old step must be cleared without
    // losing this new gesture.
    gesture ("b1_gain", { 0.6f });
    pump();
    ASSERT_EQ (undoSteps(), 1) << "older history is gone, the new gesture is kept";
    EXPECT_FALSE (Vk05ProcessorTestAccess::isForgetSet (undo()));

    // Goes back to the loaded value, not to the one before the load, and nothing older lies
    // beneath it.
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (param ("b1_gain").getValue(), loaded);
    EXPECT_FALSE (undo().undo());
}

TEST_F (ParamUndoTest, GestureThatStraddlesALoadIsDropped)
{
    // An ordinary step recorded first, so the test also shows that the load removes finished
    // history.
    gesture ("b2_gain", { 0.8f });
    pump();
    ASSERT_EQ (undoSteps(), 1);

    // Load while the gesture is open.
    auto& gain = param ("b1_gain");
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.7f);
    loadStateWith ("output", 4.0f);
    // Moving on after the load does not rescue the gesture. It began from a value of the old
    // state, so no step can describe it correctly.
    gain.setValueNotifyingHost (0.75f);
    gain.endChangeGesture();
    pump();
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_FALSE (undo().undo());

    // Load after the gesture ended but before its commit ran.
    gesture ("b3_gain", { 0.8f });
    loadStateWith ("output", 2.0f);
    pump();
    EXPECT_EQ (undoSteps(), 0);

    // The next gesture is recorded again.
    gesture ("b3_gain", { 0.1f });
    pump();
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (ParamUndoTest, GestureAfterALoadThatCaughtACommitPendingIsRecorded)
{
    gesture ("b3_gain", { 0.8f });
    loadStateWith ("b3_gain", 5.0f);
    const auto loaded = param ("b3_gain").getValue();

    // The commit posted by the first gesture is still pending here. The forgotten gesture must not
    // take this one with it.
    gesture ("b3_gain", { 0.2f });
    pump();
    ASSERT_EQ (undoSteps(), 1);
    ASSERT_NE (lastStep(), nullptr);
    ASSERT_EQ (lastStep()->changes.size(), 1u);
    // The start must be the loaded 5 dB; a start kept from the first gesture would make undo jump
    // back past the load.
    EXPECT_FLOAT_EQ (lastStep()->changes[0].before, loaded);
}

TEST_F (ParamUndoTest, GestureLeftOpenIsClosedAndLaterGesturesRecord)
{
    auto& gain = param ("b1_gain");
    const auto gainBefore = gain.getValue();
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.8f); // the drag is cut short: no end
    pump();
    // A complete gesture, but the gain's is still open, so its end brings the depth down to 1, not
    // 0, and nothing is committed.
    gesture ("input", { 0.7f });
    pump();
    EXPECT_EQ (undoSteps(), 0) << "still inside the open gesture";

    // Ends whatever is still open and lets the held changes be committed: the cut-off gain drag
    // and the input gesture become one step.
    undo().closeOpenGestures();
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 0);
    pump();
    ASSERT_EQ (undoSteps(), 1);
    ASSERT_NE (lastStep(), nullptr);
    EXPECT_EQ (lastStep()->changes.size(), 2u);

    gesture ("b2_gain", { 0.3f });
    pump();
    ASSERT_EQ (undoSteps(), 2);
    ASSERT_EQ (lastStep()->changes.size(), 1u);
    EXPECT_EQ (lastStep()->changes[0].parameterIndex, watchedIndex ("b2_gain"));

    // The parameter's own late end changes nothing here.
    gain.endChangeGesture();
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 0);

    // The first undo takes back band 2, the second the combined step with the gain in it.
    ASSERT_TRUE (undo().undo());
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (gain.getValue(), gainBefore);
}

TEST_F (ParamUndoTest, RepeatedBeginAndStrayEndDoNotSkewTheDepth)
{
    // The listener callback takes the processor's parameter index, not the position that
    // watchedIndex() gives.
    const auto gainIndex = param ("b1_gain").getParameterIndex();
    const auto freqIndex = param ("b1_freq").getParameterIndex();
    const auto bypassIndex = param ("bypass").getParameterIndex();

    // Called directly: the parameters themselves refuse unmatched calls in debug builds.
    undo().parameterGestureChanged (gainIndex, true);
    // A second begin for the same parameter is not counted, so the single end further down is
    // enough to reach 0.
    undo().parameterGestureChanged (gainIndex, true);
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 1);
    param ("b1_gain").setValueNotifyingHost (0.8f);

    // None of these four may move the depth: an end without a begin, the unwatched bypass, and two
    // indexes outside the list.
    undo().parameterGestureChanged (freqIndex, false);
    undo().parameterGestureChanged (bypassIndex, true);
    undo().parameterGestureChanged (9999, true);
    undo().parameterGestureChanged (-1, true);
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 1);

    undo().parameterGestureChanged (gainIndex, false);
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 0);
    pump();
    EXPECT_EQ (undoSteps(), 1);

    // An end too many must leave 0. At -1, the next gesture's begin would only bring the depth
    // back to 0.
    undo().parameterGestureChanged (gainIndex, false);
    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 0);
}

TEST_F (ParamUndoTest, CommitArrivingDuringAGestureWaitsForItsEnd)
{
    gesture ("b1_gain", { 0.8f });
    auto& freq = param ("b1_freq");
    freq.beginChangeGesture();
    pump(); // the posted commit finds a gesture open
    freq.setValueNotifyingHost (0.9f);
    freq.endChangeGesture();
    pump();
    ASSERT_EQ (undoSteps(), 1);
    // The commit held back by the open gesture takes the gain and the frequency together, once
    // that gesture ends.
    EXPECT_EQ (lastStep()->changes.size(), 2u);

    gesture ("b2_gain", { 0.8f });
    pump();
    EXPECT_EQ (undoSteps(), 2) << "a later gesture is not swallowed";
}

TEST_F (ParamUndoTest, GesturesFromOtherThreadsRecordNothing)
{
    auto& gain = param ("b1_gain");
    const auto before = gain.getValue();

    // Joined before anything is checked, so the test thread never reads while the other one
    // writes.
    std::thread host ([&gain]
                      {
                          gain.beginChangeGesture();
                          gain.setValueNotifyingHost (0.9f);
                          gain.endChangeGesture(); });
    host.join();

    EXPECT_EQ (Vk05ProcessorTestAccess::gestureDepth (undo()), 0);
    pump();
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_NE (gain.getValue(), before) << "the value itself did change";
}

TEST (ParamUndo, CommitPostedBeforeDestructionDoesNothing)
{
    // The test destroys the processor itself, so it does not use the fixture's.
    auto processor = std::make_unique<Vk05AudioProcessor>();
    auto& gain = *processor->parameters.getParameter ("b1_gain");
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.8f);
    gain.endChangeGesture();
    // Makes sure that a commit really is on its way; without one the rest would prove nothing.
    ASSERT_TRUE (Vk05ProcessorTestAccess::isCommitPending (processor->getUndo()));

    processor.reset();
    pump();
    // There is no value left to compare: getting here after the late message is the result.
    SUCCEED();
}

TEST_F (ParamUndoTest, AnUndoUnderSomeoneElsesOpenGestureIsNotThatGesturesEdit)
{
    auto& low = param ("b2_gain");
    auto& held = param ("b5_gain");
    const auto lowBefore = low.getValue();
    gesture ("b2_gain", { 0.8f });
    pump();

    // A host holds band 5 while the user undoes band 2, then moves band 5 and lets go.
    held.beginChangeGesture();
    // The undo changes band 2 while band 5's gesture is open. Those changes must be kept out of
    // the open gesture, or its step would contain band 2 as well.
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (low.getValue(), lowBefore);
    held.setValueNotifyingHost (0.3f);
    held.endChangeGesture();
    pump();

    // The held gesture is one step of band 5 alone; band 2's undo stays undone beneath it.
    ASSERT_EQ (undoSteps(), 1);
    ASSERT_NE (lastStep(), nullptr);
    ASSERT_EQ (lastStep()->changes.size(), 1u);
    EXPECT_EQ (lastStep()->changes[0].parameterIndex, watchedIndex ("b5_gain"));

    // Takes back band 5 only. Band 2 keeps its earlier value, and no step is left after that.
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (low.getValue(), lowBefore);
    EXPECT_FALSE (undo().undo());
}

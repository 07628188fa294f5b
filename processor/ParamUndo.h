#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct Vk05ProcessorTestAccess;

namespace vk05
{

/** Turns the user's parameter gestures into undo steps.

    A snapshot of every watched value is taken when the first gesture begins;
    once the last one has ended, a commit is posted to the message thread, so
    every gesture that ends before it runs (a whole USE, say) becomes one step.
    Message thread only, except for forgetHistory, which a state load may call
    from any thread.
*/
class ParamUndo : public juce::AudioProcessorParameter::Listener
{
public:
    ParamUndo (juce::AudioProcessor& processorToWatch, juce::AudioProcessorParameter* excluded);
    ~ParamUndo() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    struct Change
    {
        int32_t parameterIndex = 0;
        float before = 0.0f;
        float after = 0.0f;
    };

    struct Step : public juce::UndoableAction
    {
        Step (ParamUndo& ownerToUse, std::vector<Change> changesToKeep);
        ~Step() override = default;

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        ParamUndo& owner;
        std::vector<Change> changes;
        bool firstPerform = true;
    };

    bool undo();
    bool redo();

    /** Some gesture is open: the window's own drag, or one that a host began. */
    bool isGestureOpen() const noexcept { return gestureDepth > 0; }
    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }

    /** Ends every gesture still open here (a drag cut short by a closing editor),
        so that the next gesture is recorded. What the open gestures had changed
        becomes a step of its own.
    */
    void closeOpenGestures();

    /** Any thread (a state load): the next commit or undo key drops the pending
        gesture and clears the history.
    */
    void forgetHistory() noexcept { forget.store (true); }

    /** Message thread: sets a watched parameter as one host gesture that is no
        undo step, and that a gesture pending meanwhile does not take for its own
        (a learned threshold, measured rather than set by the user).
    */
    void setValueOutsideHistory (juce::AudioProcessorParameter& parameter, float normalisedValue);

private:
    /** Records the finished gesture as a step, if it changed anything. */
    void commitGesture();

    /** Sets each listed parameter to its after or before value, one gesture each. */
    void applyChanges (const std::vector<Change>& changes, bool useAfter);

    void takeSnapshot();
    void gestureFinished();
    void postCommit();
    void dropPending();

    //==============================================================================
    juce::AudioProcessor& processor;
    std::vector<juce::AudioProcessorParameter*> params;
    std::vector<float> snapshot;
    int gestureDepth = 0;
    bool commitPending = false;
    bool applying = false;
    juce::UndoManager undoManager { 30000, 200 };
    std::atomic<bool> forget { false };
    std::shared_ptr<std::atomic<bool>> alive;

    // Which watched parameter has a gesture open, so a repeated begin or a
    // stray end cannot skew the depth.
    std::vector<bool> gestureOpen;
    // Watched position of each processor parameter index, -1 for the excluded one.
    std::vector<int> watchedIndexOf;
    // A commit message is on its way (it may arrive while a new gesture is open).
    bool commitQueued = false;

    friend struct ::Vk05ProcessorTestAccess; // tests/support/ProcessorTestAccess.h

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace vk05

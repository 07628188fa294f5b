/*
 * Records finished parameter gestures as undo steps by comparing a snapshot with the current
 * values. A gesture's begin takes the snapshot, the last end posts a commit, and the commit turns
 * the differences into one Step for the undo manager, whose undo and redo come back through
 * applyChanges. The applying flag keeps values written here from being recorded as new gestures. A
 * state load only raises forget; the next outermost gesture, commit, undo or redo consumes it and
 * clears the history.
 */
#include "processor/ParamUndo.h"

#include <algorithm>
#include <cmath>

namespace vk05
{
namespace
{
    bool onMessageThread()
    {
        // Without a message manager the answer is no; asking must not create one on whatever
        // thread happens to call.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }
} // namespace

ParamUndo::ParamUndo (juce::AudioProcessor& processorToWatch, juce::AudioProcessorParameter* excluded)
    : processor (processorToWatch),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    for (auto* p : processor.getParameters())
    {
        if (p == excluded)
            continue;

        const auto index = p->getParameterIndex();

        if (index >= 0)
        {
            // Host indices may have gaps here, since the excluded parameter is skipped. With index
            // 1 excluded out of 0..2, the map reads 0, -1, 1.
            if ((size_t) index >= watchedIndexOf.size())
                watchedIndexOf.resize ((size_t) index + 1, -1);

            watchedIndexOf[(size_t) index] = (int) params.size();
        }

        params.push_back (p);
        p->addListener (this);
    }

    gestureOpen.assign (params.size(), false);
}

ParamUndo::~ParamUndo()
{
    // A posted commit may outlive this object. It holds its own reference to the flag, so it can
    // still read false there and leave the members alone.
    alive->store (false);

    for (auto* p : params)
        p->removeListener (this);
}

void ParamUndo::parameterValueChanged (int, float) {}

void ParamUndo::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Host automation from its own thread is never recorded.
    if (applying || ! onMessageThread())
        return;

    if (parameterIndex < 0 || (size_t) parameterIndex >= watchedIndexOf.size())
        return;

    const auto watched = watchedIndexOf[(size_t) parameterIndex];

    if (watched < 0)
        return;

    if (gestureIsStarting)
    {
        if (gestureOpen[(size_t) watched])
            return;

        gestureOpen[(size_t) watched] = true;

        if (gestureDepth++ == 0)
        {
            // A state loaded before this gesture began only wipes what came
            // before it; the gesture itself is the user's first new edit.
            if (forget.exchange (false))
            {
                snapshot.clear();
                undoManager.clearUndoHistory();
            }

            // While a commit is pending the older snapshot stays, which merges the gestures: 0.2
            // to 0.5 and then 0.5 to 0.7 before the commit runs become one step from 0.2 to 0.7.
            if (! commitPending || snapshot.empty())
                takeSnapshot();
        }

        return;
    }

    // The late end of a gesture already closed by closeOpenGestures or dropPending stops here, so
    // the depth cannot fall below zero.
    if (! gestureOpen[(size_t) watched])
        return;

    gestureOpen[(size_t) watched] = false;

    if (--gestureDepth == 0)
        gestureFinished();
}

void ParamUndo::takeSnapshot()
{
    snapshot.clear();
    snapshot.reserve (params.size());

    for (auto* p : params)
        snapshot.push_back (p->getValue());
}

void ParamUndo::gestureFinished()
{
    commitPending = true;

    // The commit may have been delivered while this gesture was open; it then
    // did nothing, so another one is needed.
    if (! commitQueued)
        postCommit();
}

void ParamUndo::postCommit()
{
    commitQueued = true;
    auto stillAlive = alive;

    const auto posted = juce::MessageManager::callAsync ([this, stillAlive]
                                                         {
                                                             if (! stillAlive->load())
                                                                 return;

                                                             commitQueued = false;
                                                             commitGesture(); });

    // With no message to wait for, the step is recorded at once; otherwise commitQueued would stay
    // set and block later posts.
    if (! posted)
    {
        commitQueued = false;
        commitGesture();
    }
}

void ParamUndo::commitGesture()
{
    // With a gesture open, commitPending stays set, and the end of that gesture brings the next
    // commit.
    if (! commitPending || gestureDepth > 0)
        return;

    commitPending = false;

    // The state was loaded after the snapshot was taken, so the differences would mix loaded
    // values with the user's edits. Nothing is recorded.
    if (forget.exchange (false))
    {
        snapshot.clear();
        undoManager.clearUndoHistory();
        return;
    }

    std::vector<Change> changes;

    if (! params.empty() && snapshot.size() == params.size())
    {
        for (size_t i = 0; i < params.size(); ++i)
        {
            const auto now = params[i]->getValue();

            if (std::abs (now - snapshot[i]) > 1.0e-6f)
                changes.push_back ({ (int32_t) i, snapshot[i], now });
        }
    }

    snapshot.clear();

    if (! changes.empty())
    {
        // A transaction of its own makes each commit separately undoable. The manager takes
        // ownership of the Step and calls its perform straight away, which is the call that
        // firstPerform lets pass.
        undoManager.beginNewTransaction();
        undoManager.perform (new Step (*this, std::move (changes)));
    }
}

void ParamUndo::applyChanges (const std::vector<Change>& changes, bool useAfter)
{
    // The earlier value is restored rather than false, so a nested call does not switch recording
    // back on for the outer one.
    const auto wasApplying = applying;
    applying = true;

    for (const auto& c : changes)
    {
        if (c.parameterIndex < 0 || (size_t) c.parameterIndex >= params.size())
            continue;

        auto* p = params[(size_t) c.parameterIndex];
        p->beginChangeGesture();
        p->setValueNotifyingHost (useAfter ? c.after : c.before);
        p->endChangeGesture();

        // A gesture someone else holds open meanwhile must not take the undo for its own edit.
        if ((size_t) c.parameterIndex < snapshot.size())
            snapshot[(size_t) c.parameterIndex] = p->getValue();
    }

    applying = wasApplying;
}

void ParamUndo::dropPending()
{
    // commitQueued is left alone: a message already on its way finds commitPending false and does
    // nothing.
    gestureDepth = 0;
    std::fill (gestureOpen.begin(), gestureOpen.end(), false);
    commitPending = false;
    snapshot.clear();
    undoManager.clearUndoHistory();
}

bool ParamUndo::undo()
{
    if (forget.exchange (false))
        dropPending();

    // A gesture that has ended but whose commit message has not arrived yet becomes a step first,
    // so this undo takes back that gesture and not the one before it.
    commitGesture();
    return undoManager.undo();
}

bool ParamUndo::redo()
{
    if (forget.exchange (false))
        dropPending();

    // Recording a pending edit here starts a new transaction, which discards the steps that could
    // have been redone.
    commitGesture();
    return undoManager.redo();
}

void ParamUndo::closeOpenGestures()
{
    if (gestureDepth == 0 || ! onMessageThread())
        return;

    // Flags and depth are cleared together before finishing, because commitGesture refuses to work
    // while the depth is above zero.
    std::fill (gestureOpen.begin(), gestureOpen.end(), false);
    gestureDepth = 0;
    gestureFinished();
}

void ParamUndo::setValueOutsideHistory (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    const auto wasApplying = applying;
    applying = true;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
    applying = wasApplying;

    const auto index = parameter.getParameterIndex();

    // The snapshot takes the new value too, so the next commit sees no difference for this
    // parameter. An excluded parameter maps to -1 and is skipped.
    if (! snapshot.empty() && juce::isPositiveAndBelow (index, (int) watchedIndexOf.size()))
        if (const auto watched = watchedIndexOf[(size_t) index]; juce::isPositiveAndBelow (watched, (int) snapshot.size()))
            snapshot[(size_t) watched] = parameter.getValue();
}

//==============================================================================
ParamUndo::Step::Step (ParamUndo& ownerToUse, std::vector<Change> changesToKeep)
    : owner (ownerToUse),
      changes (std::move (changesToKeep))
{
}

bool ParamUndo::Step::perform()
{
    // The change has already happened when the step is recorded.
    if (firstPerform)
    {
        firstPerform = false;
        return true;
    }

    owner.applyChanges (changes, true);
    return true;
}

bool ParamUndo::Step::undo()
{
    owner.applyChanges (changes, false);
    return true;
}

// The size only weighs steps against the manager's limit: three changes count 12 x 3 + 16 = 52
// units.
int ParamUndo::Step::getSizeInUnits()
{
    return 12 * (int) changes.size() + 16;
}

} // namespace vk05

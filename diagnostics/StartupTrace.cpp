/*
 * Collects timings from the audio callback and the message thread and writes them as stamped lines
 * to an attached stream. The audio thread leaves its figures in atomics, which the watchdog thread
 * empties about every 100 ms into a summary line. To time the message thread, the watchdog posts
 * one ping at a time and compares the moment it was sent with the moment it was answered. Stalls
 * of either kind are reported between summaries, and writers on different threads take turns
 * through lineLock.
 */
#include "diagnostics/StartupTrace.h"

#include "platform/AtomicMax.h"
#include "platform/Clock.h"

#include <juce_events/juce_events.h>

namespace vk05diag
{
namespace
{
    // Must differ from the -2 that WatchdogState starts with and from real clock times, since one
    // atomic carries all three meanings.
    constexpr double unanswered = -1.0;
} // namespace

StartupTrace::StartupTrace()
    : juce::Thread ("Vk-05 startup trace"),
      startMs (vk05platform::nowMilliseconds())
{
}

StartupTrace::~StartupTrace()
{
    // Comes first because a queued ping holds a raw pointer into this object; answerPing reads its
    // shared copy of this flag before touching that pointer.
    alive->exchange (false);
    signalThreadShouldExit();
    notify();

    const auto stopStartMs = vk05platform::nowMilliseconds();
    // The watchdog is stopped before the closing line and the stream's release, so that line comes
    // after the watchdog's own.
    stopThread (2000);

    write ("trace end (plug-in closed; trace thread took "
           + juce::String (vk05platform::nowMilliseconds() - stopStartMs, 1)
           + " ms to stop)");

    const juce::ScopedLock sl (lineLock);
    stream.reset();
}

//==============================================================================
juce::String StartupTrace::linePrefix (double elapsedMilliseconds)
{
    // Pads but doesn't cut: 1234.5 gets two leading spaces, while a longer number pushes the text
    // to the right.
    return juce::String (elapsedMilliseconds, 1).paddedLeft (' ', 8) + " ms  ";
}

void StartupTrace::write (const juce::String& text)
{
    // The stamp is read with the lock held, so lines from two threads land in the order of their
    // stamps.
    const juce::ScopedLock sl (lineLock);

    if (stream == nullptr)
        return;

    stream->writeText (linePrefix (elapsedMs()) + text + "\n", false, false, nullptr);
    // Flushed per line, so what was written before a hang has already left the stream's buffer.
    stream->flush();
}

void StartupTrace::writeLines (const juce::StringArray& lines)
{
    const juce::ScopedLock sl (lineLock);

    if (stream == nullptr)
        return;

    const auto prefix = linePrefix (elapsedMs());

    for (const auto& line : lines)
        stream->writeText (prefix + line + "\n", false, false, nullptr);

    stream->flush();
}

double StartupTrace::elapsedMs() const noexcept
{
    return vk05platform::nowMilliseconds() - startMs;
}

void StartupTrace::captureThreadSnapshot (juce::StringArray& out, const juce::String& name)
{
    out.add (name + ": snapshots are macOS only");
}

void StartupTrace::setOutputStream (std::unique_ptr<juce::OutputStream> newStream)
{
    // The old stream is destroyed under the lock, so no other thread can be halfway through a line
    // on it.
    const juce::ScopedLock sl (lineLock);
    stream = std::move (newStream);
}

bool StartupTrace::hasOutputStream() const
{
    const juce::ScopedLock sl (lineLock);
    return stream != nullptr;
}

//==============================================================================
void StartupTrace::recordAudioBlock (float blockUs, float lateUs, float budgetUs, bool overloaded) noexcept
{
    // The watchdog takes these maxima by exchange at any moment.
    vk05platform::raiseMax (maxAudioUs, blockUs);
    vk05platform::raiseMax (maxLateUs, lateUs);

    if (overloaded)
        overloads.fetch_add (1);

    blocks.fetch_add (1);
    audioThreadHandle.store (0);
    lastAudioMs.store (vk05platform::nowMilliseconds());
    // Microseconds to milliseconds; the watchdog adds 20 ms to this to decide when a gap counts as
    // a stall.
    blockMs.store (budgetUs / 1000.0f);
}

void StartupTrace::answerPing (PingCapture& capture)
{
    if (capture.alive == nullptr || ! capture.alive->load())
        return;

    if (capture.messageThreadHandle != nullptr)
        capture.messageThreadHandle->exchange (0);

    if (capture.answer != nullptr)
        capture.answer->exchange (vk05platform::nowMilliseconds());
}

void StartupTrace::sendPing (WatchdogState& state)
{
    // A new atomic for each ping, shared with the queued callback, so it outlives the watchdog's
    // state if the message is delivered late.
    state.answer = std::make_shared<std::atomic<double>> (unanswered);

    PingCapture capture { state.answer, alive, &messageThreadHandle };
    juce::MessageManager::callAsync ([capture]() mutable
                                     { answerPing (capture); });

    state.pingSentMs = vk05platform::nowMilliseconds();
}

//==============================================================================
void StartupTrace::run()
{
    WatchdogState state;

    while (! threadShouldExit())
        watchdogPass (state, 10);
}

void StartupTrace::watchdogPass (WatchdogState& state, int waitMilliseconds)
{
    const auto t = elapsedMs();

    if (t >= 20000.0 && ! state.announced)
    {
        state.announced = true;
        // Starts the heartbeat interval here: announced at 20 s, the first heartbeat is due from
        // 30 s.
        state.lastHeartbeatMs = t;
        write ("from here on: a line only when something is slow, plus a heartbeat every 10 s");
    }

    // Ping the message thread, unless the last ping is still waiting for its answer.
    const auto answer = state.answer->load();

    // An overdue ping counts before it is answered: one sent 35 ms ago raises msgMax to 35 and
    // sets msgSlow.
    if (answer == unanswered)
    {
        const auto waited = vk05platform::nowMilliseconds() - state.pingSentMs;
        state.msgMax = juce::jmax (state.msgMax, waited);
        state.msgSlow = state.msgSlow || waited > 20.0;
    }
    else
    {
        // The initial -2 fails this test, so the first pass sends a ping without recording a wait.
        if (answer >= 0.0)
            state.msgMax = juce::jmax (state.msgMax, answer - state.pingSentMs);

        sendPing (state);
    }

    // Audio.
    const auto audioMs = lastAudioMs.load();

    if (audioMs != state.lastSeenAudioMs)
    {
        state.audioSeen = true;
        state.lastSeenAudioMs = audioMs;
    }

    const auto now = vk05platform::nowMilliseconds();
    const auto gap = audioMs > 0.0 ? now - audioMs : 0.0;
    // Loaded again because sendPing may just have replaced the atomic; the wait then restarts near
    // zero.
    const auto msgWait = state.answer->load() == unanswered ? now - state.pingSentMs : 0.0;

    // With 10 ms blocks a stall begins once the gap passes 30 ms. From 2000 ms on, the host is
    // taken to have stopped, and audioSeen stays false until a new block arrives.
    const bool audioStall = state.audioSeen && gap > (double) blockMs.load() + 20.0 && gap < maxReportedAudioGapMs;
    const bool msgStall = msgWait > 20.0;

    if ((audioStall || msgStall) && state.reports < maxStallReports && t - state.lastReportMs > minReportIntervalMs)
    {
        state.reports += 1;
        state.lastReportMs = t;

        write ("STALL " + juce::String (state.reports) + ": "
               + (audioStall ? "audio stopped " + juce::String (juce::roundToInt (gap)) + " ms ago" : juce::String ("audio flowing"))
               + ", message thread "
               + (msgStall ? "not answering for " + juce::String (juce::roundToInt (msgWait)) + " ms" : juce::String ("answering"))
               + ". Snapshots:");

        juce::StringArray snapshots;

        if (messageThreadHandle.load() != 0)
            captureThreadSnapshot (snapshots, "main (message) thread");

        if (audioStall && audioThreadHandle.load() != 0)
            captureThreadSnapshot (snapshots, "audio thread (last to run Vk-05)");

        if (! threadShouldExit())
            writeLines (snapshots);

        state.inStall = true;
        // If both threads stall together, the audio decides when the stall is over.
        state.stallWasAudio = audioStall;
    }

    // A fresh ping is always unanswered for a moment, so the message thread
    // counts as answering again once its wait is back under the stall limit.
    if (state.inStall && (state.stallWasAudio ? gap < 40.0 : ! msgStall))
    {
        state.inStall = false;
        write ("STALL " + juce::String (state.reports) + " over ("
               + (state.stallWasAudio ? "audio is back" : "message thread answering again") + ")");
    }

    // A stopped host stops being reported.
    if (gap >= maxReportedAudioGapMs)
        state.audioSeen = false;

    wait (waitMilliseconds);

    // The time is read again because the wait above may have used up to waitMilliseconds since t
    // was taken.
    if (elapsedMs() - state.lastSummaryMs >= 100.0)
        writeSummary (state, t);
}

void StartupTrace::writeSummary (WatchdogState& state, double t)
{
    state.lastSummaryMs = elapsedMs();

    // Exchange reads and clears in one step, so a block that finishes meanwhile is counted in this
    // summary or the next, not lost.
    const auto audioMs = maxAudioUs.exchange (0.0f) / 1000.0f;
    const auto lateMs = maxLateUs.exchange (0.0f) / 1000.0f;
    const auto overloadCount = overloads.exchange (0);
    const auto blockCount = blocks.exchange (0);

    const bool slow = overloadCount > 0 || lateMs > 2.0f || state.msgMax > 20.0 || state.msgSlow;

    bool due = true;

    if (state.announced)
    {
        due = slow;

        // Only this branch restarts the interval; a SLOW line in between doesn't postpone the
        // heartbeat.
        if (t - state.lastHeartbeatMs >= 10000.0)
        {
            due = true;
            state.lastHeartbeatMs = t;
        }
    }

    if (due)
        write (juce::String (slow && state.announced ? "SLOW " : "S ")
               + "audio_ms " + juce::String (audioMs, 3)
               + " late " + juce::String (overloadCount)
               + " gap_ms " + juce::String (lateMs, 2)
               + " msg_ms " + (state.msgMax < 0.0 ? juce::String ("-") : juce::String (state.msgMax, 1))
               + " blocks " + juce::String (blockCount));

    // Negative means no wait measured yet, which the next summary prints as "-".
    state.msgMax = -1.0;
    state.msgSlow = false;
}
} // namespace vk05diag

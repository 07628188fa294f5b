/*
 * Drives a StartupTrace into a memory block and reads the written lines back, first for their
 * format and then for what the watchdog reports. Most watchdog tests start no thread: Rig calls
 * watchdogPass() by hand, advances the clock between passes and pumps the message loop to answer
 * pings. A pass judges the time since the last audio block and the age of the outstanding ping, so
 * the order of block(), answerPings(), the clock step and pass() decides what is reported. Real
 * time runs on beside the test clock, which is why measured times are checked against ranges.
 */
#include "diagnostics/StartupTrace.h"

#include "platform/Clock.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using vk05diag::StartupTrace;

namespace
{
constexpr int prefixLength = 13; // eight characters of time, then " ms  "

juce::StringArray linesOf (const juce::MemoryBlock& block)
{
    auto lines = juce::StringArray::fromLines (block.toString());
    lines.removeEmptyStrings (false);
    return lines;
}

// Holds for stamps of at most eight characters, that is up to 999999.9 ms; a longer one pushes the
// text to the right of the fixed cut.
double stampOf (const juce::String& line)
{
    return line.substring (0, 8).trim().getDoubleValue();
}

juce::String textOf (const juce::String& line)
{
    return line.substring (prefixLength);
}

bool hasValidPrefix (const juce::String& line)
{
    const auto stamp = line.substring (0, 8);
    // For "    12.3" the number is "12.3": its point is at index 2 of 4 characters, so exactly one
    // decimal follows, and the four characters before it must be spaces.
    const auto number = stamp.trimStart();

    return line.length() >= prefixLength
           && line.substring (8, prefixLength) == " ms  "
           && number.containsOnly ("0123456789.")
           && number.indexOfChar ('.') == number.length() - 2
           && stamp.substring (0, 8 - number.length()).containsOnly (" ");
}

/** A trace writing into a memory block, stepped by hand on the message thread. */
struct Rig
{
    Rig()
    {
        // The stream writes straight into output, so the lines can be read while the trace is
        // still alive.
        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
    }

    void pass() { trace.watchdogPass (state, 0); }

    // Lets the message thread answer the outstanding ping.
    void answerPings()
    {
        // An answer of -1 means the ping is still open. It is posted by a pass, so call this after
        // pass(). The limit of 500 turns keeps a lost ping from hanging the test.
        for (int i = 0; i < 500 && state.answer->load() == -1.0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // A failed ASSERT returns from this method only; the calling test goes on.
        ASSERT_NE (state.answer->load(), -1.0);
    }

    void block (bool overloaded = false, float us = 500.0f, float lateUs = 0.0f)
    {
        trace.recordAudioBlock (us, lateUs, budgetUs, overloaded);
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;

        for (const auto& line : linesOf (output))
            result.add (textOf (line));

        return result;
    }

    juce::StringArray textsStartingWith (const juce::String& start) const
    {
        juce::StringArray result;

        for (const auto& text : texts())
            if (text.startsWith (start))
                result.add (text);

        return result;
    }

    juce::StringArray stallReports() const
    {
        juce::StringArray result;

        // A recovery line such as "STALL 1 over (audio is back)" starts the same way, so the
        // ending picks out the reports.
        for (const auto& text : textsStartingWith ("STALL "))
            if (text.endsWith ("Snapshots:"))
                result.add (text);

        return result;
    }

    static constexpr float budgetUs = 512.0f * 1.0e6f / 48000.0f; // 10.67 ms

    // Declared before trace, so it is destroyed after it: the trace writes its last line from its
    // destructor and needs the block to exist still.
    juce::MemoryBlock output;
    StartupTrace trace;
    StartupTrace::WatchdogState state;
};

int msIn (const juce::String& text, const juce::String& before)
{
    // getIntValue() stops at the first character that is no digit, so "stopped 104 ms ago" gives
    // 104.
    return text.fromFirstOccurrenceOf (before, false, false).getIntValue();
}
} // namespace

//==============================================================================
TEST (StartupTrace, LinePrefixIsPaddedToEightCharacters)
{
    struct Case
    {
        double ms;
        const char* prefix;
    };

    // The value is rounded to one decimal and then padded: 0.96 becomes 1.0. A number wider than
    // eight characters is not cut, so the prefix of 7654321.0 is one longer.
    const Case cases[] = {
        { 12.3, "    12.3 ms  " },
        { 1234.5, "  1234.5 ms  " },
        { 0.0, "     0.0 ms  " },
        { 0.96, "     1.0 ms  " },
        { 99999.94, " 99999.9 ms  " },
        { 123456.7, "123456.7 ms  " },
        { 7654321.0, "7654321.0 ms  " },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StartupTrace::linePrefix (c.ms), juce::String (c.prefix)) << c.ms;
}

TEST (StartupTrace, WriteStampsEachLineWithElapsedTime)
{
    Rig rig;
    vk05platform::advanceClockForTesting (1234.5);
    rig.trace.write ("processor: constructed");
    rig.trace.write ("editor: window shown");

    const auto lines = linesOf (rig.output);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (rig.output.toString().endsWith ("editor: window shown\n"));

    for (const auto& line : lines)
    {
        EXPECT_TRUE (hasValidPrefix (line)) << line;
        EXPECT_GE (stampOf (line), 1234.5);
        // The clock was moved by 1234.5 ms; the other 100 ms allow for real time spent in the
        // test.
        EXPECT_LT (stampOf (line), 1334.5);
    }

    EXPECT_EQ (textOf (lines[0]), "processor: constructed");
    EXPECT_EQ (textOf (lines[1]), "editor: window shown");
    EXPECT_NEAR (rig.trace.elapsedMs(), stampOf (lines[1]), 100.0);
}

TEST (StartupTrace, WriteLinesSharesOnePrefix)
{
    Rig rig;
    vk05platform::advanceClockForTesting (42.0);
    rig.trace.writeLines ({ "first", "second", "", "fourth" });

    const auto lines = juce::StringArray::fromLines (rig.output.toString().trimCharactersAtEnd ("\n"));
    ASSERT_EQ (lines.size(), 4);

    const auto prefix = lines[0].substring (0, prefixLength);
    EXPECT_TRUE (hasValidPrefix (lines[0]));

    const char* expected[] = { "first", "second", "", "fourth" };

    // The prefix of the first line is expected on the others as well, so the time is read once for
    // the whole group. The empty entry still gives a line, made of the prefix alone.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lines[i], prefix + expected[i]);
}

TEST (StartupTrace, SnapshotsAreOneLinePerThread)
{
    juce::StringArray out;
    StartupTrace::captureThreadSnapshot (out, "main (message) thread");
    StartupTrace::captureThreadSnapshot (out, "audio thread (last to run Vk-05)");

    ASSERT_EQ (out.size(), 2);
    EXPECT_EQ (out[0], "main (message) thread: snapshots are macOS only");
    EXPECT_EQ (out[1], "audio thread (last to run Vk-05): snapshots are macOS only");
}

TEST (StartupTrace, WithoutStreamNothingIsWritten)
{
    juce::MemoryBlock output;

    {
        // The inner scope destroys the trace before the output is read. With its stream removed it
        // must not add its closing line either.
        StartupTrace trace;
        EXPECT_FALSE (trace.hasOutputStream());

        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
        EXPECT_TRUE (trace.hasOutputStream());
        trace.write ("before");
        trace.setOutputStream (nullptr);
        EXPECT_FALSE (trace.hasOutputStream());

        trace.write ("after");
        trace.writeLines ({ "after", "again" });

        // A watchdog pass with a stall to report stays silent too.
        StartupTrace::WatchdogState state;
        trace.recordAudioBlock (500.0f, 0.0f, 10000.0f, true);
        vk05platform::advanceClockForTesting (200.0);
        trace.watchdogPass (state, 0);
        vk05platform::advanceClockForTesting (600.0);
        trace.watchdogPass (state, 0);
        // Stalls are counted although nothing can be written. The gap is 200 ms at the first pass
        // and 800 ms at the second, 600 ms later, which is past the half second required between
        // reports.
        EXPECT_EQ (state.reports, 2);
    }

    const auto lines = linesOf (output);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (textOf (lines[0]), "before");
}

TEST (StartupTrace, DestructorWritesTraceEndLast)
{
    juce::MemoryBlock output;

    {
        // The thread is never started here, and the closing line is written all the same.
        StartupTrace trace;
        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
        trace.write ("closing: destructor body done");
    }

    const auto lines = linesOf (output);
    ASSERT_EQ (lines.size(), 2);

    const auto last = textOf (lines[1]);
    EXPECT_TRUE (last.startsWith ("trace end (plug-in closed; trace thread took ")) << last;
    EXPECT_TRUE (last.endsWith (" ms to stop)")) << last;

    const auto stopMs = last.fromFirstOccurrenceOf ("took ", false, false).upToFirstOccurrenceOf (" ms", false, false);
    EXPECT_TRUE (stopMs.containsOnly ("0123456789.")) << stopMs;
    EXPECT_EQ (stopMs.indexOfChar ('.'), stopMs.length() - 2) << stopMs;
}

//==============================================================================
TEST (StartupTraceWatchdog, AudioGapIsReportedAndRecovers)
{
    Rig rig;
    rig.block();
    rig.pass();
    rig.answerPings();
    rig.block();
    rig.pass();
    EXPECT_TRUE (rig.stallReports().isEmpty());

    // Answered before the clock moves. An open ping would age by the same 100 ms, and the message
    // thread would then count as blocked too.
    rig.answerPings();
    rig.block();
    vk05platform::advanceClockForTesting (100.0);
    rig.pass();

    auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_TRUE (stalls[0].startsWith ("STALL 1: audio stopped ")) << stalls[0];
    EXPECT_TRUE (stalls[0].endsWith (" ms ago, message thread answering. Snapshots:")) << stalls[0];
    EXPECT_GE (msIn (stalls[0], "stopped "), 100);
    EXPECT_LE (msIn (stalls[0], "stopped "), 500); // real time passes too on a loaded machine

    // Still stopped: no recovery yet, and no second report inside 500 ms.
    rig.answerPings();
    vk05platform::advanceClockForTesting (50.0);
    rig.pass();
    EXPECT_TRUE (rig.textsStartingWith ("STALL 1 over").isEmpty());
    EXPECT_EQ (rig.stallReports().size(), 1);

    rig.answerPings();
    // Audio counts as back once a pass finds a new block, so the recovery line needs both calls.
    rig.block();
    rig.pass();
    EXPECT_EQ (rig.textsStartingWith ("STALL 1 over"), juce::StringArray ("STALL 1 over (audio is back)"));
}

TEST (StartupTraceWatchdog, AudioGapLimits)
{
    struct Case
    {
        double gapMs;
        bool reported;
    };

    // The block lasts 10.67 ms, so a gap counts from 30.67 ms and up to 2 s.
    const Case cases[] = {
        { 25.0, false },
        { 35.0, true },
        { 1900.0, true },
        { 2100.0, false },
        { 10000.0, false },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case, so that the report count and the half second between reports
        // start afresh.
        Rig rig;
        rig.pass();
        rig.answerPings();
        rig.block();
        vk05platform::advanceClockForTesting (c.gapMs);
        rig.pass();

        EXPECT_EQ (rig.stallReports().size(), c.reported ? 1 : 0) << c.gapMs;
    }
}

TEST (StartupTraceWatchdog, StoppedHostIsNotReportedUntilAudioReturns)
{
    Rig rig;
    rig.pass();
    rig.answerPings();
    rig.block();

    // The first step jumps past the 2 s limit at once. The later ones are 600 ms each, so the
    // spacing between reports cannot be what keeps the watchdog silent.
    for (int i = 0; i < 5; ++i)
    {
        vk05platform::advanceClockForTesting (i == 0 ? 2500.0 : 600.0);
        rig.pass();
        rig.answerPings();
    }

    EXPECT_TRUE (rig.stallReports().isEmpty()) << rig.texts().joinIntoString ("\n");

    rig.block();
    // This pass sees the new block, which makes the gap after it count again. The report is
    // numbered 1, so the long stop used up no number.
    rig.pass();
    rig.answerPings();
    vk05platform::advanceClockForTesting (100.0);
    rig.pass();

    const auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1);
    EXPECT_TRUE (stalls[0].startsWith ("STALL 1: audio stopped ")) << stalls[0];
    EXPECT_GE (msIn (stalls[0], "stopped "), 100);
    EXPECT_LE (msIn (stalls[0], "stopped "), 500); // real time passes too on a loaded machine
}

TEST (StartupTraceWatchdog, BlockedMessageThreadIsReportedAndRecovers)
{
    Rig rig;
    rig.pass(); // sends the first ping, which nobody answers yet

    // No audio block is recorded in this test, and that alone is not taken for a gap: only the
    // ping, now 50 ms old, is reported.
    vk05platform::advanceClockForTesting (50.0);
    rig.pass();

    auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_TRUE (stalls[0].startsWith ("STALL 1: audio flowing, message thread not answering for ")) << stalls[0];
    EXPECT_TRUE (stalls[0].endsWith (" ms. Snapshots:")) << stalls[0];
    EXPECT_GE (msIn (stalls[0], "for "), 50);
    EXPECT_LE (msIn (stalls[0], "for "), 450); // real time passes too on a loaded machine

    // Still blocked.
    vk05platform::advanceClockForTesting (30.0);
    rig.pass();
    EXPECT_TRUE (rig.textsStartingWith ("STALL 1 over").isEmpty());

    rig.answerPings();
    rig.pass();
    EXPECT_EQ (rig.textsStartingWith ("STALL 1 over"), juce::StringArray ("STALL 1 over (message thread answering again)"));
}

TEST (StartupTraceWatchdog, ThirtyReportsAtMostAndHalfASecondApart)
{
    Rig rig;
    // Posts the ping that the loop answers first.
    rig.pass();

    // An audio gap of 300 ms every cycle, with audio back in between.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        rig.answerPings();
        // One cycle lasts 300 ms, so the next gap comes too soon after a report and the one after
        // it, at 600 ms, is reported. That offers about 50 reports in 100 cycles, more than the
        // limit allows.
        rig.block();
        rig.pass();
        rig.answerPings();
        vk05platform::advanceClockForTesting (300.0);
        rig.pass();
    }

    juce::StringArray stampedReports;

    for (const auto& line : linesOf (rig.output))
        if (textOf (line).startsWith ("STALL ") && textOf (line).endsWith ("Snapshots:"))
            stampedReports.add (line);

    ASSERT_EQ (stampedReports.size(), StartupTrace::maxStallReports);

    for (int i = 0; i < stampedReports.size(); ++i)
    {
        EXPECT_TRUE (textOf (stampedReports[i]).startsWith ("STALL " + juce::String (i + 1) + ": audio stopped ")) << stampedReports[i];

        // Both stamps are rounded to one decimal, so their difference can fall short by up to 0.1
        // ms.
        if (i > 0)
            EXPECT_GT (stampOf (stampedReports[i]) - stampOf (stampedReports[i - 1]), 500.0 - 0.1);
    }

    // The limit applies to reports only; the last one still gets its recovery line.
    EXPECT_EQ (rig.textsStartingWith ("STALL 30 over"), juce::StringArray ("STALL 30 over (audio is back)"));
}

//==============================================================================
TEST (StartupTraceWatchdog, SummaryCarriesTheAudioCounters)
{
    Rig rig;
    rig.block (false, 400.0f, 1000.0f);
    rig.block (true, 600.0f, 3000.0f);
    rig.block (false, 200.0f, 500.0f);
    vk05platform::advanceClockForTesting (150.0);
    rig.pass(); // the first pass has no ping answer to time

    // The space after the S keeps out lines that start with STALL or SLOW; the same 150 ms also
    // make an audio gap.
    const auto summaries = rig.textsStartingWith ("S ");
    ASSERT_EQ (summaries.size(), 1) << rig.texts().joinIntoString ("\n");
    // The longest block took 600 us, hence 0.600, and the largest lateness was 3000 us, hence
    // 3.00. One block was marked as overloaded, and the dash stands for a ping without an answer
    // yet.
    EXPECT_EQ (summaries[0], "S audio_ms 0.600 late 1 gap_ms 3.00 msg_ms - blocks 3");

    // The counters were taken: the next summary starts from zero.
    rig.answerPings();
    vk05platform::advanceClockForTesting (150.0);
    rig.pass();

    const auto next = rig.textsStartingWith ("S ");
    ASSERT_EQ (next.size(), 2);
    EXPECT_TRUE (next[1].startsWith ("S audio_ms 0.000 late 0 gap_ms ")) << next[1];
    EXPECT_TRUE (next[1].endsWith (" blocks 0")) << next[1];
    EXPECT_NE (next[1].fromFirstOccurrenceOf ("msg_ms ", false, false).upToFirstOccurrenceOf (" ", false, false), "-");
}

TEST (StartupTraceWatchdog, AfterTwentySecondsOnlySlowLinesAndHeartbeats)
{
    Rig rig;
    vk05platform::advanceClockForTesting (20000.0);
    rig.pass();

    EXPECT_EQ (rig.textsStartingWith ("from here on"),
               juce::StringArray ("from here on: a line only when something is slow, plus a heartbeat every 10 s"));

    // Each turn answers the last ping before it moves the clock, so the 200 ms do not count as a
    // slow message thread.
    auto quietPasses = [&rig] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            rig.answerPings();
            vk05platform::advanceClockForTesting (200.0);
            rig.pass();
        }
    };

    quietPasses (5);
    EXPECT_TRUE (rig.textsStartingWith ("S ").isEmpty()) << rig.texts().joinIntoString ("\n");
    EXPECT_TRUE (rig.textsStartingWith ("SLOW ").isEmpty());

    rig.answerPings();
    vk05platform::advanceClockForTesting (200.0);
    // Recorded after the clock step, so the block is fresh when the pass looks at it and its 6 ms
    // are what makes the line slow.
    rig.block (true, 6000.0f);
    rig.pass();

    const auto slow = rig.textsStartingWith ("SLOW ");
    ASSERT_EQ (slow.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_TRUE (slow[0].startsWith ("SLOW audio_ms 6.000 late 1 gap_ms ")) << slow[0];
    EXPECT_TRUE (slow[0].endsWith (" blocks 1")) << slow[0];

    // About 10 s after the announcement, one heartbeat.
    quietPasses (50);
    // Six passes of 200 ms and these fifty make 11.2 s since the announcement, enough for one
    // heartbeat and too little for a second. Heartbeats use the same "S " start as the early
    // summaries.
    EXPECT_EQ (rig.textsStartingWith ("S ").size(), 1) << rig.texts().joinIntoString ("\n");

    // A loaded machine may answer a ping slowly in real time; only the block is slow audio.
    int slowAudio = 0;

    for (const auto& line : rig.textsStartingWith ("SLOW "))
        slowAudio += line.startsWith ("SLOW audio_ms 6.000") ? 1 : 0;

    EXPECT_EQ (slowAudio, 1);
}

TEST (StartupTraceWatchdog, LatePingAnswerAfterTheTraceIsGoneDoesNothing)
{
    std::shared_ptr<std::atomic<double>> answer;

    {
        Rig rig;
        rig.pass(); // posts a ping
        // The shared pointer keeps the answer alive after the rig is gone, so it can be read once
        // the late ping has been delivered.
        answer = rig.state.answer;
    }

    // Gives the message loop time to run the ping that is still queued; it must leave the answer
    // at -1.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (answer->load(), -1.0);
}

TEST (StartupTraceWatchdog, RunningThreadPingsAndStopsPromptly)
{
    juce::MemoryBlock output;

    {
        StartupTrace trace;
        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
        trace.startThread();

        for (int i = 0; i < 25; ++i)
        {
            // The blocks keep the audio side busy while the loop below answers the pings from the
            // trace thread. Without that pumping no ping could be timed. In all it runs for about
            // 250 ms.
            trace.recordAudioBlock (300.0f, 0.0f, 10000.0f, false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    // Read only after the trace has been destroyed and its thread has stopped, so nothing writes
    // to the block any more.
    const auto lines = linesOf (output);
    ASSERT_GE (lines.size(), 2);

    bool timedPing = false;

    for (const auto& line : lines)
    {
        EXPECT_TRUE (hasValidPrefix (line)) << line;

        // A dash after msg_ms means no answer was measured; one summary with a number is enough.
        if (textOf (line).startsWith ("S ") && ! textOf (line).contains ("msg_ms -"))
            timedPing = true;
    }

    EXPECT_TRUE (timedPing) << lines.joinIntoString ("\n");

    const auto last = textOf (lines[lines.size() - 1]);
    ASSERT_TRUE (last.startsWith ("trace end (plug-in closed; trace thread took ")) << last;
    EXPECT_LT (last.fromFirstOccurrenceOf ("took ", false, false).getDoubleValue(), 2000.0);
}

/*
 * Steps a StartupTrace and its watchdog by hand and compares the text they write, line by line. In
 * most tests a Rig holds the clock still: a test records audio blocks, moves the clock, runs a
 * watchdog pass and pumps messages so that the ping sent by that pass gets its answer. Since no
 * other time goes by, stamps, gaps and round trips come out as exact numbers. The order of block,
 * pass, answer and clock step decides which stall is seen, so it cannot be shuffled. The last test
 * runs the real trace thread instead and reads its text through a lock.
 */
#include "diagnostics/StartupTrace.h"

#include "platform/Clock.h"
#include "support/FrozenClock.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using vk05diag::StartupTrace;

namespace
{
constexpr int prefixLength = 13; // eight characters of time, then " ms  "

juce::StringArray linesOf (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    // A closing line break leaves an empty entry at the end. With false, entries made of blanks
    // stay, so just the truly empty ones go.
    lines.removeEmptyStrings (false);
    return lines;
}

juce::StringArray linesOf (const juce::MemoryBlock& block)
{
    return linesOf (block.toString());
}

double stampOf (const juce::String& line)
{
    // Reads the eight padded characters in front of " ms", so "   600.0" gives 600. This holds up
    // to 999999.9 ms; a longer stamp takes a ninth character.
    return line.substring (0, 8).trim().getDoubleValue();
}

juce::String textOf (const juce::String& line)
{
    return line.substring (prefixLength);
}

bool hasValidPrefix (const juce::String& line)
{
    const auto stamp = line.substring (0, 8);
    // For "    12.3" the number is "12.3": its point sits at index 2 = 4 - 2, which means one
    // decimal, and the 8 - 4 characters before it must be blanks. A stamp of blanks alone fails,
    // because a missing point gives -1 and not -2.
    const auto number = stamp.trimStart();

    return line.length() >= prefixLength
           && line.substring (8, prefixLength) == " ms  "
           && number.containsOnly ("0123456789.")
           && number.indexOfChar ('.') == number.length() - 2
           && stamp.substring (0, 8 - number.length()).containsOnly (" ");
}

/** A trace writing into a memory block, stepped by hand on the message thread
    with the clock held still: time moves only when the test moves it.
*/
struct Rig
{
    Rig()
    {
        // The stream writes into the rig's own block, which tests can read while the trace is
        // still alive; false starts the block afresh instead of appending.
        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
    }

    void pass() { trace.watchdogPass (state, 0); }

    // Lets the message thread answer the outstanding ping.
    void answerPings()
    {
        // An answer of -1 marks a ping still waiting. The loop ends as soon as the message thread
        // has stored a time, or after 500 turns. The ASSERT below leaves this method only; the
        // calling test goes on.
        for (int i = 0; i < 500 && state.answer->load() == -1.0; ++i)
            vk05test::pumpMessages (1);

        ASSERT_NE (state.answer->load(), -1.0);
    }

    // By default a block that ran for 500 us, came on time and was not overloaded, so a test names
    // just what it wants to be unusual.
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

    // Both ends of the text are needed: "STALL 1 over (audio is back)" starts like a report but
    // does not end in "Snapshots:".
    juce::StringArray stallReports() const
    {
        juce::StringArray result;

        for (const auto& text : textsStartingWith ("STALL "))
            if (text.endsWith ("Snapshots:"))
                result.add (text);

        return result;
    }

    static constexpr float budgetUs = 512.0f * 1.0e6f / 48000.0f; // 10.67 ms

    // Declared first so that the clock already stands still when the trace is built and takes its
    // start time.
    vk05test::FrozenClock clock;
    // Must stay above trace: members are destroyed in reverse order, and the trace's destructor
    // still writes its end line into this block.
    juce::MemoryBlock output;
    StartupTrace trace;
    StartupTrace::WatchdogState state;
};

/** Text the trace thread writes while the test reads it. */
struct SharedText
{
    // Hands out a copy taken under the lock, so the caller can split it into lines while the trace
    // thread goes on appending.
    juce::String read() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

    juce::CriticalSection lock;
    juce::String text;
};

// The trace owns and destroys the stream, while the shared pointer keeps the text alive for the
// test to read after the trace is gone.
struct SharedTextStream final : juce::OutputStream
{
    explicit SharedTextStream (std::shared_ptr<SharedText> targetToUse) : target (std::move (targetToUse)) {}

    bool write (const void* data, size_t numBytes) override
    {
        const juce::ScopedLock sl (target->lock);
        // Appends under the same lock that read() takes. Each call is decoded on its own, so a
        // write has to carry whole UTF-8 characters.
        target->text += juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);
        return true;
    }

    void flush() override {}
    juce::int64 getPosition() override { return 0; }
    bool setPosition (juce::int64) override { return false; }

    std::shared_ptr<SharedText> target;
};
} // namespace

//==============================================================================
TEST (StartupTrace, LinePrefixIsPaddedToEightCharacters)
{
    struct Case
    {
        double ms;
        const char* prefix;
    };

    // Eight characters is the least width, not a limit: 7654321.0 takes nine and pushes the rest
    // along. Values are rounded to one decimal, so 0.96 becomes 1.0 and 99999.94 becomes 99999.9.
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
    // Moved after the rig is built, so the whole step counts as elapsed time. Both writes then
    // carry the same stamp.
    vk05platform::advanceClockForTesting (1234.5);
    rig.trace.write ("processor: constructed");
    rig.trace.write ("editor: window shown");

    const auto lines = linesOf (rig.output);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (rig.output.toString().endsWith ("editor: window shown\n"));

    for (const auto& line : lines)
        EXPECT_EQ (line.substring (0, prefixLength), "  1234.5 ms  ") << line;

    EXPECT_EQ (textOf (lines[0]), "processor: constructed");
    EXPECT_EQ (textOf (lines[1]), "editor: window shown");
    EXPECT_EQ (rig.trace.elapsedMs(), 1234.5);
}

TEST (StartupTrace, WriteLinesSharesOnePrefix)
{
    Rig rig;
    vk05platform::advanceClockForTesting (42.0);
    rig.trace.writeLines ({ "first", "second", "", "fourth" });

    // Takes off just the closing line break, so the third line, a prefix with no text after it,
    // still counts as one of the four.
    const auto lines = juce::StringArray::fromLines (rig.output.toString().trimCharactersAtEnd ("\n"));
    ASSERT_EQ (lines.size(), 4);

    const auto prefix = lines[0].substring (0, prefixLength);
    EXPECT_EQ (prefix, "    42.0 ms  ");

    const char* expected[] = { "first", "second", "", "fourth" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lines[i], prefix + expected[i]);
}

TEST (StartupTrace, SnapshotsAreOneLinePerThread)
{
    juce::StringArray out;
    // Needs no trace object: each call appends one line to the array, made of the given name, a
    // colon and, here, the note that stands where a snapshot would be.
    StartupTrace::captureThreadSnapshot (out, "main (message) thread");
    StartupTrace::captureThreadSnapshot (out, "audio thread (last to run Vk-05)");

    ASSERT_EQ (out.size(), 2);
    EXPECT_EQ (out[0], "main (message) thread: snapshots are macOS only");
    EXPECT_EQ (out[1], "audio thread (last to run Vk-05): snapshots are macOS only");
}

TEST (StartupTrace, WithoutStreamNothingIsWritten)
{
    // Lives outside the inner scope so that it can be read after the trace is destroyed. The
    // single line found then shows that the destructor, too, wrote nothing once the stream was
    // taken away.
    juce::MemoryBlock output;

    {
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
        // The gap is 200 ms at the first pass and 800 ms at the second. The passes lie more than
        // 500 ms apart, so both report, and state.reports counts them even though no stream takes
        // the text.
        trace.recordAudioBlock (500.0f, 0.0f, 10000.0f, true);
        vk05platform::advanceClockForTesting (200.0);
        trace.watchdogPass (state, 0);
        vk05platform::advanceClockForTesting (600.0);
        trace.watchdogPass (state, 0);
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
        StartupTrace trace;
        trace.setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));
        trace.write ("closing: destructor body done");
    }

    const auto lines = linesOf (output);
    ASSERT_EQ (lines.size(), 2);

    const auto last = textOf (lines[1]);
    EXPECT_TRUE (last.startsWith ("trace end (plug-in closed; trace thread took ")) << last;
    EXPECT_TRUE (last.endsWith (" ms to stop)")) << last;

    // Cuts the number out from between "took " and " ms"; the checks below want digits with
    // exactly one decimal.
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

    // Answering before the clock moves makes the round trip 0 ms. A ping left open for the next
    // 100 ms would make the message thread look stuck as well, and the report would no longer name
    // audio alone.
    rig.answerPings();
    rig.block();
    vk05platform::advanceClockForTesting (100.0);
    rig.pass();

    auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_EQ (stalls[0], "STALL 1: audio stopped 100 ms ago, message thread answering. Snapshots:");

    // Still stopped: no recovery yet, and no second report inside 500 ms.
    rig.answerPings();
    // Now 150 ms since the last block, but just 50 ms since the report, so the stall goes on
    // without a new line.
    vk05platform::advanceClockForTesting (50.0);
    rig.pass();
    EXPECT_TRUE (rig.textsStartingWith ("STALL 1 over").isEmpty());
    EXPECT_EQ (rig.stallReports().size(), 1);

    rig.answerPings();
    // A new block alone does not close the stall; the pass after it notices the block and writes
    // the line.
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
        // A new rig for every case starts the report count and the 500 ms spacing over, so no case
        // can silence the next.
        Rig rig;
        rig.pass();
        rig.answerPings();
        // Recorded after the ping is answered and right before the clock moves, so the gap equals
        // gapMs and audio is the only thing that can stall.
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

    for (int i = 0; i < 5; ++i)
    {
        // The first step goes past the 2 s limit at once. The later steps of 600 ms exceed the 500
        // ms spacing between reports, so it is the length of the gap, 4900 ms in the end, that
        // keeps the watchdog quiet.
        vk05platform::advanceClockForTesting (i == 0 ? 2500.0 : 600.0);
        rig.pass();
        rig.answerPings();
    }

    EXPECT_TRUE (rig.stallReports().isEmpty()) << rig.texts().joinIntoString ("\n");

    // One block is enough to arm the gap check again, and the next stall is number 1 because none
    // was counted while the host stood still.
    rig.block();
    rig.pass();
    rig.answerPings();
    vk05platform::advanceClockForTesting (100.0);
    rig.pass();

    const auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1);
    EXPECT_EQ (stalls[0], "STALL 1: audio stopped 100 ms ago, message thread answering. Snapshots:");
}

TEST (StartupTraceWatchdog, BlockedMessageThreadIsReportedAndRecovers)
{
    Rig rig;
    rig.pass(); // sends the first ping, which nobody answers yet

    // No block has been recorded in this test, which the watchdog treats as audio flowing, so the
    // open ping is the only cause it can name.
    vk05platform::advanceClockForTesting (50.0);
    rig.pass();

    auto stalls = rig.stallReports();
    ASSERT_EQ (stalls.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_EQ (stalls[0], "STALL 1: audio flowing, message thread not answering for 50 ms. Snapshots:");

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
    rig.pass();

    // An audio gap of 300 ms every cycle, with audio back in between.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        // Each cycle answers the ping of the pass before, plays a block, lets a pass see the audio
        // return, answers again and then leaves 300 ms of silence for the second pass to find.
        rig.answerPings();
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

    // The 100 cycles hold 100 gaps. With every second one too close to the last report, 50 could
    // be written, so the count stops at the limit and not for lack of stalls.
    ASSERT_EQ (stampedReports.size(), StartupTrace::maxStallReports);

    for (int i = 0; i < stampedReports.size(); ++i)
    {
        EXPECT_TRUE (textOf (stampedReports[i]).startsWith ("STALL " + juce::String (i + 1) + ": audio stopped ")) << stampedReports[i];

        // A gap every 300 ms, and reports more than 500 ms apart: every second gap.
        if (i > 0)
            EXPECT_EQ (stampOf (stampedReports[i]) - stampOf (stampedReports[i - 1]), 600.0);
    }

    // The limit applies to reports, not to their endings: the last stall reported still gets its
    // closing line.
    EXPECT_EQ (rig.textsStartingWith ("STALL 30 over"), juce::StringArray ("STALL 30 over (audio is back)"));
}

//==============================================================================
TEST (StartupTraceWatchdog, SummaryCarriesTheAudioCounters)
{
    Rig rig;
    // The summary takes the longest run (600 us, printed as 0.600), the number of overloaded
    // blocks (1), the greatest lateness (3000 us, printed as 3.00) and the number of blocks (3).
    rig.block (false, 400.0f, 1000.0f);
    rig.block (true, 600.0f, 3000.0f);
    rig.block (false, 200.0f, 500.0f);
    vk05platform::advanceClockForTesting (150.0);
    rig.pass(); // the first pass has no ping answer to time

    // The blank after the S matters: the 150 ms gap also counts as a stall, and its lines start
    // with "STALL".
    const auto summaries = rig.textsStartingWith ("S ");
    ASSERT_EQ (summaries.size(), 1) << rig.texts().joinIntoString ("\n");
    EXPECT_EQ (summaries[0], "S audio_ms 0.600 late 1 gap_ms 3.00 msg_ms - blocks 3");

    // The counters were taken: the next summary starts from zero.
    rig.answerPings();
    vk05platform::advanceClockForTesting (150.0);
    rig.pass();

    const auto next = rig.textsStartingWith ("S ");
    ASSERT_EQ (next.size(), 2);
    // msg_ms has changed from a dash to 0.0, because this time a ping was answered, and without
    // the clock moving.
    EXPECT_EQ (next[1], "S audio_ms 0.000 late 0 gap_ms 0.00 msg_ms 0.0 blocks 0");
}

TEST (StartupTraceWatchdog, AfterTwentySecondsOnlySlowLinesAndHeartbeats)
{
    Rig rig;
    // The first pass happens at 20 s already, so the trace goes straight to its quieter phase and
    // announces that once.
    vk05platform::advanceClockForTesting (20000.0);
    rig.pass();

    EXPECT_EQ (rig.textsStartingWith ("from here on"),
               juce::StringArray ("from here on: a line only when something is slow, plus a heartbeat every 10 s"));

    // One turn answers the last ping before the clock moves, so msg_ms stays at 0.0 and nothing
    // counts as slow. Five turns make 1 s, fifty make 10 s.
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
    // Recorded after the clock step, so the block is fresh when the pass looks and no stall mixes
    // in.
    rig.block (true, 6000.0f);
    rig.pass();

    EXPECT_EQ (rig.textsStartingWith ("SLOW "), juce::StringArray ("SLOW audio_ms 6.000 late 1 gap_ms 0.00 msg_ms 0.0 blocks 1"));

    // 10 s after the announcement, one heartbeat, and nothing else slow.
    quietPasses (50);
    // The passes so far add up to 1 s + 0.2 s + 10 s = 11.2 s since the announcement: past the
    // first heartbeat at 10 s and short of a second at 20 s.
    EXPECT_EQ (rig.textsStartingWith ("S "), juce::StringArray ("S audio_ms 0.000 late 0 gap_ms 0.00 msg_ms 0.0 blocks 0"));
    EXPECT_EQ (rig.textsStartingWith ("SLOW ").size(), 1);
}

TEST (StartupTraceWatchdog, LatePingAnswerAfterTheTraceIsGoneDoesNothing)
{
    std::shared_ptr<std::atomic<double>> answer;

    {
        Rig rig;
        rig.pass(); // posts a ping
        // A second owner keeps the answer alive after the rig and its trace are destroyed, so the
        // test can still read it.
        answer = rig.state.answer;
    }

    // The ping is still in the message queue and gets its turn here, with the trace gone. An
    // answer still at -1 shows that it wrote nothing.
    vk05test::pumpMessages (20);
    EXPECT_EQ (answer->load(), -1.0);
}

TEST (StartupTraceWatchdog, RunningThreadPingsAndStopsPromptly)
{
    const auto output = std::make_shared<SharedText>();

    {
        StartupTrace trace;
        trace.setOutputStream (std::make_unique<SharedTextStream> (output));
        trace.startThread();

        // Runs until a summary times an answered ping, however slowly the machine goes.
        const auto timedPing = [&output]
        {
            for (const auto& line : linesOf (output->read()))
                if (textOf (line).startsWith ("S ") && ! textOf (line).contains ("msg_ms -"))
                    return true;

            return false;
        };

        // Each turn records a block so that audio keeps flowing, and pumps messages so that the
        // thread's ping can be answered. The turn limit ends the loop if no timed summary ever
        // comes.
        for (int i = 0; i < 30000 && ! timedPing(); ++i)
        {
            trace.recordAudioBlock (300.0f, 0.0f, 10000.0f, false);
            vk05test::pumpMessages (1);
        }

        EXPECT_TRUE (timedPing()) << output->read();
    }

    const auto lines = linesOf (output->read());
    ASSERT_GE (lines.size(), 2);

    for (const auto& line : lines)
        EXPECT_TRUE (hasValidPrefix (line)) << line;

    // Stopped by asking, not by force at the 2 s limit.
    const auto last = textOf (lines[lines.size() - 1]);
    ASSERT_TRUE (last.startsWith ("trace end (plug-in closed; trace thread took ")) << last;
    // getDoubleValue reads the number at the front and ignores the " ms to stop)" after it.
    EXPECT_LT (last.fromFirstOccurrenceOf ("took ", false, false).getDoubleValue(), 2000.0);
}

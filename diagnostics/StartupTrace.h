#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vk05diag
{
/** Time-stamped trace lines ("area: event") and a watchdog that reports
    stalls of the audio callback and the message thread.

    Without an output stream every write is a no-op, and the watchdog thread
    only runs when someone starts it; the audio counters are plain atomics so
    the audio thread never takes the line lock.
*/
class StartupTrace : public juce::Thread
{
public:
    StartupTrace();
    ~StartupTrace() override;

    //==============================================================================
    /** Writes one line, "<time> ms  <text>", when a stream is attached. Any thread. */
    void write (const juce::String& text);

    /** Writes every line with one shared time prefix and one flush. Any thread. */
    void writeLines (const juce::StringArray& lines);

    /** The stamp in front of every line: the time with one decimal, padded to
        eight characters, then " ms  ".
    */
    static juce::String linePrefix (double elapsedMilliseconds);

    /** Milliseconds since the trace was made. */
    double elapsedMs() const noexcept;

    /** Appends one line describing the named thread's state. */
    static void captureThreadSnapshot (juce::StringArray& out, const juce::String& name);

    /** Hands the trace a stream to write to (or none); the trace owns it. */
    void setOutputStream (std::unique_ptr<juce::OutputStream> newStream);
    bool hasOutputStream() const;

    //==============================================================================
    /** Fed by the processor's block timer at the end of every block. Audio
        thread: touches atomics only.
    */
    void recordAudioBlock (float blockUs, float lateUs, float budgetUs, bool overloaded) noexcept;

    //==============================================================================
    /** What a ping carries to the message thread. */
    struct PingCapture
    {
        std::shared_ptr<std::atomic<double>> answer;
        std::shared_ptr<std::atomic<bool>> alive;
        std::atomic<int64_t>* messageThreadHandle = nullptr;
    };

    /** The message thread's side of a ping; does nothing once the trace is gone. */
    static void answerPing (PingCapture& capture);

    //==============================================================================
    /** Everything the watchdog loop carries from one pass to the next. */
    struct WatchdogState
    {
        // -2 before the first ping, -1 while a ping is unanswered, else the answer time in ms.
        std::shared_ptr<std::atomic<double>> answer = std::make_shared<std::atomic<double>> (-2.0);
        bool announced = false;
        int reports = 0;
        double lastReportMs = -1.0e9;
        bool inStall = false;
        bool stallWasAudio = false;
        bool audioSeen = false;
        double lastSeenAudioMs = 0.0;
        double msgMax = -1.0;
        bool msgSlow = false;
        double lastSummaryMs = 0.0;
        double lastHeartbeatMs = 0.0;
        double pingSentMs = 0.0;
    };

    /** One pass of the watchdog loop: checks, a wait of up to waitMilliseconds
        on the thread's event, then the summary.
    */
    void watchdogPass (WatchdogState& state, int waitMilliseconds);

    /** The watchdog loop. */
    void run() override;

    static constexpr int maxStallReports = 30;
    static constexpr double minReportIntervalMs = 500.0;
    static constexpr double maxReportedAudioGapMs = 2000.0;

private:
    void sendPing (WatchdogState& state);
    void writeSummary (WatchdogState& state, double t);

    juce::CriticalSection lineLock;
    std::unique_ptr<juce::OutputStream> stream;
    const double startMs;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    std::atomic<float> maxAudioUs { 0.0f };
    std::atomic<float> maxLateUs { 0.0f };
    std::atomic<int> overloads { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<int64_t> audioThreadHandle { 0 };
    std::atomic<int64_t> messageThreadHandle { 0 };

    // Written by the audio thread, read by the watchdog.
    std::atomic<double> lastAudioMs { 0.0 };
    std::atomic<float> blockMs { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupTrace)
};
} // namespace vk05diag

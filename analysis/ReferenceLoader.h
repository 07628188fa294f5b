#pragma once

#include "analysis/ReferenceProfile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velk
{
/** Registers the audio formats that reference files are read with. What a
    drop or the chooser accepts comes from the same registration, so the two
    always agree.
*/
void registerReferenceFormats (juce::AudioFormatManager& formats);

/** Reads a reference song on its own thread, checks it, decodes it to mono,
    measures its long-term spectrum and hands the profile to onMeasured.

    One measurement per start; the thread ends after it.
*/
class ReferenceLoader : public juce::Thread
{
public:
    enum class State : int
    {
        idle = 0, // also after a delivered profile
        measuring = 1,
        failed = 2
    };

    static constexpr int stopTimeoutMs = 4000;
    static constexpr juce::int64 maxFileBytes = 300 * 1024 * 1024;
    static constexpr double maxSeconds = 1200.0;

    ReferenceLoader();
    ~ReferenceLoader() override;

    /** Message thread: stops a running measurement and measures the file at path. */
    void start (const juce::String& newPath);

    void run() override;

    /** Records a failure: the text under the lock, then the state failed. */
    void setError (const juce::String& text);

    /** Stops a running measurement and waits for it; a state of measuring becomes idle. */
    void stopMeasuring();

    juce::String getErrorText() const;
    juce::String getDisplayName() const;

    State getState() const noexcept { return (State) state.load(); }
    float getProgress() const noexcept { return progress.load(); }

    /** A failure the user has seen goes back to idle; a measurement that has
        just started is left alone.
    */
    void clearFailure() noexcept
    {
        int expected = (int) State::failed;
        state.compare_exchange_strong (expected, (int) State::idle);
    }

    /** Called on the loader thread with each measured profile. */
    std::function<void (std::shared_ptr<ReferenceProfile>)> onMeasured;

    /** Called on the message thread by start, after the previous measurement
        has stopped and before the new one begins.
    */
    std::function<void()> onStarting;

    mutable juce::SpinLock lock; // guards the three strings
    juce::String path;
    juce::String displayName;
    juce::String errorText;
    std::atomic<int> state { (int) State::idle };
    std::atomic<float> progress { 0.0f };

private:
    void fail (const juce::String& text);
    void measure (juce::AudioFormatReader& reader);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceLoader)
};
} // namespace velk

/*
 * Checks the editor's undo and redo keys, Escape on an open list, the names the click log gives,
 * and how a click and a file drag are taken, by calling the handlers directly. Edits go in through
 * the parameter as whole gestures, and a key press is judged by what keyPressed returns and by the
 * parameter value, the list or the trace text afterwards. The trace is read through a stream that
 * it owns, while the text behind that stream is shared with the test.
 */
#include "tests/editor/EditorTestAccess.h"

using namespace vk05edtest;

namespace
{
/** A stream the trace can write to from any thread while the test reads it. */
struct SharedTextStream : juce::OutputStream
{
    struct Text
    {
        juce::CriticalSection lock;
        juce::String text;
    };

    // Takes a share of the text, so the text outlives whichever of the stream and the test goes
    // first.
    explicit SharedTextStream (std::shared_ptr<Text> t) : shared (std::move (t)) {}

    bool write (const void* data, size_t bytes) override
    {
        const juce::ScopedLock sl (shared->lock);
        shared->text += juce::String::fromUTF8 (static_cast<const char*> (data), (int) bytes);
        written += (juce::int64) bytes;
        return true;
    }

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return written; }

    std::shared_ptr<Text> shared;
    juce::int64 written = 0;
};

/** Attaches a stream to the processor's trace and reads what was written. */
struct TraceCapture
{
    // The trace takes the stream over, so only the text is kept here. The member below is
    // initialised before this body runs, so the stream never starts with a null text.
    explicit TraceCapture (Vk05AudioProcessor& p) { p.getTrace()->setOutputStream (std::make_unique<SharedTextStream> (shared)); }

    // Returns a copy made under the lock, so a search of it is not disturbed by a write that comes
    // meanwhile.
    juce::String text() const
    {
        const juce::ScopedLock sl (shared->lock);
        return shared->text;
    }

    std::shared_ptr<SharedTextStream::Text> shared = std::make_shared<SharedTextStream::Text>();
};

juce::KeyPress key (int code, int modifiers)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

/** One finished edit, as a click or a whole drag makes it, committed as one undo step. */
void edit (Vk05AudioProcessor& p, const char* id, float normalised)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    vk05test::pumpMessages (20);
}

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
} // namespace

TEST (EditorUndoKeys, ModifierTable)
{
    struct Case
    {
        int code, modifiers;
        bool used;
        // It describes the value after this row, whether or not this row changed it.
        bool earlier; // the gain afterwards: the first edit's value, else the second's
        const char* what;
    };

    // The rows share one editor and one history, so their order matters. The gain starts at the
    // second value and the first three rows leave it there; Ctrl+z takes it to the first,
    // Ctrl+Shift+Z back to the second, Ctrl+Z to the first again, where the last row must leave
    // it.
    const Case cases[] = {
        { 'z', 0, false, false, "plain z" },
        { 'z', alt, false, false, "Alt+z" },
        { 'z', ctrl | alt, false, false, "Ctrl+Alt+z" },
        { 'z', ctrl, true, true, "Ctrl+z undoes" },
        { 'Z', ctrl | shift, true, false, "Ctrl+Shift+Z redoes" },
        { 'Z', ctrl, true, true, "Ctrl+Z undoes" },
        { 'x', ctrl, false, true, "another letter" },
    };

    EditorFixture f;
    auto& p = *f.processor;
    auto* gain = p.parameters.getParameter ("b2_gain");
    edit (p, "b2_gain", 0.6f);
    // Reading the value back, rather than using 0.6, lets the table compare with exact equality.
    const float first = gain->getValue(); // snapped to the parameter's steps
    edit (p, "b2_gain", 0.8f);
    const float second = gain->getValue();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (f.editor->keyPressed (key (c.code, c.modifiers)), c.used);
        vk05test::pumpMessages (10);
        EXPECT_EQ (gain->getValue(), c.earlier ? first : second);
    }
}

TEST (EditorUndoKeys, EmptyHistoryIsUsedAndTraced)
{
    EditorFixture f;
    TraceCapture trace (*f.processor);

    // The key counts as used even with nothing to undo, so a true result alone does not show that
    // anything changed; the trace text tells the two apart.
    EXPECT_TRUE (f.editor->keyPressed (key ('z', ctrl)));
    EXPECT_TRUE (f.editor->keyPressed (key ('z', ctrl | shift)));
    EXPECT_TRUE (trace.text().contains ("undo (nothing to undo)"));
    EXPECT_TRUE (trace.text().contains ("redo (nothing to redo)"));
}

TEST (EditorUndoKeys, AStateLoadForgetsTheHistory)
{
    EditorFixture f;
    auto& p = *f.processor;
    edit (p, "b4_gain", 0.7f);

    // Saving and loading the same state puts a finished edit in the history first, so an empty
    // history afterwards comes from the load.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());

    // Attached after the load, so the text searched below comes from the key press and not from
    // the edit.
    TraceCapture trace (p);
    EXPECT_TRUE (f.editor->keyPressed (key ('z', ctrl)));
    EXPECT_TRUE (trace.text().contains ("undo (nothing to undo)"));
}

TEST (EditorKeys, EscapeReachesAnOpenList)
{
    EditorFixture f;
    auto& menu = Access::focusMenu (*f.editor);

    EXPECT_FALSE (f.editor->keyPressed (key (juce::KeyPress::escapeKey, 0))); // nothing open: not ours

    menu.show ({ 10, 10, 100, 20 }, { "Mix", "Vocal" }, {}, nullptr);
    ASSERT_TRUE (menu.isVisible());
    // Escape with a modifier is left unused and the list stays open; only the plain key closes it.
    EXPECT_FALSE (f.editor->keyPressed (key (juce::KeyPress::escapeKey, shift)));
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (f.editor->keyPressed (key (juce::KeyPress::escapeKey, 0)));
    EXPECT_FALSE (menu.isVisible());
}

TEST (EditorClicks, ClickLogNamesTheComponent)
{
    juce::Slider withTip, named, bare;
    withTip.setTooltip ("Band frequency. Drag the node on the graph, or turn this.");
    named.setName ("knob");
    juce::Component plain;

    // The tooltip up to its first full stop comes first, then the component's name, then its class
    // written without the colons.
    EXPECT_EQ (Editor::ClickLog::nameOf (withTip), "Band frequency");
    EXPECT_EQ (Editor::ClickLog::nameOf (named), "knob");
    EXPECT_EQ (Editor::ClickLog::nameOf (bare), "juceSlider");
    EXPECT_EQ (Editor::ClickLog::nameOf (plain), "juceComponent");

    // Sixty characters without a full stop are cut to 40, which bounds the length of a log entry.
    juce::Slider longTip;
    longTip.setTooltip (juce::String::repeatedString ("a", 60));
    EXPECT_EQ (Editor::ClickLog::nameOf (longTip).length(), 40);
}

TEST (EditorClicks, ClicksBeforeTheWindowIsShownLeaveTheFocus)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& content = Access::content (e);

    Access::clickFocus (e).mouseDown (vk05uitest::mouseEventAt (content, { 300.0f, 300.0f }));
    EXPECT_FALSE (e.hasKeyboardFocus (false));
    // The editor does accept focus, so the missing focus above is not merely an editor that
    // refuses it.
    EXPECT_TRUE (e.getWantsKeyboardFocus());
}

TEST (EditorClicks, FileDragLightsTheStrip)
{
    EditorFixture f;
    auto& e = *f.editor;
    e.fileDragEnter ({ "/tmp/a.wav" }, 10, 10);
    EXPECT_TRUE (Access::strip (e).fileDragOver);
    e.fileDragExit ({ "/tmp/a.wav" });
    EXPECT_FALSE (Access::strip (e).fileDragOver);
}

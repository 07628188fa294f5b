/*
 * Handles the undo and redo keys, the hover highlight for dragged files, and two mouse listeners.
 * ClickFocus gives the editor the keyboard focus that keyPressed relies on, while ClickLog traces
 * what was pressed and where. The editor's constructor registers both listeners for the whole
 * component tree, so they also see presses on nested children.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "platform/Clock.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace
{
void trace (Vk05AudioProcessor& p, const juce::String& text)
{
    if (auto* t = p.getTrace())
        t->write (text);
}

juce::String demangledTypeName (const juce::Component& component)
{
    const char* mangled = typeid (component).name();
    int status = 0;
    char* readable = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
    const juce::String name (status == 0 && readable != nullptr ? readable : mangled);
    // __cxa_demangle allocates its result with malloc, so it is released with free once the String
    // holds a copy; free accepts null if demangling failed.
    std::free (readable);
    return name;
}
} // namespace

//==============================================================================
bool Vk05AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // An open list closes on Escape before anything else sees the key.
    if (focusMenu.isVisible() && focusMenu.keyPressed (key))
        return true;

    const auto mods = key.getModifiers();

    // Lower-casing lets Z match with or without Shift, which only chooses redo. Other keys return
    // false and stay available to whoever handles them next.
    if (! mods.isCommandDown() || mods.isAltDown() || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) != 'z')
        return false;

    const bool redo = mods.isShiftDown();
    auto& undo = processor.getUndo();

    // Undoing under the user's hand would fight the drag, so the key is dropped
    // while this window's knobs or graph hold a gesture. Gestures that others
    // began (a host, a control surface) do not hold it back.
    if (knobGestures.anyOpen() || graph.isHoldingGestures())
    {
        trace (processor, juce::String (redo ? "redo" : "undo") + " (ignored while a control is held)");
        return true;
    }

    // The key counts as handled even when there is nothing to undo, so it is not passed on.
    const bool done = redo ? undo.redo() : undo.undo();
    trace (processor, juce::String (redo ? "redo" : "undo") + (done ? "" : (redo ? " (nothing to redo)" : " (nothing to undo)")));
    return true;
}

void Vk05AudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    showDropHighlight (true);
}

void Vk05AudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    showDropHighlight (false);
    draggedFiles.clear();
}

//==============================================================================
Vk05AudioProcessorEditor::ClickFocus::ClickFocus (Vk05AudioProcessorEditor& e) : editor (e)
{
}

void Vk05AudioProcessorEditor::ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    // The false argument asks about the editor itself: if a child holds the focus, a click
    // elsewhere still brings it back to the editor.
    if (! editor.windowShown || ! editor.isShowing() || editor.hasKeyboardFocus (false))
        return;

    // The press may land on a part inside a text box, so the parents are searched too; a text box
    // keeps its own focus.
    for (auto* c = e.eventComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return;

    const auto start = vk05platform::highResolutionTicks();
    editor.grabKeyboardFocus();
    const auto ms = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start);

    if (ms > 2.0)
        trace (editor.processor, "editor: taking keyboard focus took " + juce::String (ms, 1) + " ms");
}

//==============================================================================
Vk05AudioProcessorEditor::ClickLog::ClickLog (Vk05AudioProcessor& p) : processor (p)
{
}

// Tries the tooltip's first sentence, then the component's name, then its type, each only when the
// one before gave nothing.
juce::String Vk05AudioProcessorEditor::ClickLog::nameOf (juce::Component& component)
{
    juce::String name;

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
    {
        const auto tip = client->getTooltip();
        const int stop = tip.indexOfChar ('.');
        // "Band frequency. Drag the node on the graph, or turn this." becomes "Band frequency"; a
        // tip without a full stop is cut at 40 characters.
        name = (stop >= 0 ? tip.substring (0, stop) : tip).substring (0, 40);
    }

    if (name.isEmpty())
        name = component.getName();

    // Keeping only letters turns velkui::BandKeys into velkuiBandKeys.
    if (name.isEmpty())
        name = demangledTypeName (component).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").substring (0, 40);

    return name;
}

void Vk05AudioProcessorEditor::ClickLog::mouseDown (const juce::MouseEvent& e)
{
    auto* trace = processor.getTrace();

    if (trace == nullptr || ! trace->hasOutputStream() || e.eventComponent == nullptr)
        return;

    // Given relative to the top-level component, so positions from different children can be
    // compared.
    const auto atTop = e.getEventRelativeTo (e.eventComponent->getTopLevelComponent()).getPosition();
    trace->write ("click" + juce::String (e.getNumberOfClicks() > 1 ? " (double)" : "") + ": " + nameOf (*e.eventComponent) + " at "
                  + juce::String (atTop.x) + ", " + juce::String (atTop.y));
}

#include "editor/Vk05AudioProcessorEditor.h"

#include "platform/FileAttributes.h"

// Reference drag-and-drop, the chooser, the REFERENCE action and its lists.

namespace
{
// Only a regular file is handed to the loader: a directory named "x.wav", a
// FIFO or a device would keep the user waiting for a text that says no.
bool isRegularFile (const juce::String& path)
{
    vk05platform::FileAttributes attributes;
    return path.isNotEmpty() && vk05platform::getFileAttributes (path.toStdString(), attributes) && attributes.isRegularFile;
}
} // namespace

//==============================================================================
bool Vk05AudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The files are judged once per drag; the peer asks again for every
    // component the drag crosses. Only the name is looked at here: a folder or
    // a missing file is let through, and the loader says it couldn't find it.
    if (files != draggedFiles)
    {
        draggedFiles = files;
        draggedFilesLoadable = files.size() == 1 && Vk05AudioProcessor::isLoadableReferenceFile (files[0]);
    }

    const auto interested = draggedFilesLoadable && processor.focusUsesReference();

    if (! interested)
        forgetRefusedDrag (files);

    return interested;
}

void Vk05AudioProcessorEditor::forgetRefusedDrag (const juce::StringArray& files)
{
    // JUCE's peer remembers the component under a refused drag and does not ask
    // it again until a drag leaves it, so the next drop on the same spot would
    // go nowhere. Once this question is answered, tell the peer the drag left.
    if (refusedDragResetPending)
        return;

    refusedDragResetPending = true;
    const juce::Component::SafePointer<Vk05AudioProcessorEditor> self (this);

    juce::MessageManager::callAsync ([self, files]
                                     {
                                         if (self == nullptr)
                                             return;

                                         self->refusedDragResetPending = false;

                                         if (auto* peer = self->getPeer())
                                             peer->handleDragExit ({ files, {}, { -1, -1 } }); });
}

void Vk05AudioProcessorEditor::showDropHighlight (bool on)
{
    strip.fileDragOver = on;
    referenceBar.dropHighlight = on;
    strip.repaint();
    note.repaint();
    referenceBar.repaint();
}

void Vk05AudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    showDropHighlight (false);
    draggedFiles.clear();

    if (! files.isEmpty())
        loadReferenceFile (juce::File (files[0]));
}

void Vk05AudioProcessorEditor::loadReferenceFile (const juce::File& file)
{
    referencePanelShown = true;

    if (! processor.isInsightsEnabled())
    {
        insightsButton.setToggleState (true, juce::dontSendNotification);
        setInsightsOn (true);
    }

    processor.getReferenceLoader().start (file.getFullPathName());

    strip.referenceFlag = true;
    strip.repaint();
}

void Vk05AudioProcessorEditor::chooseReferenceFile()
{
    const auto wildcards = Vk05AudioProcessor::getAudioFileWildcards().joinIntoString (";");

    auto startFolder = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    if (! startFolder.isDirectory())
        startFolder = juce::File();

    fileChooser.reset();
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a reference record", startFolder, wildcards);

    const juce::Component::SafePointer<Vk05AudioProcessorEditor> self (this);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  if (self != nullptr)
                                      self->referenceChosen (chooser.getResult());
                              });
}

void Vk05AudioProcessorEditor::referenceChosen (const juce::File& result)
{
    const auto path = result.getFullPathName();

    // Cancelled, or something that is not a file to read.
    if (! isRegularFile (path))
    {
        if (processor.getReferenceProfile() != nullptr)
            referencePanelShown = false;
    }
    else
    {
        loadReferenceFile (result);
    }

    strip.repaint();
}

void Vk05AudioProcessorEditor::removeReference()
{
    auto& loader = processor.getReferenceLoader();

    // The loader looks for the stop between hops of 2,048 samples, so this wait is short.
    loader.stopMeasuring();
    loader.clearFailure();

    processor.setReferenceProfile (nullptr);

    referencePanelShown = false;
    strip.holdArea = false;
    strip.currentArea = 0;
    strip.repaint();
    graph.repaint();
    content.repaint();
}

void Vk05AudioProcessorEditor::showReferenceMenu()
{
    const auto profile = processor.getReferenceProfile();

    if (profile == nullptr)
    {
        referenceClicked();
        return;
    }

    const juce::StringArray items { "#" + profile->name,
                                    "-",
                                    juce::String::fromUTF8 ("Change reference\xe2\x80\xa6"),
                                    processor.isReferenceLineShown() ? "Hide its line on the graph" : "Show its line on the graph",
                                    "-",
                                    "Remove reference" };

    focusMenu.setBounds (content.getLocalBounds());
    focusMenu.show (menuAnchor (referenceButton), items, {}, [this] (int row)
                    {
                        if (row == 2)
                        {
                            referencePanelShown = true;
                            chooseReferenceFile();
                        }
                        else if (row == 3)
                        {
                            processor.parameters.state.setProperty ("refLine", ! processor.isReferenceLineShown(), nullptr);
                        }
                        else if (row == 5)
                        {
                            removeReference();
                        }

                        strip.repaint();
                        graph.repaint(); });
}

void Vk05AudioProcessorEditor::referenceClicked()
{
    if (! processor.focusUsesReference())
    {
        focusMenu.setBounds (content.getLocalBounds());
        focusMenu.show (menuAnchor (referenceButton), { "#References compare whole mixes", "-", "Switch Focus to Mix" }, {}, [this] (int row)
                        {
                            if (row != 2)
                                return;

                            focusKeys.attachment.setValueAsCompleteGesture (0.0f);

                            const juce::Component::SafePointer<Vk05AudioProcessorEditor> self (this);
                            juce::Timer::callAfterDelay (50, [self]
                                                         {
                                                             if (self != nullptr)
                                                                 self->referenceClicked();
                                                         }); });
        return;
    }

    if (processor.getReferenceProfile() != nullptr && ! referencePanelShown)
    {
        showReferenceMenu();
    }
    else if (referencePanelShown)
    {
        referencePanelShown = false;
        processor.getReferenceLoader().clearFailure();
    }
    else
    {
        referencePanelShown = true;

        if (! processor.isInsightsEnabled())
        {
            insightsButton.setToggleState (true, juce::dontSendNotification);
            setInsightsOn (true);
        }
    }

    strip.repaint();
}

/*
 * Creates the framework editor and hands it the function that picks the content's skin rectangle
 * by extra height.
 */
#include "common/ProductEditor.h"

#include "editor/VELQOAudioProcessorEditor.h"

namespace velqo::products
{
std::string editorBoundsKey (int, int extraHeight)
{
    return extraHeight > 0 ? "editor_expanded" : "editor";
}

juce::AudioProcessorEditor* makeProductEditor (VELQOAudioProcessorBase& processor, std::shared_ptr<juce::Component> content,
                                               std::function<void (juce::PopupMenu&)> addMenuItems)
{
    // A product without content still gives the editor a real component to hold.
    if (content == nullptr)
        content = std::make_shared<juce::Component>();
    return new gui::VELQOAudioProcessorEditor (processor, "plugin", "editor", std::move (content), editorBoundsKey,
                                               std::move (addMenuItems));
}
} // namespace velqo::products

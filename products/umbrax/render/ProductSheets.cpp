// Umbrax's states of its content for the render tool.

#include "EditorSheets.h"

#include "editor/Editor.h"

namespace velqo::tools::render
{
namespace
{
    Editor* findContent (juce::Component& root)
    {
        if (auto* content = dynamic_cast<Editor*> (&root))
            return content;
        for (auto* child : root.getChildren())
            if (auto* content = findContent (*child))
                return content;
        return nullptr;
    }

    /** One block of each size in edit mode: a knob, a vertical and a horizontal slider, a pad. */
    void editOneOfEachSize (gui::VELQOAudioProcessorEditor& e)
    {
        // The welcome, which would cover the blocks, answered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        e.getChoiceDialog().setVisible (false);
        if (auto* content = findContent (e))
        {
            for (auto id : { 1, 0, 18 })
                content->getChannelControl (id).toggleEditMode();
            content->getPad (1).toggleEditMode();
        }
    }
} // namespace

Sheets makeProductSheets (std::shared_ptr<juce::AudioProcessor> processor)
{
    Sheets sheets;
    sheets.push_back (makeEditorSheet (processor, "umbrax-edit-mode", editOneOfEachSize));
    sheets.push_back (makeEditorSheet (processor, "umbrax-device-combo", editOneOfEachSize, [] (juce::Graphics& g, gui::VELQOAudioProcessorEditor& e) {
        if (auto* content = findContent (e))
        {
            auto& combo = content->getChannelControl (1).getDeviceCombo();
            drawMenu (g, e.getLookAndFeel(), *combo.getRootMenu(), e.getLocalPoint (&combo, combo.getLocalBounds().getBottomLeft()),
                      combo.getWidth());
        }
    }));
    return sheets;
}
} // namespace velqo::tools::render

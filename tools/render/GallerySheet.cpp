/*
 * Builds the widget gallery on the product's processor, with modulation shown and the displays
 * already run, for the component sheet to render.
 */
#include "GallerySheet.h"

#include "Gallery.h"

#include "core/processor/VELQOAudioProcessorBase.h"

namespace velqo::tools::render
{
GallerySheet::GallerySheet (std::shared_ptr<juce::AudioProcessor> processorToUse) : processor (std::move (processorToUse))
{
}

std::unique_ptr<juce::Component> GallerySheet::makeComponent (const SheetContext& context)
{
    auto* base = dynamic_cast<VELQOAudioProcessorBase*> (processor.get());

    // The gallery needs the product base class; any other processor yields no component.
    if (base == nullptr)
        return nullptr;

    auto gallery = std::make_unique<gallery::Gallery> (*base, context.skin, context.scale, context.language);
    gallery->showModulation (true);
    gallery->runDisplays (60);
    return gallery;
}
} // namespace velqo::tools::render

#include "GallerySheet.h"

#include "Gallery.h"

#include "core/processor/VELQOAudioProcessorBase.h"

namespace velqo::tools::render
{
GallerySheet::GallerySheet (std::shared_ptr<juce::AudioProcessor> processorToUse) : processor (std::move (processorToUse))
{
}

GallerySheet::~GallerySheet() = default;

juce::Rectangle<int> GallerySheet::layOut (const SheetContext& context)
{
    gallery.reset();
    auto* base = dynamic_cast<VELQOAudioProcessorBase*> (processor.get());

    if (base == nullptr)
        return { 1, 1 };

    gallery = std::make_unique<gallery::Gallery> (*base, context.skin, context.scale, context.language);
    gallery->showModulation (true);
    gallery->runDisplays (60);
    return gallery->getLocalBounds();
}

void GallerySheet::draw (juce::Graphics& g, const SheetContext&)
{
    if (gallery != nullptr)
        gallery->paintEntireComponent (g, false);

    gallery.reset();
}
} // namespace velqo::tools::render

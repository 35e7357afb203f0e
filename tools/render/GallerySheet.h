#pragma once

#include "ComponentSheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::tools::render
{
/** The widget gallery of the product (Gallery.h) as an editor at the GUI
    scale shows it: forty knobs, a fifth of them modulated, and one of every
    other widget, bound to the product's processor, with the scope run for
    two seconds. */
class GallerySheet final : public ComponentSheet
{
public:
    explicit GallerySheet (std::shared_ptr<juce::AudioProcessor> processor);

    juce::String getName() const override { return "gallery"; }

protected:
    std::unique_ptr<juce::Component> makeComponent (const SheetContext& context) override;

private:
    std::shared_ptr<juce::AudioProcessor> processor;
};
} // namespace velqo::tools::render

#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::tools::gallery
{
class Gallery;
}

namespace velqo::tools::render
{
/** The widget gallery of the product (Gallery.h) as an editor at the GUI
    scale shows it: forty knobs, a fifth of them modulated, and one of every
    other widget, bound to the product's processor, with the scope run for
    two seconds. */
class GallerySheet final : public Sheet
{
public:
    explicit GallerySheet (std::shared_ptr<juce::AudioProcessor> processor);
    ~GallerySheet() override;

    juce::String getName() const override { return "gallery"; }
    juce::Rectangle<int> layOut (const SheetContext& context) override;
    void draw (juce::Graphics& g, const SheetContext& context) override;
    bool scalesItself() const override { return true; }
    bool dependsOnLanguage() const override { return true; }

private:
    std::shared_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<gallery::Gallery> gallery;
};
} // namespace velqo::tools::render

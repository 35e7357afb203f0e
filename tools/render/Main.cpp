#include "EditorSheets.h"
#include "RenderTool.h"

#include "core/files/ApplicationData.h"

namespace
{
/** The editors write settings: into a folder of the run's own, never the user's. */
struct RunFolder
{
    RunFolder() { velqo::utilities::setApplicationDataBaseOverride (folder); }
    ~RunFolder()
    {
        velqo::utilities::setApplicationDataBaseOverride (std::nullopt);
        folder.deleteRecursively();
    }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velqo-render-" + juce::Uuid().toString());
};
} // namespace

// One per product: the product's resource table is linked in with it.
int main (int argc, char** argv)
{
    // The processor the editor sheets open their editors on lives through the run.
    const juce::ScopedJuceInitialiser_GUI juce;
    const RunFolder runFolder;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    return velqo::tools::render::runRenderTool (argc, argv, VELQO_PRODUCT_NAME, velqo::tools::render::makeEditorSheets (*processor));
}

#include "EditorSheets.h"
#include "GallerySheet.h"
#include "RenderTool.h"
#include "WidgetSheet.h"

#include "core/files/ApplicationData.h"

namespace
{
using namespace velqo::tools::render;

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

/** An editor sheet that keeps the processor it opens editors on alive for as long as it lives. */
class KeepsProcessor final : public Sheet
{
public:
    KeepsProcessor (std::shared_ptr<juce::AudioProcessor> processorToKeep, std::unique_ptr<Sheet> sheetToShow)
        : processor (std::move (processorToKeep)), sheet (std::move (sheetToShow))
    {
    }

    juce::String getName() const override { return sheet->getName(); }
    juce::Rectangle<int> layOut (const SheetContext& context) override { return sheet->layOut (context); }
    void draw (juce::Graphics& g, const SheetContext& context) override { sheet->draw (g, context); }
    bool scalesItself() const override { return sheet->scalesItself(); }
    bool dependsOnLanguage() const override { return sheet->dependsOnLanguage(); }

private:
    // Declared first, released last: the sheet's editor goes before the processor.
    std::shared_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<Sheet> sheet;
};
} // namespace

// One per product: the product's resource table and processor are linked in with it.
int main (int argc, char** argv)
{
    const RunFolder runFolder;

    return runRenderTool (argc, argv, VELQO_PRODUCT_NAME, []
    {
        // The product's sheets after the images, in this order; a new sheet is one more line here.
        std::shared_ptr<juce::AudioProcessor> processor (createPluginFilter());
        Sheets sheets;
        sheets.push_back (std::make_unique<WidgetSheet>());
        sheets.push_back (std::make_unique<GallerySheet> (processor));
        for (auto& editorSheet : makeEditorSheets (*processor))
            sheets.push_back (std::make_unique<KeepsProcessor> (processor, std::move (editorSheet)));
        return sheets;
    });
}

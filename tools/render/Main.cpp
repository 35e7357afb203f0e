#include "CurveBoardSheets.h"
#include "EditorSheets.h"
#include "GallerySheet.h"
#include "ModulationSheets.h"
#include "RenderTool.h"
#include "WidgetSheet.h"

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

// One per product: the product's resource table and processor are linked in with it.
int main (int argc, char** argv)
{
    using namespace velqo::tools::render;

    const RunFolder runFolder;
    return runRenderTool (argc, argv, VELQO_PRODUCT_NAME, []
    {
        // The product's sheets after the images, in this order; a new sheet is one more line here.
        std::shared_ptr<juce::AudioProcessor> processor (createPluginFilter());
        // Prepared as a host prepares it before opening the editor (Quillot
        // then holds its delay memory and opens no dialog by itself).
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        Sheets sheets;
        sheets.push_back (std::make_unique<WidgetSheet>());
        sheets.push_back (std::make_unique<GallerySheet> (processor));
        for (auto& sheet : makeEditorSheets (processor))
            sheets.push_back (std::move (sheet));
        for (auto& sheet : makeModulationSheets (processor))
            sheets.push_back (std::move (sheet));
        for (auto& sheet : makeCurveBoardSheets (processor))
            sheets.push_back (std::move (sheet));
       #if VELQO_PRODUCT_SHEETS
        for (auto& sheet : makeProductSheets (processor))
            sheets.push_back (std::move (sheet));
       #endif
        return sheets;
    });
}

#include "GallerySheet.h"
#include "RenderTool.h"
#include "WidgetSheet.h"

// One per product: the product's resource table and processor are linked in with it.
int main (int argc, char** argv)
{
    using namespace velqo::tools::render;

    return runRenderTool (argc, argv, VELQO_PRODUCT_NAME, []
    {
        // The product's sheets after the images, in this order; a new sheet is one more line here.
        std::shared_ptr<juce::AudioProcessor> processor (createPluginFilter());
        Sheets sheets;
        sheets.push_back (std::make_unique<WidgetSheet>());
        sheets.push_back (std::make_unique<GallerySheet> (processor));
        return sheets;
    });
}

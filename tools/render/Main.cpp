#include "RenderTool.h"

// One per product: the product's resource table is linked in with it.
int main (int argc, char** argv)
{
    return velqo::tools::render::runRenderTool (argc, argv, VELQO_PRODUCT_NAME);
}

#include "gui/utilities/FrameAnimated.h"

namespace velqo::gui
{
void advanceAnimatedFrames (juce::Component& root)
{
    if (! root.isVisible())
        return;

    if (auto* animated = dynamic_cast<FrameAnimated*> (&root))
        animated->frameElapsed();

    // A frameElapsed may add or remove children: walk by index.
    for (int i = 0; i < root.getNumChildComponents(); ++i)
        if (auto* child = root.getChildComponent (i))
            advanceAnimatedFrames (*child);
}
} // namespace velqo::gui

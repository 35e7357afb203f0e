/*
 * Prepares the skin, parameters and tree that the curve board tests share, and creates the board
 * on request. SetUp stops short of the board so that a test can still change the tree before it
 * calls build(). Curves the board hands over are appended to `handed` in call order.
 */
#include "CurveBoardFixture.h"

namespace velqo::test
{
void CurveBoardFixture::SetUp()
{
    WidgetFixture::SetUp();

    // Four distinct corners, so that each curve has a colour of its own.
    juce::Image gradient (juce::Image::ARGB, 2, 2, true);
    gradient.setPixelAt (0, 0, juce::Colours::red);
    gradient.setPixelAt (1, 0, juce::Colours::lime);
    gradient.setPixelAt (0, 1, juce::Colours::blue);
    gradient.setPixelAt (1, 1, juce::Colours::yellow);
    // Skins are released before the image is replaced and loaded again afterwards, so that they
    // pick up the gradient.
    gui::releaseSkins();
    fixtureResources::set ("knob_png", fixtureResources::toPng (gradient));
    loadValidSkins();
    lookAndFeel = makeLookAndFeel();

    utilities::AudioParameterLayout layout;
    for (int i = 0; i < 4; ++i)
        utilities::addBoolParameter (layout, "solo" + juce::String (i), "Solo " + juce::String (i), false);
    // The pad starts at (0, 1), its top left corner, where curve A alone makes up the mix.
    utilities::addFloatParameter (layout, "padX", "Position X", { 0.0f, 1.0f }, 0.0f);
    utilities::addFloatParameter (layout, "padY", "Position Y", { 0.0f, 1.0f }, 1.0f);
    utilities::addBypassParameter (layout);
    parameters = std::make_unique<utilities::AudioParameterValueTree> (processor, &undoManager, "BOARD", std::move (layout));
    tree = CurveBoard::makeState (CurveBoard::getDefaultCurve());
}

void CurveBoardFixture::TearDown()
{
    // The board uses the look and feel and the tree, so it goes before the base class tears down.
    board.reset();
    WidgetFixture::TearDown();
}

void CurveBoardFixture::build (CurveBoard::Mapping toStored, CurveBoard::Mapping toDisplay, CurveBoard::PullCallback pullA)
{
    board = std::make_unique<CurveBoard> (
        &undoManager, tree, std::array { &solo (0), &solo (1), &solo (2), &solo (3) }, std::pair { &padX(), &padY() },
        [this] (std::size_t index, const Curve& curve) { handed.push_back ({ index, curve }); }, std::move (pullA), CurveBoard::PullCallback {},
        [] { return false; }, std::move (toStored), std::move (toDisplay));
    useLookAndFeel (*board);
    board->setBounds (0, 0, 420, 152);
}
} // namespace velqo::test

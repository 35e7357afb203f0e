/*
 * Keeps four curves in a value tree and shows them through a controller row per curve, one editor
 * and the XY pad. An edit is written to the tree by setCurve; the attachment's callback then maps
 * the text to display form and hands it to the controller, the editor and the product, and undo
 * and redo arrive by that same route. activeCurve names the curve the editor works on, and solos,
 * row clicks and the stored showCurve property move it. The curves behind it are mixed here from
 * the pad or, with a pull callback, fetched from the product when it is polled.
 */
#include "editor/curves/CurveBoard.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/curves/CurveOperations.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ParameterWriteQueue.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
    // In the order of the curve indices. These are also the property names in stored state, so a
    // renamed key no longer finds a curve saved under the old name.
    const std::array<juce::Identifier, CurveBoard::numCurves> curveKeys { "curveA", "curveB", "curveC", "curveD" };
    const juce::Identifier showCurveKey ("showCurve"), displayCurveKey ("displayCurve");

    /** Whether the stored y is what storing its display form gives, within
        one float step: a mapping that does not round-trip exactly must not
        rewrite the curve again and again. */
    bool isStoredForm (float stored, float roundTrip) noexcept
    {
        // nextafter moves stored by one representable float towards roundTrip: 0.5 against
        // 0.50000006 passes, 0.5 against 0.50000012 is two steps away and does not.
        return roundTrip == stored || std::nextafter (stored, roundTrip) == roundTrip;
    }
} // namespace

CurveBoard::Curve CurveBoard::getDefaultCurve()
{
    return { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
}

// The curve is written as given, without the toStored mapping, so it has to be in stored form
// already. The tree is new, so nothing here goes through an undo manager.
juce::ValueTree CurveBoard::makeState (const Curve& defaultCurve)
{
    juce::ValueTree state ("curveBoard");
    const auto text = velqo::utilities::curveToVar (defaultCurve);

    for (const auto& key : curveKeys)
        state.setProperty (key, text, nullptr);

    state.setProperty (showCurveKey, 0, nullptr);
    state.setProperty (displayCurveKey, text, nullptr);
    return state;
}

CurveBoard::CurveBoard (juce::UndoManager* undo, juce::ValueTree& tree, std::array<Parameter*, numCurves> soloParameters,
                        std::pair<Parameter*, Parameter*> pads, CurveCallback curveChanged, PullCallback pullA, PullCallback pullB,
                        std::function<bool()> changed, Mapping stored, Mapping display)
    : undoManager (undo),
      boardTree (tree),
      showCurveValue (velqo::utilities::getPropertyAsValue (tree, showCurveKey, nullptr)),
      padParameters (pads),
      pad (pads),
      pullCurveA (std::move (pullA)),
      pullCurveB (std::move (pullB)),
      hasChanged (std::move (changed)),
      toStored (std::move (stored)),
      toDisplay (std::move (display))
{
    // All four attachments and controllers have to exist before the next loop: the first curve
    // taken in there can already run updateBackgroundCurve, which asks the controllers for their
    // solos and reads all four curves.
    for (std::size_t i = 0; i < numCurves; ++i)
    {
        // The curves are attached with the undo manager, showCurve above without it: choosing
        // which curve to show is not an undo step.
        curveValues[i] = std::make_unique<velqo::utilities::ValueAttachment> (
            velqo::utilities::getPropertyAsValue (tree, curveKeys[i], undoManager));
        controllers[i] = std::make_unique<CurveController> (*soloParameters[i], juce::Colour (0xffff0000));
    }

    random.setSeedRandomly();

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        curveValues[i]->callback = [this, i, curveChanged] (const juce::var& value) { onCurvePropertyChanged (i, value, curveChanged); };
        // Runs the callback by hand for the value already in the tree, which no change notice
        // announces.
        onCurvePropertyChanged (i, curveValues[i]->getValue(), curveChanged);
    }

    bool soloed = false;

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        auto& controller = *controllers[i];
        // Needed for unreadable text as well: onCurvePropertyChanged returns early on it, while
        // getCurve supplies the default curve for the thumbnail.
        controller.setCurve (getCurve (i));
        // The new transaction keeps what follows a solo out of the undo step before it.
        controller.onSoloChanged = [this, i] (bool) {
            if (undoManager != nullptr)
                undoManager->beginNewTransaction();
            handleSoloChange (i);
        };
        controller.onMenuAboutToShow = [this, i] (CurveController& c) { updateCurveControllerExternalPresets (c, static_cast<CurveID> (i)); };
        controller.onPresetChosen = [this, i] (CurveController&, Curve curve) {
            if (undoManager != nullptr)
                undoManager->beginNewTransaction();
            setCurve (i, curve);
            // Forced, because an unforced call on the curve already open would close the editor.
            editCurve (i, true);
            updateBackgroundCurve();
        };
        controller.onEditClicked = [this, i] (CurveController&) { editCurve (i, false); };

        // Takes in a solo that is already on at construction. With two of them on, both are
        // handled in turn and activeCurve ends on the higher index.
        if (controller.isSoloed())
        {
            handleSoloChange (i);
            soloed = true;
        }

        addAndMakeVisible (controller);
    }

    applyShowCurve (soloed);
    showCurveValue.callback = [this] (const juce::var&) { applyShowCurve (anySolo()); };

    updateBackgroundCurve();
    editor.onCurveChanged = [this] (CurveEditor*, Curve curve, bool dragging) { onEditorCurveChanged (curve, dragging); };
    editor.getInfoText = [this] (juce::Point<float> position, juce::String& text) {
        if (getInfoText != nullptr)
            getInfoText (position, text);
    };

    {
        const juce::ScopedLock scopedLock (lock);
        const juce::Colour ghostWhite (0xfff8f8ff);
        // Ghost white with its channels divided by 1.4, so blue goes from 1.0 to about 0.71. A
        // pulled curve A replaces it with the gradient colour at its point.
        editor.setBackgroundColourA (juce::Colour::fromFloatRGBA (ghostWhite.getFloatRed() / 1.4f, ghostWhite.getFloatGreen() / 1.4f,
                                                                  ghostWhite.getFloatBlue() / 1.4f, 1.0f));
        const auto editing = readShowCurve() != -1;
        editor.setActive (editing);
        editor.setSelection ({});

        if (! soloed && editing)
            controllers[static_cast<std::size_t> (activeCurve)]->setHighlighted (true);
    }

    // A click on the closed editor flashes the four rows, from which a curve can be opened.
    editor.onInactiveClick = [this] {
        for (auto& controller : controllers)
            controller->setFlash (1.0f);
    };
    editor.setShowFrequencyLabels (true);
    addAndMakeVisible (editor);
    addAndMakeVisible (pad);

    // Moving the pad changes both the mix and the colour of its point; white stands in when the
    // look and feel is not the framework's.
    pad.onValueChange = [this] (XY*, juce::Point<float> position) {
        updateBackgroundCurve();
        auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
        mixColour = framework != nullptr ? framework->getGradientColour (position.x, position.y) : juce::Colours::white;
    };
    pad.onDragChange = [this] (bool dragging) {
        if (dragging)
        {
            // The editor gives way to the mixed curve during a pad drag, except in a solo, where
            // the pad has no part in the curve drawn. The flag records that the drag closed it, so
            // letting go does not open an editor that was closed before. showCurve is left alone,
            // as this is no choice of the user's.
            if (editor.isActive() && ! anySolo())
            {
                editor.setActive (false);
                editorHiddenByPad = true;
            }
        }
        else if (editorHiddenByPad)
        {
            editorHiddenByPad = false;
            editor.setActive (true);
        }
    };
    pad.getPointColour = [this] (juce::Point<float>, juce::Colour) { return mixColour; };
    // Has to come after the controllers are built, since it colours the four rows as well as the
    // pad and the editor.
    refreshColours();
}

CurveBoard::~CurveBoard()
{
    // Posted writes capture this as a plain pointer, so none may run after the board is gone.
    utilities::ParameterWriteQueue::cancel (this);
}

CurveBoard::Curve CurveBoard::getCurve (std::size_t index) const
{
    const auto result = velqo::utilities::varToCurve (curveValues[index]->getValue());

    // The default is already in display form and returns before the mapping below, so its points
    // stay at y = 0.5 whatever toDisplay does.
    if (result.failed() || result.getCurve().empty())
        return getDefaultCurve();

    auto curve = result.getCurve();

    if (toDisplay != nullptr)
        for (auto& point : curve)
            point.y = toDisplay (point.y);

    return curve;
}

// Takes its own copy, so the caller's curve stays in display form while the points are mapped.
juce::var CurveBoard::toStoredText (Curve curve) const
{
    if (toStored != nullptr)
        for (auto& point : curve)
            point.y = toStored (point.y);

    return velqo::utilities::curveToVar (curve);
}

// Begins no transaction itself: the write joins whatever undo step the caller has opened.
void CurveBoard::setCurve (std::size_t index, const Curve& curve)
{
    const juce::ScopedLock scopedLock (lock);
    curveValues[index]->getWatchedValue().setValue (toStoredText (curve));
    // The thumbnail follows at once; the editor and the product get the curve through the
    // attachment's callback.
    controllers[index]->setCurve (curve);
}

void CurveBoard::refreshCurves()
{
    const juce::ScopedLock scopedLock (lock);

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        const auto curve = getCurve (i);
        // Written without the undo manager, since a height that moved with its mapping is no edit.
        // Unreadable text is replaced by the default curve here, because getCurve falls back to
        // it.
        boardTree.setProperty (curveKeys[i], toStoredText (curve), nullptr);
        // A value tree sends no change when the text comes out the same, so the thumbnail is set
        // directly.
        controllers[i]->setCurve (curve);
    }
}

void CurveBoard::onCurvePropertyChanged (std::size_t index, const juce::var& value, const CurveCallback& curveChanged)
{
    const auto result = velqo::utilities::varToCurve (value);

    // Unreadable text leaves the last curve on show, and the product is not told.
    if (result.failed())
        return;

    auto curve = result.getCurve();

    if (toDisplay != nullptr)
    {
        // Cleared as soon as one point's y is not what the mappings give back. If a stored 0.3 is
        // displayed as 0.5 and 0.5 is stored as 0.25, the curve has to be rewritten with 0.25.
        bool normalised = true;

        for (auto& point : curve)
        {
            const auto storedY = point.y;
            point.y = toDisplay (storedY);
            normalised = normalised && (toStored == nullptr || isStoredForm (storedY, toStored (point.y)));
        }

        // Rewritten once: the text we wrote ourselves is taken as it is.
        if (! normalised && ! value.equalsWithSameType (lastRewrite[index]))
        {
            setCurve (index, curve);
            // Read back from the tree, so the comparison above is made with exactly what is
            // stored.
            lastRewrite[index] = curveValues[index]->getValue();
            // The product does not get the curve in this pass; the rewritten text comes through
            // this method again and is reported then.
            return;
        }
    }

    controllers[index]->setCurve (curve);

    // The editor holds one curve, so a change to another one, say by undo, must not replace what
    // is being edited.
    if (static_cast<int> (index) == activeCurve)
        editor.setCurve (curve);

    if (curveChanged != nullptr)
        curveChanged (index, curve);

    updateBackgroundCurve();
}

void CurveBoard::onEditorCurveChanged (const Curve& curve, bool dragging)
{
    // One edit, from its first step to its end, is one undo step.
    if (! editInProgress && undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The closing call of a drag still finds the flag set and joins the drag's step. A single call
    // with dragging false opens a step of its own and leaves the flag clear for the next edit.
    editInProgress = dragging;
    setCurve (static_cast<std::size_t> (activeCurve), curve);
    updateBackgroundCurve();
}

int CurveBoard::readShowCurve() const
{
    // A preset or a host chunk is outside input: anything else means no curve.
    // Stored state comes back from XML as text.
    const auto value = showCurveValue.getValue();
    const auto text = value.toString().trim();
    // Text passes as digits after optional minus signs: "2" and "-1" do, "1.5" and "abc" do not. A
    // bool is refused as well, although it would convert to 0 or 1.
    const auto numeric = value.isInt() || value.isInt64() || value.isDouble()
                      || (value.isString() && text.isNotEmpty() && text.trimCharactersAtStart ("-").containsOnly ("0123456789"));

    if (! numeric)
        return -1;

    const auto index = static_cast<double> (value);
    // The range is checked on the double, before the cast, so a huge value can't overflow the int.
    // 2.0 gives 2; 2.5, 4 and NaN give -1.
    return index >= -1.0 && index < static_cast<double> (numCurves) && index == std::floor (index) ? static_cast<int> (index) : -1;
}

// Unforced, a call for the curve already active toggles the editor; forced, or for another curve,
// it opens the editor on that curve.
void CurveBoard::editCurve (std::size_t index, bool force)
{
    const juce::ScopedLock scopedLock (lock);

    for (auto& controller : controllers)
        controller->setHighlighted (false);

    auto& showCurve = showCurveValue.getWatchedValue();

    if (! force && static_cast<int> (index) == activeCurve)
    {
        const auto nowActive = ! editor.isActive();
        editor.setActive (nowActive);
        controllers[index]->setHighlighted (nowActive);
        // Closing stores -1, so the closed editor is part of the state. With curve 1 open, one
        // click stores -1 and the next stores 1 again.
        showCurve.setValue (nowActive ? static_cast<int> (index) : -1);
        return;
    }

    // Set before showCurve is written, so whatever runs from that write already sees the new
    // curve.
    activeCurve = static_cast<int> (index);
    editor.setCurve (getCurve (index));
    editor.setCurveColour (curveColours[index]);
    editor.setActive (true);
    showCurve.setValue (static_cast<int> (index));
    controllers[index]->setHighlighted (true);
}

void CurveBoard::applyShowCurve (bool soloed)
{
    // A solo decides which curve the editor shows, so the stored choice has no effect while one is
    // on.
    if (soloed)
        return;

    const auto index = readShowCurve();

    if (index == -1)
    {
        for (auto& controller : controllers)
            controller->setHighlighted (false);

        // activeCurve keeps its value, so a later click on that row takes the toggle path in
        // editCurve and opens it again.
        editor.setActive (false);
        return;
    }

    editCurve (static_cast<std::size_t> (index), true);
}

// The lowest index wins when several solos are on, which can happen until the posted write in
// handleSoloChange has run.
std::optional<std::size_t> CurveBoard::firstSolo() const
{
    for (std::size_t i = 0; i < numCurves; ++i)
        if (controllers[i]->isSoloed())
            return i;

    return std::nullopt;
}

bool CurveBoard::anySolo() const
{
    return firstSolo().has_value();
}

// Shows the solo state at once and leaves the parameter writes to a queue. With B on and C just
// switched on, C is kept and shown; if B then reports its own switching off, B is no longer soloed
// and firstSolo finds C, so the display stays on C.
void CurveBoard::handleSoloChange (std::size_t index)
{
    // The curve heard: the one just soloed, or one still soloed while a host's
    // change waits to switch the others off.
    const auto soloed = controllers[index]->isSoloed() ? std::optional<std::size_t> (index) : firstSolo();

    {
        const juce::ScopedLock scopedLock (lock);

        if (! soloed.has_value())
        {
            pad.setAlpha (1.0f);

            for (auto& controller : controllers)
            {
                controller->setEnabledForSolo (true);
                controller->setAlpha (1.0f);
            }

            editor.setCurve (getCurve (index));
            editor.setCurveColour (curveColours[static_cast<std::size_t> (activeCurve)]);
            editor.setShowBackgroundCurves (true);
        }
        else
        {
            // Dimmed, since updateBackgroundCurve ignores the pad during a solo.
            pad.setAlpha (0.25f);
            activeCurve = static_cast<int> (*soloed);
            editor.setCurve (getCurve (*soloed));
            editor.setCurveColour (curveColours[*soloed]);
            editor.setShowBackgroundCurves (false);
            // Opened directly and not through editCurve, so a solo does not overwrite the stored
            // showCurve.
            editor.setActive (true);

            for (std::size_t i = 0; i < numCurves; ++i)
            {
                auto& controller = *controllers[i];
                const auto heard = i == *soloed;

                controller.setHighlighted (heard);
                // The other rows are disabled, which also blocks their edit click and their
                // presets menu.
                controller.setEnabledForSolo (heard);
                controller.setAlpha (heard ? 1.0f : 0.25f);
            }
        }
    }

    if (! soloed.has_value())
    {
        updateBackgroundCurve();
        refreshColours();
        return;
    }

    // Switching the others off moves their host parameters: never inside the
    // listeners of the solo that changed, nor under our own lock.
    utilities::ParameterWriteQueue::post (this, 0, [this, kept = *soloed] {
        // The solo may have gone off again before the queue runs this; then the others are left as
        // they are.
        if (! controllers[kept]->isSoloed())
            return;

        for (std::size_t i = 0; i < numCurves; ++i)
            if (i != kept)
                controllers[i]->unsoloSilently();

        // Has to follow the loop: with A still on beside a kept C, firstSolo would return A, and
        // A's curve and colour would be shown.
        updateBackgroundCurve();
        refreshColours();
    });
}

void CurveBoard::updateBackgroundCurve()
{
    // With a pull callback the processor's own curve is drawn instead.
    if (pullCurveA != nullptr)
        return;

    const juce::ScopedLock scopedLock (lock);

    // A soloed curve is drawn unmixed, whatever the pad's position.
    if (const auto solo = firstSolo())
    {
        editor.setBackgroundCurveA (getCurve (*solo));
        return;
    }

    // A missing pad parameter counts as 0.
    const auto x = padParameters.first != nullptr ? padParameters.first->getCurrentValue() : 0.0f;
    const auto y = padParameters.second != nullptr ? padParameters.second->getCurrentValue() : 0.0f;
    editor.setBackgroundCurveA (
        velqo::utilities::mixCurves (getCurve (0), getCurve (1), getCurve (2), getCurve (3), x, y, editor.isStepMode()));
}

void CurveBoard::refreshColours()
{
    auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());

    // Under another look and feel the colours stay as they were.
    if (framework == nullptr)
        return;

    const auto corners = framework->getGradientCornerColours();

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        curveColours[i] = corners[i];
        pad.cornerColours[i] = corners[i];
        controllers[i]->setColour (corners[i]);
        // setColour just stores the colour; setting the same highlight again is what rebuilds the
        // thumbnail with it.
        controllers[i]->setHighlighted (controllers[i]->isHighlighted());
    }

    editor.setCurveColour (curveColours[static_cast<std::size_t> (activeCurve)]);

    // The pad's point takes the soloed curve's own colour, or else the gradient's colour at the
    // pad's position.
    if (const auto solo = firstSolo())
        mixColour = curveColours[*solo];
    else
        mixColour = framework->getGradientColour (pad.getValue().x, pad.getValue().y);
}

void CurveBoard::lookAndFeelChanged()
{
    pulledStale = true;
    refreshColours();
}

void CurveBoard::setGrid (const Grid& grid)
{
    for (std::size_t i = 0; i < numCurves; ++i)
    {
        auto curve = getCurve (i);

        // Grid {0, 0.5, 1} moves a y of 0.3 to 0.5. An empty grid leaves the heights alone, yet
        // the curves are still written back.
        if (! grid.empty())
            for (auto& point : curve)
                point.y = velqo::utilities::findNearestValue (point.y, grid);

        setCurve (i, curve);
    }

    editor.setGrid (grid);
}

void CurveBoard::remapGrid (const Grid& grid)
{
    // Read before the loop, as setGrid at the end replaces it.
    const auto oldGrid = editor.getYGrid();

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        auto curve = getCurve (i);

        for (auto& point : curve)
        {
            // An exact match is wanted: it gives the step's index, which is carried over to the
            // new grid. A y off the old grid has no index and goes to the nearest new value.
            const auto onOld = std::find (oldGrid.begin(), oldGrid.end(), point.y);

            // Without a new grid the points keep their y.
            if (grid.empty())
                continue;

            if (onOld != oldGrid.end())
            {
                const auto k = static_cast<std::size_t> (onOld - oldGrid.begin());
                // From {0, 0.5, 1} to {0, 0.25, 0.5}, a y of 0.5 has k = 1 and becomes 0.25. To
                // the shorter {0, 1}, a y of 1 has k = 2, past the end, and takes the last value,
                // 1.
                point.y = k < grid.size() ? grid[k] : grid.back();
            }
            else
            {
                point.y = velqo::utilities::findNearestValue (point.y, grid);
            }
        }

        // Steps past the end of a shorter grid share its last value, so points that differed in
        // height can now be level; thinning comes after that.
        setCurve (i, velqo::utilities::thinCurve (curve, true, getCurveThinningDistance()));
    }

    editor.setGrid (grid);
}

void CurveBoard::setStepMode (bool shouldUseStepMode)
{
    // Switching off does not bring the earlier shapes back: the points stay where the staircase
    // put them.
    if (shouldUseStepMode)
        for (std::size_t i = 0; i < numCurves; ++i)
            setCurve (i, velqo::utilities::makeStepCurve (getCurve (i), getCurveThinningDistance()));

    editor.setStepMode (shouldUseStepMode);
}

void CurveBoard::resized()
{
    const auto s = getGUIScale();
    const auto m = static_cast<int> (2.0f * s), row = static_cast<int> (36.0f * s);
    const auto height = std::max (0, getHeight() - 2 * m), width = getWidth() - std::min (m, getWidth());
    // Room for three buttons a row. At scale 1, m is 2 and row is 36, so the column is 102 wide.
    const auto column = std::min (3 * (row - m), width);

    auto left = height;

    for (std::size_t i = 0; i < numCurves; ++i)
    {
        // Rows that no longer fit shrink to nothing: a height of 100 gives 36, 36, 28 and 0, as
        // left runs 100, 64, 28, -8.
        const auto rowHeight = std::min (row, std::max (0, left));
        controllers[i]->setBounds (0, m + static_cast<int> (i) * row, column, rowHeight);
        left -= row;
    }

    // A 600 by 148 board at scale 1 has width 598 and height 144: the pad is a square of 144 at x
    // = 454, and the editor runs from 102 to 450.
    const auto side = std::min (width - column, height);
    pad.setBounds (column + (width - column) - side, m, side, height);

    // The skin's bounds are unscaled and replace the computed ones for the editor alone.
    if (const auto bounds = getOptionalSkinBounds ("curve_board_editor"))
        editor.setBounds (scaleBounds (*bounds, s));
    else
    {
        const auto free = width - column - side;
        editor.setBounds (column, m, free - std::min (2 * m, free), height);
    }
}

void CurveBoard::paint (juce::Graphics&)
{
    // The board draws nothing itself; a paint without a frame (a snapshot) still shows the product's curves.
    pollProduct();
}

void CurveBoard::frameElapsed()
{
    // An idle board draws nothing: a whole-board repaint every frame costs a
    // software OpenGL renderer most of a core.
    if (pollProduct())
        repaint();
}

bool CurveBoard::pollProduct()
{
    auto changed = false;
    if (hasChanged != nullptr && hasChanged() && onChange != nullptr)
    {
        onChange();
        changed = true;
    }

    auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    // Fetches into fresh locals and reports whether the curve or its point differs from the last
    // one taken in. The point counts too, because the colour depends on it.
    const auto pull = [&] (const PullCallback& pullCurve, Curve& pulledCurve, juce::Point<float>& pulledPoint)
    {
        Curve curve;
        juce::Point<float> point;
        pullCurve (curve, point);
        // The sizes are compared first: std::equal reads as many points from pulledCurve as curve
        // has and would run past a shorter one.
        if (! pulledStale && curve.size() == pulledCurve.size() && std::equal (curve.begin(), curve.end(), pulledCurve.begin()) && point == pulledPoint)
            return false;
        pulledCurve = curve;
        pulledPoint = point;
        return true;
    };

    if (pullCurveA != nullptr && pull (pullCurveA, pulledCurveA, pulledPointA))
    {
        changed = true;
        editor.setBackgroundCurveA (pulledCurveA);
        if (framework != nullptr)
        {
            mixColour = framework->getGradientColour (pulledPointA.x, pulledPointA.y);
            editor.setBackgroundColourA (mixColour);
        }
    }

    if (pullCurveB != nullptr && pull (pullCurveB, pulledCurveB, pulledPointB))
    {
        changed = true;
        editor.setBackgroundCurveB (pulledCurveB);
        if (framework != nullptr)
        {
            // mixColour is shared, so when both curves move in one poll the pad's point ends up in
            // B's colour.
            mixColour = framework->getGradientColour (pulledPointB.x, pulledPointB.y);
            // Just the alpha of the skin colour is used; the hue comes from the gradient.
            editor.setBackgroundColourB (mixColour.withAlpha (getSkinColour ("secondary_curve_alpha").getAlpha()));
        }
    }
    // Cleared after both pulls, so that a new look and feel recolours B as well as A.
    pulledStale = false;
    return changed;
}
} // namespace velqo::gui::components

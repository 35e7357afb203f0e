#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "dsp/curves/Curve.h"
#include "editor/curves/CurveController.h"
#include "editor/curves/CurveEditor.h"
#include "editor/curves/XY.h"
#include "gui/utilities/FrameAnimated.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velqo::gui::components
{
/** The panel on which a product's user draws the four curves A to D that
    shape its effect over frequency: a controller row per curve (solo,
    presets, thumbnail), the curve editor on the selected curve with the
    processor's curves behind it, and the XY pad that blends the four (A top
    left, B top right, C bottom left, D bottom right).

    The curves live as curve text in the product's "curveBoard" tree; every
    change of one (edit, undo, redo, preset) reaches the product through the
    curve callback, and the board pulls the curves the processor applies when
    it paints. [message thread] */
class CurveBoard : public juce::Component, public FrameAnimated
{
public:
    using Curve = velqo::utilities::Curve;
    using Grid = velqo::utilities::CurveGrid;
    using Parameter = velqo::utilities::NormalisedAudioParameter;
    using CurveCallback = std::function<void (std::size_t, const Curve&)>;
    using PullCallback = std::function<void (Curve&, juce::Point<float>&)>;
    using Mapping = std::function<float (float)>;

    enum class CurveID
    {
        A = 0,
        B,
        C,
        D
    };

    static constexpr std::size_t numCurves = 4;

    /** `toStored` and `toDisplay` map y between the editor's form and the
        stored form; give both or neither. `hasChanged` is asked on every
        paint; the other callbacks may be empty. */
    CurveBoard (juce::UndoManager* undoManager, juce::ValueTree& tree, std::array<Parameter*, numCurves> soloParameters,
                std::pair<Parameter*, Parameter*> padParameters, CurveCallback curveChanged, PullCallback pullCurveA,
                PullCallback pullCurveB, std::function<bool()> hasChanged, Mapping toStored, Mapping toDisplay);
    ~CurveBoard() override;

    /** Called from paint whenever `hasChanged` reports true. */
    std::function<void()> onChange;
    /** The editor's info text for a normalised position. */
    std::function<void (juce::Point<float>, juce::String&)> getInfoText;

    /** Two points at y = 0.5. */
    static Curve getDefaultCurve();
    /** A new "curveBoard" tree: all four curves and "displayCurve" the
        default's text, "showCurve" 0. */
    static juce::ValueTree makeState (const Curve& defaultCurve);

    /** Curve i in display form; the default curve when its text can't be read. */
    Curve getCurve (std::size_t index) const;
    /** Writes curve i (display form) through the undo manager. */
    void setCurve (std::size_t index, const Curve& curve);

    /** Each curve read and written back through the conversions (stored
        heights that moved with a tempo or a maximum), outside the undo
        history, and shown again. */
    void refreshCurves();

    /** Snaps every curve's y to the grid, then makes it the editor's y grid. */
    void setGrid (const Grid& grid);
    /** Moves every y on the old grid to the same place on the new one. */
    void remapGrid (const Grid& grid);
    /** Switching on turns every curve into a staircase. */
    void setStepMode (bool shouldUseStepMode);

    /** Fills the six presets of one controller; the controller calls it
        before it shows its menu. */
    void updateCurveControllerExternalPresets (CurveController& controller, CurveID id);

    /** For repeatable randomised presets. */
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }
    /** Selects the form of the invert preset: y -> max - y, or 1 - y. */
    void setInvertKeepsMaximum (bool keep) { invertKeepsMaximum = keep; }

    int getActiveCurve() const noexcept { return activeCurve; }
    CurveEditor& getEditor() noexcept { return editor; }
    XY& getPad() noexcept { return pad; }
    CurveController& getController (std::size_t index) noexcept { return *controllers[index]; }
    juce::Colour getCurveColour (std::size_t index) const noexcept { return curveColours[index]; }
    juce::Colour getMixColour() const noexcept { return mixColour; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    /** Polls the product and repaints only when what it shows changed. */
    void frameElapsed() override;
    void lookAndFeelChanged() override;

private:
    juce::var toStoredText (Curve curve) const;
    void onCurvePropertyChanged (std::size_t index, const juce::var& value, const CurveCallback& curveChanged);
    void onEditorCurveChanged (const Curve& curve, bool dragging);
    void editCurve (std::size_t index, bool force);
    void applyShowCurve (bool soloed);
    int readShowCurve() const;
    bool anySolo() const;
    std::optional<std::size_t> firstSolo() const;
    void handleSoloChange (std::size_t index);
    void updateBackgroundCurve();
    /** Takes in the product's change notice and pulled curves; true when any differs. */
    bool pollProduct();
    void refreshColours();
    Curve invertPreset (Curve curve) const;
    Curve randomisePreset (Curve curve);
    Curve finishPreset (Curve curve) const;

    juce::CriticalSection lock;
    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree boardTree;
    std::array<std::unique_ptr<velqo::utilities::ValueAttachment>, numCurves> curveValues;
    std::array<std::unique_ptr<CurveController>, numCurves> controllers;
    std::array<juce::Colour, numCurves> curveColours;
    velqo::utilities::ValueAttachment showCurveValue;
    int activeCurve = 0;
    CurveEditor editor;
    bool editorHiddenByPad = false;
    bool editInProgress = false;
    std::array<juce::var, numCurves> lastRewrite;
    Curve pulledCurveA, pulledCurveB;
    juce::Point<float> pulledPointA, pulledPointB;
    // A new look and feel recolours the pulled curves even when they stand still.
    bool pulledStale = true;
    bool invertKeepsMaximum = true;
    std::pair<Parameter*, Parameter*> padParameters;
    XY pad;
    juce::Colour mixColour;
    juce::Random random;
    PullCallback pullCurveA, pullCurveB;
    std::function<bool()> hasChanged;
    Mapping toStored, toDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveBoard)
};
} // namespace velqo::gui::components

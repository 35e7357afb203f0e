#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "dsp/curves/Curve.h"
#include "editor/curves/CurveControllerMenuItem.h"
#include "gui/components/ImageButton.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace velqo::gui::components
{
/** One row of the curve board: a solo toggle bound to the curve's solo
    parameter, a presets button whose menu shows six curve presets as
    previews, and a thumbnail of the curve that selects it for editing. It
    changes nothing itself: every action goes to the board through the four
    callbacks. [message thread] */
class CurveController : public juce::Component
{
public:
    using Curve = velqo::utilities::Curve;
    using Preset = std::function<Curve (const Curve&)>;

    static constexpr int numPresets = 6;

    CurveController (velqo::utilities::NormalisedAudioParameter& soloParameter, juce::Colour colour);
    ~CurveController() override;

    std::function<void (bool)> onSoloChanged;
    /** A thumbnail click while enabled and not soloed. */
    std::function<void (CurveController&)> onEditClicked;
    /** Just before the presets menu is built. */
    std::function<void (CurveController&)> onMenuAboutToShow;
    std::function<void (CurveController&, Curve)> onPresetChosen;

    void setCurve (const Curve& newCurve);
    const Curve& getCurve() const noexcept { return curve; }
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    void setColour (juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }
    void setFlash (float strength) { flash = strength; }
    float getFlash() const noexcept { return flash; }
    /** False while another curve is soloed. */
    void setEnabledForSolo (bool enabled) { disabled = ! enabled; }
    bool isEnabledForSolo() const noexcept { return ! disabled; }
    bool isSoloed() const;
    /** Switches the solo (and its parameter) off without onSoloChanged. */
    void unsoloSilently();

    /** Preset k (0..5) and the colour of its preview line. */
    void setExternalPreset (int index, Preset preset, std::optional<juce::Colour> presetColour);

    /** Builds the presets menu as a click on the presets button shows it;
        nothing while disabled. */
    std::optional<juce::PopupMenu> makePresetsMenu();
    /** Applies preset id - 1 to the curve and hands the result to the board. */
    void applyPreset (int id);
    /** The preview of preset id - 1 applied to the curve. */
    std::unique_ptr<juce::Drawable> makePreview (int id) const;

    static std::unique_ptr<CurveControllerMenuItem> makeCurveControllerMenuItem (CurveController& controller, int id, int size,
                                                                                 std::optional<std::string_view> cornerKey,
                                                                                 std::function<void (int)> callback,
                                                                                 bool closesMenuOnClick);

    ToggleButton& getSoloToggle() noexcept { return soloToggle; }
    ImageButton& getPresetsButton() noexcept { return presetsButton; }
    ImageButton& getEditButton() noexcept { return editButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void updateThumbnail();
    void editClicked();
    void showPresetsMenu();

    ToggleButton soloToggle;
    ImageButton presetsButton;
    Curve curve;
    ImageButton editButton;
    juce::Colour colour;
    bool highlighted = false;
    bool disabled = false;
    float flash = 0.0f;
    bool menuShowing = false;
    std::array<Preset, numPresets> presets;
    std::array<std::optional<juce::Colour>, numPresets> presetColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveController)
};
} // namespace velqo::gui::components

/*
 * Compares the embedded common skin document with lists of the keys and values it must hold. The
 * document is parsed once and read through section(), which treats an absent section as empty. The
 * lists are kept as space-separated words, key-to-file maps and a table of single definitions;
 * helper functions expand them into the full expectation for the base object or a theme. The tests
 * then check the objects and their parents, the key sets of the base, what each theme sets for
 * itself, and chosen values. Key sets are compared in both directions, so a key added to the
 * document needs an entry here as well.
 */
#include "gui/resources/ResourceJson.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace velqo::gui;

// The common skin document every product embeds: its objects and the keys and
// values the widgets, panels and product editors rely on. A key that is
// missing does not fail anywhere at run time (a colour reads transparent, a
// rectangle empty, a picture as the broken one), so only this finds it.
namespace
{
using Json = nlohmann::ordered_json;

// Parsed on first use and kept until the program ends, so the references section() returns into it
// stay valid for the tests.
const Json& commonDocument()
{
    static const Json document = parseResourceJson (findResourceIndex ("common_json").value());
    return document;
}

// Gives one section of one object, or an empty object when the section is absent or is not an
// object. Callers can therefore iterate and call contains() without checking first. An unknown
// object name is different: at() throws and the test fails.
const Json& section (std::string_view object, const char* name)
{
    // Static because the function returns a reference; a local object would be gone by the time
    // the caller reads it.
    static const Json none = Json::object();
    const auto& skin = commonDocument().at (std::string (object));
    return skin.contains (name) && skin.at (name).is_object() ? skin.at (name) : none;
}

// The set sorts the names, so comparisons do not depend on the order in which the document lists
// its keys.
std::set<std::string> keysOf (const Json& object)
{
    std::set<std::string> keys;
    for (auto member = object.begin(); member != object.end(); ++member)
        keys.insert (member.key());
    return keys;
}

// Splits at white space and drops repeats. The lists are built from adjacent string literals that
// the compiler joins without a separator, so a literal that is followed by another must end in a
// space or two keys fuse into one.
std::set<std::string> words (std::string_view text)
{
    std::set<std::string> out;
    std::istringstream stream { std::string (text) };
    for (std::string word; stream >> word;)
        out.insert (word);
    return out;
}

std::string upper (std::string text)
{
    // toupper is undefined for negative values other than EOF, and plain char may be signed, hence
    // the step through unsigned char.
    for (auto& c : text)
        c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
    return text;
}

/** One value of one section of one object; a null value: the object does not define the key. */
struct Definition
{
    // Name of the top-level object, which must exist in the document even when the value is null.
    const char* object;
    // Also decides how the value is compared: "colours" ignores the case of the hex digits, other
    // sections must match exactly.
    const char* section;
    const char* key;
    // Written in the form textOf() produces: strings as they are, number arrays joined by single
    // spaces, as in "0 0 120 110". Colours must be in upper case here, because only the document's
    // side is converted.
    const char* value;
};

// CommonBase's pictures of the same name as their key.
constexpr const char* sameNamePictures =
    "absolute_feedback algorithm_mixed algorithm_percussive algorithm_tonal arrow_left arrow_right backward bell beta_logo "
    "bpm_division bpm_type burger_menu_update burger_menu button_highlight button_off button_on cancel control_point "
    "copy_corner cross cross_inverted curve_invert curve_presets curve_shift curve_skew die_1 die_2 die_3 die_corner dot "
    "empty error follower_sources formant_shift forward freeze gain grid_lines help host_off host_on invert_corner kill "
    "left_arrow_small left_arrow lo lock lush_mode zorbin mapping_modulator mapping_randomizer modulation_indicator "
    "over_feedback padlock patch_select_left_active patch_select_left_inactive patch_select_right_active "
    "patch_select_right_inactive plus plus_small plus_small_bordered power_off power_on preset_a_to_b_animation "
    "preset_a_to_b preset_b_to_a_animation preset_b_to_a preset_list preset_new preset_save randomize_1 randomize_2 "
    "randomize_3 randomize_curve_1 randomize_curve_2 randomize_curve_3 redo_active redo_inactive relative_feedback "
    "reset_corner reset right_arrow_small right_arrow sample_and_hold_border sample_and_hold_no_border slider_track_bottom "
    "slider_track_centre slider_track_top speaker spread stepmode_free stepmode_grid stepping straight sync "
    "transparent_square undo_active undo_inactive zero_latency";

// CommonBase's pictures of another name.
const std::map<std::string, std::string> renamedPictures {
    { "background", "theme_bg_default.png" }, { "bank_01_12", "mod_bank_switch_1_12.png" },
    { "bank_13_24", "mod_bank_switch_13_24.png" }, { "bypass_off", "connect.png" }, { "bypass_on", "bypass.png" },
    { "bg_primary_1x1", "bg_1x1_orange.png" }, { "bg_secondary_1x1", "bg_1x1_orange_dark.png" },
    { "bg_primary_1x2", "bg_1x2_orange.png" }, { "bg_secondary_1x2", "bg_1x2_orange_dark.png" },
    { "bg_primary_2x1", "bg_2x1_orange.png" }, { "bg_secondary_2x1", "bg_2x1_orange_dark.png" },
    { "bg_primary_2x2", "bg_2x2_grey.png" }, { "bg_secondary_2x2", "bg_2x2_grey_dark.png" },
    { "bg_primary_4xH", "bg_4xH_orange.png" }, { "bg_secondary_4xH", "bg_4xH_orange_dark.png" },
    { "detail", "blurred_lines_reverse.png" }, { "done", "confirm.png" }, { "edit", "midi_block_edit.png" },
    { "equal_loudness", "eq.png" }, { "global", "midi_block_global.png" }, { "high_pass", "hi.png" },
    { "high_shelf", "low_shelf.png" }, { "horizontal_slider_thumb_primary", "horizontal_slider_thumb_orange.png" },
    { "horizontal_slider_thumb_secondary", "horizontal_slider_thumb_orange.png" },
    { "horizontal_slider_thumb_tertiary", "horizontal_slider_thumb_orange.png" }, { "knob_primary", "grey_knob.png" },
    { "knob_secondary", "grey_knob.png" }, { "knob_tertiary", "grey_knob.png" }, { "learn", "zorbin.png" },
    { "low_pass", "lo.png" }, { "low_shelf", "high_shelf.png" }, { "mute_button", "midi_block_mute.png" },
    { "random_jump", "jump.png" }, { "random_smooth", "smooth.png" }, { "seconds_one", "seconds_one_active.png" },
    { "seconds_one_and_half", "seconds_one_and_half_active.png" }, { "seconds_two", "seconds_two_active.png" },
    { "seconds_half", "seconds_half_active.png" }, { "solo", "curve_solo.png" }, { "solo_button", "midi_block_solo.png" },
    { "teach", "midi_block_teach.png" }, { "toggle_bpm_on", "lfo_note.png" }, { "toggle_hz_on", "lfo_hz.png" },
    { "unipolar_off", "two_way.png" }, { "unipolar_on", "one_way.png" },
    { "vertical_slider_thumb_primary", "vertical_slider_thumb_orange.png" },
    { "vertical_slider_thumb_secondary", "vertical_slider_thumb_orange.png" },
    { "vertical_slider_thumb_tertiary", "vertical_slider_thumb_orange.png" },
    { "xy_control_point", "xy_control_point_orange.png" }, { "xy_gradient", "xy_gradient_default.png" },
};

// The complete set for CommonBase. It is compared for equality, so a colour missing from the
// document and one missing from this list both fail.
constexpr const char* baseColours =
    "active_icon_secondary active_icon active_primary active_secondary active_tertiary active_toggle_primary "
    "active_toggle_secondary active_toggle active ambient bg box_primary box_secondary box_tertiary button_bg "
    "channel_control_combo_bg curve_control_box dark_details edit_text_colour_primary edit_text_colour_secondary "
    "editor_error_text editor_error editor_info_text editor_info feedback_box fg grid_lines grid_label icon_colour_hinting "
    "icon_colour_inactive icon_colour_middle_panel icon_colour icon_colour_highlight inactive_icon_secondary inactive_icon "
    "inactive_primary inactive_secondary inactive_tertiary inactive_toggle_lines inactive_toggle_secondary inactive_toggle "
    "input_box input_oscilloscope knob_label label legend_active legend_background legend_box legend_line_centre "
    "legend_line_regular legend_text menu_closed menu_highlight menu_open menu_text modulator_highlight output_box "
    "output_oscilloscope secondary_curve_alpha slider_attachment_box slider_modulation slider_text_editor_bg slider_track "
    "status_text text_button_bg text_colour text_editor_bg tooltipmask_background tooltipmask_text transparent_black "
    "transparent_white";

// The colours each theme sets itself.
constexpr const char* defaultThemeColours =
    "active_icon_secondary active_icon active_toggle_secondary active_toggle bg box_primary box_secondary box_tertiary "
    "button_bg edit_text_colour_primary edit_text_colour_secondary edit_text_colour editor_info_text editor_info "
    "icon_colour_inactive icon_colour icon_colour_highlight inactive_icon_secondary inactive_icon "
    "inactive_toggle_secondary inactive_toggle knob_label label menu_closed menu_highlight menu_open menu_text "
    "modulator_highlight slider_attachment_box text_colour text_editor_bg";

// Starts from CommonDefault's 31 keys and applies each theme's differences: Bright adds three for
// 34, Dark drops two for 29, Performance adds eight for 39. CommonDefault itself takes no branch.
// A theme may set keys the base lacks, such as edit_text_colour, so these sets are not subsets of
// baseColours.
std::set<std::string> themeColours (std::string_view theme)
{
    auto keys = words (defaultThemeColours);

    if (theme == "CommonBright")
        keys.merge (words ("grid_lines grid_label icon_colour_hinting"));
    else if (theme == "CommonDark")
    {
        // Dark must not define these two. Erasing them makes the test fail if they appear in that
        // theme, just as it would for a missing key.
        keys.erase ("icon_colour_highlight");
        keys.erase ("menu_highlight");
    }
    else if (theme == "CommonPerformance")
        keys.merge (words ("active_channel_button active_channel_button_secondary active_secondary fg "
                           "icon_colour_middle_panel inactive_channel_button slider_track xy_spotlight"));

    return keys;
}

/** The pictures each theme sets itself, in full. */
std::map<std::string, std::string> themePictures (std::string_view theme)
{
    // CommonDefault sets no panel backgrounds, so it returns before the helpers that generate
    // them.
    if (theme == "CommonDefault")
        return { { "knob_primary", "orange_knob.png" }, { "knob_secondary", "teal_knob.png" },
                 { "knob_tertiary", "slate_knob.png" }, { "xy_gradient", "xy_gradient_default.png" } };

    std::map<std::string, std::string> pictures;
    // Fills eight entries: a primary and a secondary background for three sizes, plus the 2x2
    // pair. The 2x2 colours are separate arguments because Performance uses "performance" there
    // but "black" for the other primary panels. No 2x1 key is made, so a theme that set one would
    // fail the count.
    const auto panels = [&] (std::string_view primary, std::string_view secondary, std::string_view primary2x2, std::string_view secondary2x2) {
        for (const auto* size : { "1x1", "1x2", "4xH" })
        {
            // The size ends the key but sits in the middle of the file name: for Performance,
            // bg_primary_1x1 maps to bg_1x1_black.png.
            pictures[std::string ("bg_primary_") + size] = "bg_" + std::string (size) + "_" + std::string (primary) + ".png";
            pictures[std::string ("bg_secondary_") + size] = "bg_" + std::string (size) + "_" + std::string (secondary) + ".png";
        }
        pictures["bg_primary_2x2"] = "bg_2x2_" + std::string (primary2x2) + ".png";
        pictures["bg_secondary_2x2"] = "bg_2x2_" + std::string (secondary2x2) + ".png";
    };
    // Gives one picture to all three ranks of a control, so "knob" fills knob_primary,
    // knob_secondary and knob_tertiary.
    const auto each = [&] (const char* stem, const std::string& picture) {
        for (const auto* rank : { "_primary", "_secondary", "_tertiary" })
            pictures[stem + std::string (rank)] = picture;
    };

    // Bright has 14 pictures: eight panels, three knobs and the three set singly. It is the one
    // theme here that replaces the dot.
    if (theme == "CommonBright")
    {
        panels ("silver", "silver_light", "silver", "silver_light");
        each ("knob", "bright_knob.png");
        pictures["dot"] = "dot_dark.png";
        pictures["xy_gradient"] = "xy_gradient_bright.png";
        pictures["xy_control_point"] = "xy_control_point_grey.png";
    }
    else if (theme == "CommonDark")
    {
        // Dark has 13 pictures: eight panels, three knobs and two for the XY control.
        panels ("grey", "grey_dark", "grey", "grey_dark");
        each ("knob", "slate_knob.png");
        pictures["xy_gradient"] = "xy_gradient_dark.png";
        pictures["xy_control_point"] = "xy_control_point_silver.png";
    }
    else if (theme == "CommonPerformance")
    {
        // Performance has 19 pictures. Besides panels, knobs and the XY pair, it replaces the
        // thumbs of both slider directions, three ranks each.
        panels ("black", "grey_dark", "performance", "grey_dark");
        each ("knob", "Neoknob_performance.png");
        each ("horizontal_slider_thumb", "horizontal_slider_thumb_performance.png");
        each ("vertical_slider_thumb", "vertical_slider_thumb_performance.png");
        pictures["xy_gradient"] = "xy_gradient_dark.png";
        pictures["xy_control_point"] = "xy_control_point_performance.png";
    }

    return pictures;
}

// The objects derived from CommonBase. The base is left out because its sections are checked
// against the full lists, not against a theme's additions.
const char* const themes[] { "CommonDefault", "CommonBright", "CommonDark", "CommonPerformance" };

// Values given for the objects' own entries; a null value: the object leaves the key to its parent.
const Definition definitions[] {
    { "CommonBase", "fonts", "default_windows", "Work Sans Medium, 14" },
    { "CommonBase", "fonts", "default_windows_tooltip", "Work Sans Medium, 16" },
    { "CommonBase", "fonts", "default_macos", "Avenir Next, 16" },
    { "CommonBase", "fonts", "default_macos_tooltip", "Avenir Next, 16" },
    { "CommonBase", "fonts", "japanese_windows", "Gill Sans MT, 14" },
    { "CommonBase", "fonts", "japanese_windows_tooltip", "MS Gothic, 14" },
    { "CommonBase", "fonts", "japanese_macos", "Gill Sans, 14" },
    { "CommonBase", "fonts", "japanese_macos_tooltip", "Hiragino SANS GB, 14" },
    { "CommonBase", "fonts", "chinese_windows", "Gill Sans MT, 14" },
    { "CommonBase", "fonts", "chinese_windows_tooltip", "Microsoft YaHei, 14" },
    { "CommonBase", "fonts", "korean_windows", "Gill Sans MT, 14" },
    { "CommonBase", "fonts", "korean_windows_tooltip", "Malgun Gothic, 14" },
    { "CommonBase", "fontFiles", "Work Sans Medium", "WorkSans_Medium.ttf" },

    { "CommonBase", "colours", "bg", "#FF202020" },
    { "CommonBase", "colours", "text_colour", "#FFFFFFFF" },
    { "CommonBase", "colours", "icon_colour_inactive", "#FF888888" },
    { "CommonBase", "colours", "slider_modulation", "#88FFF633" },
    { "CommonBase", "colours", "grid_lines", "#10FFFFFF" },
    { "CommonBase", "colours", "transparent_black", "#00000000" },
    { "CommonBase", "colours", "transparent_white", "#00FFFFFF" },
    { "CommonBase", "colours", "editor_error", "#EEFF3333" },
    { "CommonBase", "colours", "tooltipmask_background", "#EE666666" },
    { "CommonDefault", "colours", "bg", "#FF202020" },
    { "CommonDefault", "colours", "text_colour", "#FFEEEEEE" },
    { "CommonBright", "colours", "bg", "#FFD5DDDF" },
    { "CommonBright", "colours", "text_colour", "#FF708187" },
    { "CommonDark", "colours", "bg", "#FF313131" },
    { "CommonPerformance", "colours", "bg", "#FF000000" },
    { "CommonPerformance", "colours", "text_colour", "#FFBF8109" },
    { "CommonPerformance", "colours", "icon_colour", "#FFDA2700" },

    // The definitions the pitch product's editor reads, object by object.
    { "CommonBase", "colours", "icon_colour_hinting", "#FFEEEEEE" },
    { "CommonDefault", "colours", "icon_colour_hinting", nullptr },
    { "CommonBright", "colours", "icon_colour_hinting", "#FF708187" },
    { "CommonDark", "colours", "icon_colour_hinting", nullptr },
    { "CommonBase", "colours", "icon_colour_middle_panel", "#FF744029" },
    { "CommonDefault", "colours", "icon_colour_inactive", "#FF888888" },
    { "CommonBright", "colours", "icon_colour_inactive", "#FFA0A0A0" },
    { "CommonDark", "colours", "icon_colour_inactive", "#FF888888" },
    { "CommonBase", "colours", "legend_background", "#FF202020" },
    { "CommonBase", "colours", "legend_box", "#FF2A2A2A" },
    { "CommonBase", "colours", "legend_line_regular", "#FF4C4C4C" },
    { "CommonBase", "colours", "legend_line_centre", "#FF848484" },
    { "CommonBase", "colours", "legend_text", "#FFE2E2E2" },
    { "CommonBase", "colours", "legend_active", "#FFF4C20E" },
    { "CommonBase", "colours", "active_toggle", "#FFFCBA03" },
    { "CommonDefault", "colours", "active_toggle", "#FFF3610F" },
    { "CommonBright", "colours", "active_toggle", "#FF1AA2C0" },
    { "CommonDark", "colours", "active_toggle", "#FFFCBA03" },
    { "CommonBase", "colours", "inactive_toggle", "#FF313131" },
    { "CommonDefault", "colours", "inactive_toggle", "#FF2A2A2A" },
    { "CommonBright", "colours", "inactive_toggle", "#FFC8D0D2" },
    { "CommonDark", "colours", "inactive_toggle", "#FF2A2A2A" },
    { "CommonBase", "colours", "active_icon", "#FF000000" },
    { "CommonDefault", "colours", "active_icon", "#FFFFFFFF" },
    { "CommonBright", "colours", "active_icon", "#FFFFFFFF" },
    { "CommonDark", "colours", "active_icon", "#FF000000" },
    { "CommonBase", "colours", "inactive_icon", "#FFFFFFFF" },
    { "CommonDefault", "colours", "inactive_icon", "#FFFFFFFF" },
    { "CommonBright", "colours", "inactive_icon", "#FF62747A" },
    { "CommonDark", "colours", "inactive_icon", "#FFEEEEEE" },
    { "CommonBase", "colours", "active_toggle_secondary", "#FFFFFFFF" },
    { "CommonDefault", "colours", "active_toggle_secondary", "#FFFFFFFF" },
    { "CommonBright", "colours", "active_toggle_secondary", "#FF1AA2C0" },
    { "CommonDark", "colours", "active_toggle_secondary", "#FFFCBA03" },
    { "CommonBase", "colours", "inactive_toggle_secondary", "#FF313131" },
    { "CommonDefault", "colours", "inactive_toggle_secondary", "#20000000" },
    { "CommonBright", "colours", "inactive_toggle_secondary", "#FFC8D0D2" },
    { "CommonDark", "colours", "inactive_toggle_secondary", "#FF2A2A2A" },
    { "CommonBase", "colours", "active_icon_secondary", "#FF000000" },
    { "CommonDefault", "colours", "active_icon_secondary", "#FF2C2C2C" },
    { "CommonBright", "colours", "active_icon_secondary", "#FFFFFFFF" },
    { "CommonDark", "colours", "active_icon_secondary", "#FF000000" },
    { "CommonBase", "colours", "inactive_icon_secondary", "#FFFFFFFF" },
    { "CommonDefault", "colours", "inactive_icon_secondary", "#FFFFFFFF" },
    { "CommonBright", "colours", "inactive_icon_secondary", "#FF62747A" },
    { "CommonDark", "colours", "inactive_icon_secondary", "#FFEEEEEE" },
    { "CommonDefault", "colours", "slider_modulation", nullptr },
    { "CommonDefault", "images", "background", nullptr },
    { "CommonDefault", "images", "equal_loudness", nullptr },

    // The channel controls: the single control's parts, each layout's whole, the choice dialog.
    { "CommonBase", "bounds", "channel_control_1x1", "0 0 120 110" },
    { "CommonBase", "bounds", "channel_control_label_1x1", "2 8 112 16" },
    { "CommonBase", "bounds", "channel_control_edit_1x1", "94 88 24 20" },
    { "CommonBase", "bounds", "channel_control_teach_1x1", "94 50 24 20" },
    { "CommonBase", "bounds", "channel_control_mute_1x1", "2 66 24 20" },
    { "CommonBase", "bounds", "channel_control_solo_1x1", "2 88 24 20" },
    { "CommonBase", "bounds", "channel_control_global_device_1x1", "94 2 24 20" },
    { "CommonBase", "bounds", "channel_control_global_channel_1x1", "94 26 24 20" },
    { "CommonBase", "bounds", "channel_control_knob_1x1", "28 26 64 64" },
    { "CommonBase", "bounds", "channel_control_midi_devices_1x1", "2 2 88 20" },
    { "CommonBase", "bounds", "channel_control_midi_channel_1x1", "2 26 88 20" },
    { "CommonBase", "bounds", "channel_control_cc_1x1", "2 50 59 59" },
    { "CommonBase", "bounds", "channel_control_cc_text_entry_1x1", "0 0 58 20" },
    { "CommonBase", "bounds", "channel_control_cc_knob_1x1", "11 20 38 38" },
    { "CommonBase", "bounds", "channel_control_2x1", "0 0 240 110" },
    { "CommonBase", "bounds", "channel_control_1x2", "0 0 120 220" },
    { "CommonBase", "bounds", "channel_control_4xH", "0 0 480 55" },
    { "CommonBase", "bounds", "dual_channel_control_2x2", "0 0 240 220" },
    { "CommonBase", "bounds", "dual_channel_control_xy_2x2", "2 2 236 214" },
    { "CommonBase", "bounds", "choice_dialog", "0 0 300 150" },
    { "CommonBase", "bounds", "choice_dialog_text", "2 2 296 97" },
    { "CommonBase", "bounds", "choice_dialog_left_button", "2 101 147 47" },
    { "CommonBase", "bounds", "choice_dialog_right_button", "151 101 147 47" },
};

// Brings a JSON value into the text form used by the definitions table, so that strings and
// rectangles share one comparison. An array [2, 8, 112, 16] becomes "2 8 112 16".
std::string textOf (const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();

    std::string text;
    // The separator goes in front of each number except the first, so the text has no space at
    // either end. The numbers are read as int, so expected values are whole numbers.
    for (const auto& number : value)
        text += (text.empty() ? "" : " ") + std::to_string (number.get<int>());
    return text;
}
} // namespace

TEST (CommonDocument, HoldsTheFiveObjectsInOrderWithTheirParents)
{
    const auto& document = commonDocument();
    std::vector<std::string> names;

    // An iterator loop is used because the key of each object is needed along with its value.
    for (auto member = document.begin(); member != document.end(); ++member)
    {
        names.push_back (member.key());
        // at() throws when "public" is missing, so the flag must be present and false, not merely
        // left out.
        EXPECT_EQ (member->at ("public"), false) << member.key();
        // A missing "parents" becomes a null value, which lets the next line compare both
        // situations in one expression.
        const auto parents = member->contains ("parents") ? member->at ("parents") : Json();
        // CommonBase has to be the root, with no parents. The others must name it as their single
        // parent, in an array; a plain string would not compare equal.
        EXPECT_EQ (parents, member.key() == "CommonBase" ? Json() : Json::array ({ "CommonBase" })) << member.key();
    }

    // The order can be checked because Json is ordered_json, which keeps the document's order. The
    // default nlohmann::json would sort the names and put CommonBright ahead of CommonDefault.
    EXPECT_EQ (names, (std::vector<std::string> { "CommonBase", "CommonDefault", "CommonBright", "CommonDark", "CommonPerformance" }));
}

// Builds the full expected key lists for pictures and rectangles from compact parts, then compares
// them with the base. The themes inherit from this object, so a key absent here is absent for a
// theme that does not set it.
TEST (CommonDocument, TheBaseHoldsEveryPictureColourAndRectangleKey)
{
    std::map<std::string, std::string> pictures (renamedPictures);
    // Adds the same-name pictures to the renamed ones. A key must appear in just one of the two
    // lists, since this assignment would replace a renamed file with key + ".png".
    for (const auto& key : words (sameNamePictures))
        pictures[key] = key + ".png";

    const auto& images = section ("CommonBase", "images");
    // Together with the loop this gives equality: the loop finds missing or wrong entries by name,
    // and the count exposes extra ones.
    EXPECT_EQ (keysOf (images).size(), pictures.size());

    for (const auto& [key, file] : pictures)
    {
        // Stops the test before at() could throw on the missing key, and names that key in the
        // message.
        ASSERT_TRUE (images.contains (key)) << key;
        EXPECT_EQ (images.at (key), file) << key;
    }

    EXPECT_EQ (keysOf (section ("CommonBase", "colours")), words (baseColours));
    // The definitions table lists twelve fonts with their values, so this count and
    // HoldsTheGivenValues together fix the whole set.
    EXPECT_EQ (keysOf (section ("CommonBase", "fonts")).size(), 12u);

    // 14 keys for each of the four layouts of the single control, 24 for the XY control, 4 for the choice dialog.
    std::set<std::string> bounds;
    for (const auto* layout : { "1x1", "2x1", "1x2", "4xH" })
    {
        // The key for the whole control carries no part name. With the 13 parts below it makes 14
        // per layout, 56 for the four.
        bounds.insert (std::string ("channel_control_") + layout);
        // The part stands before the layout, as in channel_control_cc_knob_4xH.
        for (const auto& part : words ("label edit teach mute solo global_device global_channel knob midi_devices midi_channel cc cc_text_entry cc_knob"))
            bounds.insert ("channel_control_" + part + "_" + layout);
    }
    // Six keys that the XY control has once, not per axis.
    bounds.merge (words ("dual_channel_control_2x2 dual_channel_control_label_2x2 dual_channel_control_edit_2x2 "
                         "dual_channel_control_mute_2x2 dual_channel_control_solo_2x2 dual_channel_control_xy_2x2"));
    // Nine parts for each axis make 18, which with the six above gives 24. Edit, mute and solo are
    // missing here because the two axes share them, and the XY area takes the place of the knob.
    for (const auto* axis : { "x", "y" })
        for (const auto& part : words ("label teach global_device global_channel midi_devices midi_channel cc cc_text_entry cc_knob"))
            bounds.insert ("dual_channel_control_" + part + "_" + axis + "_2x2");
    bounds.merge (words ("choice_dialog choice_dialog_text choice_dialog_left_button choice_dialog_right_button"));

    // Checks the list built above, not the document: 56 + 24 + 4 = 84. A word repeated by mistake
    // would vanish in the set and show up here as a lower count.
    EXPECT_EQ (bounds.size(), 84u);
    EXPECT_EQ (keysOf (section ("CommonBase", "bounds")), bounds);
}

// Verifies that a theme holds its own overrides and nothing more. A key that a theme copies
// needlessly from the base fails too, as it would hide later changes to the base.
TEST (CommonDocument, EachThemeSetsItsOwnPicturesAndColours)
{
    for (const auto* theme : themes)
    {
        // Adds the theme's name to failures in this pass, since the checks below report only keys.
        SCOPED_TRACE (theme);
        const auto expected = themePictures (theme);
        const auto& images = section (theme, "images");
        EXPECT_EQ (keysOf (images).size(), expected.size());

        // value() returns its default for an absent key where at() would throw, so the loop goes
        // on and reports each picture that is missing or different.
        for (const auto& [key, file] : expected)
            EXPECT_EQ (images.value (key, std::string()), file) << key;

        EXPECT_EQ (keysOf (section (theme, "colours")), themeColours (theme));
        // Rectangles and fonts belong to the base alone. section() returns an empty object for an
        // absent section, so a theme may leave these out or hold them empty.
        EXPECT_TRUE (keysOf (section (theme, "bounds")).empty());
        EXPECT_TRUE (keysOf (section (theme, "fonts")).empty());
    }
}

// Walks the definitions table and checks values as well as absences, looking only at the named
// object itself. Parents are not followed, so a key inherited from CommonBase counts as not
// defined in the theme.
TEST (CommonDocument, HoldsTheGivenValues)
{
    for (const auto& definition : definitions)
    {
        const auto& values = section (definition.object, definition.section);
        SCOPED_TRACE (std::string (definition.object) + " " + definition.section + " " + definition.key);

        // A null value asks for absence. CommonDefault must not set slider_modulation, for
        // example, so that the base's "#88FFF633" applies.
        if (definition.value == nullptr)
        {
            EXPECT_FALSE (values.contains (definition.key)) << "left to the parent";
            continue;
        }

        // Ends the whole test at the first missing key, so definitions further down the table are
        // not checked in that run. A wrong value, by contrast, is reported and the loop continues.
        ASSERT_TRUE (values.contains (definition.key));
        const auto text = textOf (values.at (definition.key));
        // The section is made a std::string because == on two character pointers would compare
        // addresses. Only colours are converted, so "#ff202020" matches "#FF202020" while a font
        // name must match in case.
        EXPECT_EQ (std::string (definition.section) == "colours" ? upper (text) : text, definition.value);
    }
}

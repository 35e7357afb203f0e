"""Pixel size of every picture (twice the largest size a layout shows it at
GUI scale 1, so that the largest GUI size stays sharp) and the frame count of
the film strips."""

KNOB = 140          # knob areas reach 70 x 70 (modulator panels, Quillot's feedback)
KNOB_FRAMES = 48    # 7.5 degrees a frame; every frame costs decoding time when a product first opens its editor
INDICATOR_FRAMES = 36

# name: (width, height[, frames])
COMMON = {
    "absolute_feedback": (52, 92), "acceptable": (48, 48),
    "algorithm_mixed": (48, 48), "algorithm_percussive": (48, 48), "algorithm_tonal": (48, 48),
    "arrow_left": (48, 48), "arrow_right": (48, 48), "backward": (48, 48),
    "balance_hz": (32, 32), "balance_key": (32, 32), "bell": (48, 48), "beta_logo": (96, 48),
    "bin": (48, 48), "blurred_lines": (44, 44), "blurred_lines_reverse": (44, 44),
    "bpm_division": (140, 248), "bpm_type": (140, 248), "broken": (64, 64),
    "burger_menu": (64, 64), "burger_menu_update": (64, 64), "button_highlight": (64, 64),
    "button_off": (48, 48), "button_on": (48, 48), "bypass": (48, 48), "cancel": (64, 64),
    "confirm": (64, 64), "connect": (48, 48), "control_point": (32, 32), "copy_corner": (68, 68),
    "cross": (44, 44), "cross_inverted": (44, 44), "curve_invert": (132, 60), "curve_presets": (64, 64),
    "curve_shift": (132, 60), "curve_skew": (132, 60), "curve_solo": (64, 64),
    "die_1": (48, 48), "die_2": (48, 48), "die_3": (48, 48), "die_corner": (68, 68),
    "dot": (16, 16), "dot_dark": (16, 16), "empty": (8, 8), "eq": (44, 44), "error": (64, 64),
    "exp_attack": (48, 48), "exp_decay": (48, 48), "feedback_absolute": (52, 92), "feedback_over": (44, 44),
    "feedback_relative": (52, 92), "flat": (48, 48), "follower_sources": (140, 240), "formant_shift": (44, 44),
    "forward": (48, 48), "freeze": (44, 44), "freq_0": (48, 48), "freq_1": (48, 48), "freq_2": (48, 48),
    "freq_3": (48, 48), "gain": (32, 32), "grid_lines": (32, 32), "grid_lines_12": (48, 48),
    "grid_lines_4": (48, 48), "grid_lines_8": (48, 48), "velqo_logo": (384, 128), "help": (64, 64),
    "hi": (32, 32), "high_shelf": (32, 32), "horizontal_slider_thumb_bright": (64, 64),
    "horizontal_slider_thumb_grey": (64, 64), "horizontal_slider_thumb_orange": (64, 64),
    "horizontal_slider_thumb_orange_small": (40, 40), "horizontal_slider_thumb_performance": (64, 64),
    "horizontal_slider_thumb_silver": (64, 64), "host_off": (48, 48), "host_on": (48, 48),
    "information": (48, 48), "invert_corner": (68, 68), "jump": (78, 192), "kill": (44, 44),
    "left_arrow": (64, 64), "left_arrow_small": (32, 32), "lfo_hz": (72, 72), "lfo_note": (72, 72),
    "lo": (32, 32), "lock": (88, 44), "low_shelf": (32, 32), "lush_mode": (160, 24), "zorbin": (64, 64),
    "mapping": (48, 48), "mapping_modulator": (48, 48), "mapping_randomizer": (64, 64),
    "midi_block_all": (48, 40), "midi_block_edit": (48, 40), "midi_block_global": (48, 40),
    "midi_block_mute": (48, 40), "midi_block_solo": (48, 40), "midi_block_teach": (48, 40),
    "modulation_indicator": (KNOB, KNOB, INDICATOR_FRAMES),
    "mod_bank_switch_13_24": (48, 48), "mod_bank_switch_1_12": (48, 48),
    "no_information": (48, 48), "one_way": (48, 48), "over_feedback": (44, 44), "padlock": (48, 48),
    "patch_select_left_active": (64, 64), "patch_select_left_inactive": (64, 64),
    "patch_select_right_active": (64, 64), "patch_select_right_inactive": (64, 64),
    "pitch_0": (48, 48), "pitch_1": (48, 48), "pitch_2": (48, 48), "pitch_2_semi": (48, 48),
    "plus": (48, 48), "plus_small": (32, 32), "plus_small_bordered": (64, 64),
    "power_off": (64, 64), "power_on": (64, 64),
    "preset_a_to_b": (64, 64), "preset_a_to_b_animation": (64, 64), "preset_b_to_a": (64, 64),
    "preset_b_to_a_animation": (64, 64), "preset_list": (64, 64), "preset_new": (64, 64), "preset_save": (64, 64),
    "randomize_1": (64, 64), "randomize_2": (64, 64), "randomize_3": (64, 64),
    "randomize_curve_1": (48, 48), "randomize_curve_2": (48, 48), "randomize_curve_3": (48, 48),
    "redo_active": (64, 64), "redo_inactive": (64, 64), "relative_feedback": (52, 92), "reset": (48, 48),
    "reset_corner": (68, 68), "right_arrow": (64, 64), "right_arrow_small": (32, 32),
    "sample_and_hold_border": (48, 48), "sample_and_hold_no_border": (48, 48),
    "seconds_half_active": (112, 120), "seconds_one_active": (112, 120),
    "seconds_one_and_half_active": (112, 120), "seconds_two_active": (112, 120),
    "slider_track_bottom": (32, 32), "slider_track_centre": (32, 32), "slider_track_top": (32, 32),
    "smooth": (78, 192), "speaker": (44, 44), "spread": (32, 32), "stepmode_free": (48, 48),
    "stepmode_grid": (48, 48), "stepping": (88, 44), "straight": (44, 44), "sync": (72, 72),
    "teal_slider_thumb": (64, 64), "time_dotted": (48, 48), "time_regular": (48, 48), "time_triplet": (48, 48),
    "transparent_square": (64, 64), "two_way": (48, 48), "unacceptable": (48, 48),
    "undo_active": (64, 64), "undo_inactive": (64, 64),
    "vertical_slider_thumb_grey": (104, 104), "vertical_slider_thumb_orange": (104, 104),
    "vertical_slider_thumb_performance": (104, 104), "vertical_slider_thumb_silver": (104, 104),
    "xy_control_point_grey": (72, 72), "xy_control_point_orange": (72, 72),
    "xy_control_point_performance": (72, 72), "xy_control_point_silver": (72, 72),
    "xy_gradient_bright": (64, 64), "xy_gradient_dark": (64, 64), "xy_gradient_default": (64, 64),
    "yellow_cart": (48, 48), "zero_latency": (40, 40),
}

for knob in ("blue_knob", "bright_knob", "green_knob", "grey_knob", "orange_knob", "slate_knob", "teal_knob",
             "yellow_knob", "Neoknob_orange", "Neoknob_performance", "Neoknob_seafoam", "Neoknob_yellow"):
    COMMON[knob] = (KNOB, KNOB, KNOB_FRAMES)

# Channel-control panels of the MIDI product: 1x1 120 x 110, 1x2 120 x 220,
# 2x1 240 x 110, 2x2 240 x 220, 4xH 480 x 55 at scale 1.
PANEL_SIZES = {"1x1": (240, 220), "1x2": (240, 440), "2x1": (480, 220), "2x2": (480, 440), "4xH": (960, 110)}
PANELS = {
    "1x1": ("black", "grey", "grey_dark", "orange", "orange_dark", "silver", "silver_dark", "silver_light"),
    "1x2": ("black", "grey", "grey_dark", "orange", "orange_dark", "silver", "silver_dark", "silver_light"),
    "2x1": ("orange", "orange_dark"),
    "2x2": ("black", "grey", "grey_dark", "performance", "silver", "silver_dark", "silver_light"),
    "4xH": ("black", "grey", "grey_dark", "orange", "orange_dark", "silver", "silver_dark", "silver_light"),
}
for layout, finishes in PANELS.items():
    for finish in finishes:
        COMMON[f"bg_{layout}_{finish}"] = PANEL_SIZES[layout]

# The theme backgrounds hold the header (0, 0, 1600, 64) and under it what the
# content shows (0, 64, 1600, 876; Umbrax 0, 64, 1600, 1300).
BACKGROUND = (1600, 940)
UMBRAX_BACKGROUND = (1600, 1364)
LOGO = (768, 256)
LOGO_SMALL = (192, 64)   # the editor's logo box is 3 x 1 header heights (96 x 32)

PRODUCTS = {
    "tarnelo": {"v_tarnelo_white": LOGO, "v_tarnelo_white_sm": LOGO_SMALL,
                "theme_bg_bright": BACKGROUND, "theme_bg_dark": BACKGROUND, "theme_bg_default": BACKGROUND},
    "vismeran": {"v_vismeran_black": LOGO, "v_vismeran_white": LOGO, "v_vismeran_white_sm": LOGO_SMALL,
                 "theme_bg_bright": BACKGROUND, "theme_bg_dark": BACKGROUND, "theme_bg_default": BACKGROUND},
    "quillot": {"v_quillot_white": LOGO, "v_quillot_white_sm": LOGO_SMALL,
                "theme_bg_bright": BACKGROUND, "theme_bg_dark": BACKGROUND, "theme_bg_default": BACKGROUND},
    "ferrusk": {"v_ferrusk_black": LOGO, "v_ferrusk_white": LOGO, "v_ferrusk_white_sm": LOGO_SMALL,
                "theme_bg_bright": BACKGROUND, "theme_bg_dark": BACKGROUND, "theme_bg_default": BACKGROUND},
    "umbrax": {"v_umbrax": (436, 172), "theme_bg_bright": UMBRAX_BACKGROUND, "theme_bg_dark": UMBRAX_BACKGROUND,
               "theme_bg_default": UMBRAX_BACKGROUND, "theme_bg_performance": UMBRAX_BACKGROUND},
}

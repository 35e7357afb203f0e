#pragma once

/* What the curve-board products' editor contents share, in one include:

   - ProductControls.h: skinRectangle (key at the GUI scale), makeKnob,
     makeModifierKnob, makeLevelKnob / placeLevelKnob (the input and output
     knobs with their three area keys), makeSettingSwitch /
     makeParameterSwitch with the primary and secondary switch colours,
     applySemitoneLock (1/48 or the parameter's own steps, snapping at once)
     and formatSemitones ("{:+.2f}" after rounding to the hundredth).
   - CurveModifiers.h: the invert, shift and skew knobs of the curve and of
     the spread with their icons, and the reset button (one undo step).
   - CurveGridSwitches.h: the step mode and the three grid switches with
     updateGrid, refreshGrid and, for exclusive grids, clearOtherGrids.

   A content makes them after its curve board, adds them in its own order
   (addTo), places them in resized (place, placeLevelKnob) and calls
   CurveGridSwitches::start last. */

#include "common/editor/CurveGridSwitches.h"
#include "common/editor/CurveModifiers.h"
#include "common/editor/ProductControls.h"

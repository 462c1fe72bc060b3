#pragma once
// The pets' process-wide statics back at their start values, so that each test begins as a
// freshly started process would.
#include "window/desktop_pet.h"
#include "window/pet.h"

namespace tandlet::test_support {

inline void reset_pet_statics() {
    using namespace window;
    HAPPY_UNTIL_MS = 0;
    EAT_UNTIL_MS = 0;
    LAST_MENU_BAR_INTERACTION_MS = 0;
    LAST_COMPLETED_FOCUS_SESSIONS = kCompletedSessionsUnset;
    NATIVE_DESKTOP_PET_X = 0;
    NATIVE_DESKTOP_PET_Y = 96;
    NATIVE_DESKTOP_PET_VISIBLE = false;
    NATIVE_DESKTOP_PET_FRAME_INDEX = 0;
    NATIVE_DESKTOP_PET_VISIBILITY_GENERATION = 0;
}

}  // namespace tandlet::test_support

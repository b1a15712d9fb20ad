/*
 * Picks a numeric resource id for a run mode; puOption counts only for modes without a case of
 * their own.
 */
#include "pelx/viewer/runmode.h"

namespace pelx::viewer {

uint32_t templateResourceId(int mode, bool puOption) {
    switch (mode) {
        case kModeCoverEditor:
            return 3533;
        case kModeFaxPreview:
            return 3527;
        case kModeEmail:
            return 3532;
        default:
            return puOption ? 3531 : 3401;
    }
}

}  // namespace pelx::viewer

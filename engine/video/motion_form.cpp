// Forming one component prediction (the work is in motion_form.h).
#include "engine/video/motion_form.h"

void mc_form_prediction(const _MPEG2_STATE& state, const McParams& p, McUnit unit)
{
    mc_form_prediction_with(state, p, mc_block_routines(unit));
}

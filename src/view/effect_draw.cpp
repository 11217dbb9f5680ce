// Placeholder until this step is built: does nothing.
#include "view/effect_draw.h"

void DrawEffect(const Effect&) {}

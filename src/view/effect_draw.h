// Drawing of effects and pickups.
#pragma once

struct Effect;

// One effect; an Explosion also moves the image bank's explosion sheet on.
void DrawEffect(const Effect& effect);

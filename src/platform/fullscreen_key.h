// Whether F11 switches fullscreen (it does unless told otherwise). A screen
// that waits for any key turns it off meanwhile, so that F11 pressed there
// is only refused and the window stays as it was.
#pragma once

void SetFullscreenKeyEnabled(bool enabled);
bool FullscreenKeyEnabled();

// The boards screen in the frame loop: opened from the title with B (or the
// pad's Y), left with Escape, B, or the pad's B, Back or Y. An entry chosen
// there is watched through the game's replay playback, and the screen comes
// back when the run ends or is left (Escape, the pad's B or Back).
#pragma once

struct App;

// The title, with nothing chosen, asks for the boards in this frame.
bool TitleAsksForBoards(const App& app);
// From the title: a fresh screen on the board last looked at.
void OpenBoardsScreen(App* app);
// The screen's frame: its keys, its drawing, and where it leads (the title,
// or a replay to watch) when scene changes are taken.
void BoardsStep(App* app);
// Before the scene's step, after the input snapshot: a watched replay is
// left on Escape or the pad's B or Back. True when Escape was taken here or
// is the boards screen's own key, false when it quits the game as anywhere
// else.
bool BoardsBeforeStep(App* app);
// In a paused frame, Escape: leaves a watched replay (true), or quits as
// ever (false).
bool LeaveWatchedReplay(App* app);
// After the scene's step: a watched replay that ended returns to the boards
// and says on stderr how it played.
void BoardsAfterFrame(App* app);
// For the headless runner: waits up to `seconds` while the boards screen
// has questions out to a server that is not known to be busy, so scripted
// input meets the same screen however fast the server answers. The game
// itself never waits. True when nothing was left waiting.
bool WaitForBoardsAnswers(App* app, double seconds);

// What korvane-sim prints for one frame: the scene, the clock and the state
// of every subsystem, keyed by the game's own field names. Each subsystem's
// fields are written by a function of its own file.
#pragma once

#include "json_writer.h"

struct App;
struct TitleScene;
struct ResultScene;
struct BoardsScene;
struct World;

// The whole frame as one JSON object (no line break); with `withLists` the
// World's object also holds every live enemy, shot, bullet and effect.
void DumpFrameState(JsonWriter& json, long long frame, const App& app, bool withLists = false);

// Members of an already opened object, one function per subsystem.
void DumpTitleFields(JsonWriter& json, const TitleScene& title);
void DumpResultFields(JsonWriter& json, const ResultScene& result);
// The board shown, its state and rows, and what the screen says about it.
void DumpBoardsFields(JsonWriter& json, const BoardsScene& boards);
void DumpWorldFields(JsonWriter& json, const World& world);
void DumpWorldLists(JsonWriter& json, const World& world);

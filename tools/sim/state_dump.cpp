/*
 * Writes one frame as a single JSON object: the frame number, the scene name, global clock and
 * boss values, the pad state, and a nested object for each subsystem the App holds. Each nested
 * object is opened and closed here, while its members come from that subsystem's dump function, so
 * those functions must write fields only.
 */
#include "state_dump.h"

#include "app/main_loop.h"
#include "core/globals.h"
#include "core/input.h"
#include "view/backdrop.h"
#include "world/world.h"

namespace {

// Any value outside the four listed cases, such as an integer cast to SceneId, falls through to
// "?".
const char* SceneName(SceneId scene) {
  switch (scene) {
    case SceneId::Title:
      return "Title";
    case SceneId::Play:
      return "Play";
    case SceneId::Result:
      return "Result";
    case SceneId::Boards:
      return "Boards";
  }
  return "?";
}

}  // namespace

void DumpFrameState(JsonWriter& json, long long frame, const App& app, bool withLists) {
  json.BeginObject();
  json.Field("frame", frame);
  json.FieldStr("scene", SceneName(app.scene));
  json.Field("frameCounter", FrameCounter);
  json.Field("bossActive", BossActive);
  json.Field("bossHoldFrame", bossHoldFrame);
  json.FieldBool("transitionLatch", app.transitionLatch);
  json.Key("padState");
  json.BeginObject();
  json.Field("left", PadState.left);
  json.Field("up", PadState.up);
  json.Field("right", PadState.right);
  json.Field("down", PadState.down);
  json.Field("shot", PadState.shot);
  json.Field("sword", PadState.sword);
  json.Field("enter", PadState.enter);
  json.EndObject();
  json.Field("padPresent", padPresent);
  if (app.title != nullptr) {
    json.Key("title");
    json.BeginObject();
    DumpTitleFields(json, *app.title);
    json.EndObject();
  }
  if (app.result != nullptr) {
    json.Key("result");
    json.BeginObject();
    DumpResultFields(json, *app.result);
    json.EndObject();
  }
  // Unlike title and result, which appear whenever present, boards is written only while the
  // Boards scene is current.
  if (app.scene == SceneId::Boards && app.boards != nullptr) {
    json.Key("boards");
    json.BeginObject();
    DumpBoardsFields(json, *app.boards);
    json.EndObject();
  }
  if (app.world != nullptr) {
    json.Key("world");
    json.BeginObject();
    DumpWorldFields(json, *app.world);
    // The lists are added inside the same world object, after its plain fields.
    if (withLists) {
      DumpWorldLists(json, *app.world);
    }
    json.EndObject();
  }
  json.EndObject();
}

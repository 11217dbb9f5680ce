#include "state_dump.h"

#include "app/main_loop.h"
#include "core/globals.h"
#include "core/input.h"
#include "view/backdrop.h"
#include "world/world.h"

namespace {

const char* SceneName(SceneId scene) {
  switch (scene) {
    case SceneId::Title:
      return "Title";
    case SceneId::Play:
      return "Play";
    case SceneId::Result:
      return "Result";
  }
  return "?";
}

void DumpBackdrop(JsonWriter& json, const Backdrop& backdrop) {
  json.BeginObject();
  json.Field("stage", backdrop.stage);
  json.Field("skyOffset", backdrop.skyOffset);
  json.Field("layerCount", backdrop.layerCount);
  json.Key("layerOffsets");
  json.BeginArray();
  for (int i = 0; i < backdrop.layerCount && i < 100; ++i) {
    json.Int(backdrop.layerOffsets[i]);
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

void DumpWorldFields(JsonWriter& json, const World& world) {
  json.Field("flowState", world.flowState);
  json.Field("flowTimer", world.flowTimer);
  json.Field("stageNumber", world.stageNumber);
  json.Field("practice", world.practice);
  json.Key("backdrop");
  DumpBackdrop(json, world.backdrop);
}

void DumpFrameState(JsonWriter& json, long long frame, const App& app) {
  json.BeginObject();
  json.Field("frame", frame);
  json.FieldStr("scene", SceneName(app.scene));
  json.Field("frameCounter", FrameCounter);
  json.Field("bossActive", BossActive);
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
  if (app.world != nullptr) {
    json.Key("world");
    json.BeginObject();
    DumpWorldFields(json, *app.world);
    json.EndObject();
  }
  json.EndObject();
}

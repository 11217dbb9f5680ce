// Placeholder until the result scene lands: it finishes at once.
#include "view/result_scene.h"

void ConstructResult(ResultScene* scene) {
  *scene = {};
  scene->phase = -1;
}
void OpenResult(ResultScene* scene, int mode) {
  scene->mode = mode;
  scene->phase = 0;
}
void UpdateResult(ResultScene*) {}
void DrawResult(const ResultScene*) {}

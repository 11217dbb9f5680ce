// Placeholder until the title scene lands: the menu rests and chooses nothing.
#include "view/title_scene.h"

void ConstructTitle(TitleScene* scene) {
  *scene = {};
  scene->chosenItem = -1;
  scene->fadeOutCountdown = 90;
  for (ScoreTable& table : scene->rankings) {
    for (int& score : table.scores) {
      score = -1;
    }
  }
}

void EnterTitle(TitleScene* scene) {
  for (int i = 0; i < 3; ++i) {
    LoadScoreTable(&scene->rankings[i], i + 1);
  }
}

void UpdateTitle(TitleScene*) {}
void DrawTitle(const TitleScene*) {}
int TitleChoice(const TitleScene* scene) { return scene->chosenItem == 2 ? 2 : -1; }

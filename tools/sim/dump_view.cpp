// State dump of the two front-end scenes, field by field under the game's
// own names.
#include "state_dump.h"
#include "view/result_scene.h"
#include "view/title_scene.h"

void DumpTitleFields(JsonWriter& json, const TitleScene& title) {
  json.Field("blinkTimer", title.blinkTimer);
  json.Field("cursor", title.cursor);
  json.Field("chosenItem", title.chosenItem);
  json.Field("fadeOutCountdown", title.fadeOutCountdown);
  json.Field("fadeIn", title.fadeIn);
  json.Field("inAreaSelect", title.inAreaSelect);
  json.Key("rankings");
  json.BeginArray();
  for (const ScoreTable& table : title.rankings) {
    json.BeginArray();
    for (int score : table.scores) {
      json.Int(score);
    }
    json.EndArray();
  }
  json.EndArray();
}

void DumpResultFields(JsonWriter& json, const ResultScene& result) {
  json.Field("phase", result.phase);
  json.Field("mode", result.mode);
  json.Field("creditScroll", result.creditScroll);
  json.Field("boardTimer", result.boardTimer);
  json.Field("fadeIn", result.fadeIn);
  json.Field("fadeOut", result.fadeOut);
  json.FieldInts("scores", result.scores.scores);
  json.Field("latestScore", result.latestScore);
  json.Field("highlightRow", result.highlightRow);
  json.FieldInts("rowX", result.rowX);
  json.Key("rowAngle");
  json.BeginArray();
  for (double angle : result.rowAngle) {
    json.Double(angle);
  }
  json.EndArray();
}

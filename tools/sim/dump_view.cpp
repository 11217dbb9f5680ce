// State dump of the front-end scenes, field by field under the game's
// own names.
#include "state_dump.h"
#include "view/boards_scene.h"
#include "view/result_scene.h"
#include "view/title_scene.h"

// Writes the title scene's fields into an object the caller has already opened. The rankings come
// out as an array of arrays: one inner array of ints for each ScoreTable in order, with no key
// naming any table.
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

// Follows the same pattern for the result scene. scores and rowX go through FieldInts as int
// lists, while rowAngle is written element by element so that its values stay doubles.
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

// Writes a server board name under "kind" only when OnBoardPage holds. Otherwise the index is
// either kMyRunsPage, written "myruns", or any other page, written "replays".
void DumpBoardsFields(JsonWriter& json, const BoardsScene& boards) {
  // My runs and Replays are pages of the screen, not boards of the server.
  json.FieldStr("kind", OnBoardPage(boards)           ? api::kBoardKinds[boards.board]
                        : boards.board == kMyRunsPage ? "myruns"
                                                      : "replays");
  json.FieldStr("period", kBoardPeriodParams[boards.period]);
  json.Field("cursor", boards.cursor);
  const BoardPage& page = CurrentPage(boards);
  // Turns the load state into a word by using its enum value as an index, so this array must list
  // the four states in the enum's order.
  const char* const loads[] = {"idle", "loading", "loaded", "failed"};
  json.FieldStr("load", loads[static_cast<int>(page.load)]);
  json.FieldStr("status", BoardsStatusLine(boards));
  json.FieldStr("ownPlace", OwnPlaceLine(boards));
  json.Key("rows");
  json.BeginArray();
  // Writes one object per row of the page CurrentPage chose, in list order; an empty page gives an
  // empty array.
  for (const BoardRow& row : page.rows) {
    json.BeginObject();
    json.Field("rank", row.entry.rank);
    json.FieldStr("name", row.entry.name);
    json.Field("score", row.entry.score);
    json.Field("runId", row.entry.runId);
    json.FieldBool("own", row.own);
    json.FieldBool("afterGap", row.afterGap);
    json.EndObject();
  }
  json.EndArray();
}

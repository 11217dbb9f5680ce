// Ranking readouts shared by the title's area list and the result board: the
// nine-digit score in the big digit sheet and the place labels with ties.
#pragma once

#include "assets/image_catalogue.h"
#include "data/score_table.h"

// Nine digits, most significant first, 25 px apart, drawn additively. An
// empty place (-1) reads 000000000. Other values outside 0..999,999,999
// cannot be shown by nine cells of one digit each: negatives read as 0 and
// larger values as 999999999, so no digit ever leaves the sheet.
void DrawNineDigits(int x, int y, int value);

// The label picture "1st".."7th" of place number 0..6 (clamped into range).
Pic PlacePicture(int place);

// The place number 0..6 each of the seven places is labelled with: equal
// scores share the place of the first of them (300, 300, 200 read 1st, 1st,
// 3rd). Empty places get a number too; the callers skip them.
void ShownPlaces(const ScoreTable& table, int places[kRankingPlaces]);

/*
 * Turns scores and places into pictures from the image bank: DrawNineDigits splits a value into
 * nine cells of the digit sheet under additive blending, PlacePicture maps a place number to its
 * label, and ShownPlaces numbers the table's places so equal scores share one.
 */
#include "view/digits.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"

namespace {

constexpr int kDigitCount = 9;
constexpr int kDigitWidth = 25;  // cell width of "image/title/number.dat"
constexpr int kLargestShown = 999999999;
constexpr int kLeadingDivisor = 100000000;

}  // namespace

void DrawNineDigits(int x, int y, int value) {
  SetBlendMode(kBlendAdd, 255);
  if (value == -1) {
    for (int k = 0; k < kDigitCount; ++k) {
      DrawImage(x + kDigitWidth * k, y, ImageOf(TheImageBank, Pic::TitleNumber, 0), 1);
    }
  } else {
    int rest = value < 0 ? 0 : (value > kLargestShown ? kLargestShown : value);
    int divisor = kLeadingDivisor;
    // Each pass takes the digit at the divisor's weight and removes it: 1234 gives zeros until
    // divisor 1000 yields 1, leaving 234.
    for (int k = 0; k < kDigitCount; ++k) {
      const int digit = rest / divisor;
      rest -= digit * divisor;
      divisor /= 10;
      DrawImage(x + kDigitWidth * k, y, ImageOf(TheImageBank, Pic::TitleNumber, digit), 1);
    }
  }
  SetBlendMode(kBlendNone, 0);
}

Pic PlacePicture(int place) {
  if (place < 0) {
    place = 0;
  } else if (place >= kRankingPlaces) {
    place = kRankingPlaces - 1;
  }
  return static_cast<Pic>(static_cast<int>(Pic::TitleRank1st) + place);
}

void ShownPlaces(const ScoreTable& table, int places[kRankingPlaces]) {
  int ties = 0;
  for (int k = 0; k < kRankingPlaces; ++k) {
    // Each score equal to the one before grows ties, so every place in that run keeps the run's
    // first index; any change of score resets it.
    if (k > 0 && table.scores[k] == table.scores[k - 1]) {
      ++ties;
    } else {
      ties = 0;
    }
    places[k] = k - ties;
  }
}

/*
 * Holds the picture table, the pen metrics of its two lettering sheets, and a path-to-row lookup.
 * Row i is the picture Pic value i names: ImageOf casts a Pic straight to a row index and
 * CreateImageBank gives each row's cells consecutive `handles` slots in row order, so rows and Pic
 * names must move together and kPictureCellTotal must stay at least the sum of all `cells`.
 * CreateImageBank re-sorts the rows, so the load-step grouping is not the request order. A face's
 * advance[c - 32] is the pen step of character c: 'A' (65) steps 13 pixels in body, 23 in caption.
 */
#include "assets/image_catalogue.h"

#include <cstring>

// Columns: path, cut, cells, columns, rows, cell width, cell height, flag.
const PictureEntry kPictureCatalogue[kPictureCount] = {
    // Load step 1
    {"image/etc/white.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameclear/credit.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/areaselect.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/black1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/black2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/shutdown.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/start.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 2
    {"image/title/number.dat", true, 10, 10, 1, 25, 31, 0},
    // Load step 3
    {"image/title/rank/1st.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/2nd.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/3rd.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/4th.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/5th.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/6th.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/rank/7th.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameover/gameover.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameclear/gameclear.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/black.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 4
    {"image/player/player_f3.dat", true, 4, 4, 1, 100, 67, 0},
    // Load step 5
    {"image/player/player_3.dat", true, 4, 4, 1, 90, 80, 0},
    // Load step 6
    {"image/player/player_b3.dat", true, 4, 4, 1, 72, 72, 0},
    // Load step 7
    {"image/player/player_f2.dat", true, 4, 4, 1, 100, 67, 0},
    // Load step 8
    {"image/player/player_2.dat", true, 4, 4, 1, 90, 80, 0},
    // Load step 9
    {"image/player/player_b2.dat", true, 4, 4, 1, 72, 72, 0},
    // Load step 10
    {"image/player/player_f1.dat", true, 4, 4, 1, 100, 67, 0},
    // Load step 11
    {"image/player/player_1.dat", true, 4, 4, 1, 90, 80, 0},
    // Load step 12
    {"image/player/player_b1.dat", true, 4, 4, 1, 72, 72, 0},
    // Load step 13
    {"image/player/player_sword3.dat", true, 6, 6, 1, 200, 150, 0},
    {"image/player/player_sword2.dat", true, 6, 6, 1, 200, 150, 0},
    {"image/player/player_sword1.dat", true, 6, 6, 1, 200, 150, 0},
    // Load step 14
    {"image/player/hp/hp0.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp4.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp5.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp6.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp7.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp8.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/hp/hp9.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 15
    {"image/enemy/boss/boss1_1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_4.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_5.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_m_1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_m_2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_m_3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_m_4.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss/boss1_m_5.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss2_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss3/boss3_2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss3/boss3_3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss3/boss3_2_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/boss3/boss3_3_m.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 16
    {"image/enemy/midboss2/midboss2_3.dat", true, 4, 4, 1, 115, 80, 0},
    {"image/enemy/midboss2/midboss2_2.dat", true, 4, 4, 1, 115, 80, 0},
    {"image/enemy/midboss2/midboss2_1.dat", true, 4, 4, 1, 115, 80, 0},
    {"image/enemy/midboss2/midboss2_3_m.dat", true, 4, 4, 1, 115, 80, 0},
    {"image/enemy/midboss2/midboss2_2_m.dat", true, 4, 4, 1, 115, 80, 0},
    {"image/enemy/midboss2/midboss2_1_m.dat", true, 4, 4, 1, 115, 80, 0},
    // Load step 17
    {"image/enemy/midboss2/midboss2_4.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 18
    {"image/effect/hit.dat", true, 6, 6, 1, 88, 32, 0},
    // Load step 19
    {"image/effect/explosion1_1.dat", true, 16, 16, 1, 192, 192, 0},
    {"image/effect/explosion1_2.dat", true, 16, 16, 1, 192, 192, 0},
    {"image/effect/explosion1_3.dat", true, 16, 16, 1, 192, 192, 0},
    // Load step 20
    {"image/effect/explosion2.dat", true, 16, 16, 1, 220, 220, 0},
    // Load step 21
    {"image/effect/explosion3.dat", true, 42, 42, 1, 220, 220, 0},
    // Load step 22
    {"image/effect/sword_eff.dat", true, 11, 11, 1, 180, 120, 0},
    // Load step 23
    {"image/enemy/enemy1.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 24
    {"image/enemy/enemy2.dat", true, 7, 7, 1, 149, 50, 0},
    // Load step 25
    {"image/enemy/enemy3.dat", true, 6, 6, 1, 120, 40, 0},
    // Load step 26
    {"image/enemy/enemy4.dat", true, 5, 5, 1, 70, 49, 0},
    // Load step 27
    {"image/enemy/enemy5.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 28
    {"image/enemy/enemy6.dat", true, 2, 2, 1, 100, 88, 0},
    // Load step 29
    {"image/enemy/enemy7.dat", true, 4, 4, 1, 180, 130, 0},
    // Load step 30
    {"image/enemy/enemy8.dat", true, 2, 2, 1, 140, 115, 0},
    // Load step 31
    {"image/enemy/enemy9.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy10.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy10_burst.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy11.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/midboss1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy1_m.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 32
    {"image/enemy/enemy2_m.dat", true, 7, 7, 1, 149, 50, 0},
    // Load step 33
    {"image/enemy/enemy3_m.dat", true, 6, 6, 1, 120, 40, 0},
    // Load step 34
    {"image/enemy/enemy4_m.dat", true, 5, 5, 1, 70, 49, 0},
    // Load step 35
    {"image/enemy/enemy5_m.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 36
    {"image/enemy/enemy6_m.dat", true, 2, 2, 1, 100, 88, 0},
    // Load step 37
    {"image/enemy/enemy7_m.dat", true, 4, 4, 1, 180, 130, 0},
    // Load step 38
    {"image/enemy/enemy8_m.dat", true, 2, 2, 1, 140, 115, 0},
    // Load step 39
    {"image/enemy/enemy9_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy10_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/enemy11_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/midboss1_m.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bullet.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bullet15.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bullet-15.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bullet30.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bullet-30.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bulletbig.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/player/bulletwave.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 40
    {"image/player/option.dat", true, 30, 30, 1, 34, 38, 0},
    // Load step 41
    {"image/enemy/ebullet/ebullet1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/ebullet/ebullet2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/enemy/ebullet/ebullet3.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 42
    {"image/enemy/ebullet/ebullet4.dat", true, 6, 6, 1, 56, 56, 0},
    // Load step 43
    {"image/enemy/ebullet/ebullet5.dat", true, 41, 1, 41, 640, 256, 0},
    // Load step 44
    {"image/effect/ebullet5_charge.dat", true, 8, 8, 1, 128, 128, 0},
    // Load step 45
    {"image/etc/sky.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/cloud.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/cloud2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/city.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/stage3_1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/stage3_2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/stage3_3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/etc/stage3_4.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 46
    {"image/enemy/power1.dat", true, 11, 11, 1, 28, 34, 0},
    {"image/enemy/power2.dat", true, 11, 11, 1, 28, 34, 0},
    {"image/enemy/power3.dat", true, 11, 11, 1, 28, 34, 0},
    // Load step 47
    {"image/etc/hp_score_num.dat", true, 10, 10, 1, 9, 13, 0},
    // Load step 48
    {"image/etc/hp_score.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/area1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/area2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/area3.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/back.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/up.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/down.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameover/continue1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameover/continue2.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameover/yes.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/gameover/no.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/score1.dat", false, 1, 1, 1, 0, 0, 1},
    {"image/title/score2.dat", false, 1, 1, 1, 0, 0, 1},
    // Load step 49
    {"image/etc/warning.dat", false, 1, 1, 1, 0, 0, 0},
    // Load step 50
    {"image/player/hp/score_mul.dat", true, 11, 11, 1, 12, 18, 0},
    // Load step 51
    {"image/gameclear/all.dat", false, 1, 1, 1, 0, 0, 0},
    {"image/gameclear/result1.dat", false, 1, 1, 1, 0, 0, 0},
    {"image/gameclear/result2.dat", false, 1, 1, 1, 0, 0, 0},
    {"image/gameclear/result2_m.dat", false, 1, 1, 1, 0, 0, 0},
    {"image/gameclear/result3.dat", false, 1, 1, 1, 0, 0, 0},
    // Lettering for the screens made of words (pause, options, boards): cut
    // like the digit sheets, one cell per character.
    {"image/font/body.dat", true, 95, 19, 5, 30, 32, 0},
    {"image/font/body_gold.dat", true, 95, 19, 5, 30, 32, 0},
    {"image/font/body_red.dat", true, 95, 19, 5, 30, 32, 0},
    {"image/font/caption.dat", true, 95, 19, 5, 58, 60, 0},
};

// Advances measured from DejaVu Sans Bold at 17 px and DejaVu Serif Bold at
// 30 px, rounded to whole pixels so text lands on the pixel grid.
const LetteringFace kLetteringFaces[kLetteringFaceCount] = {
    {30, 32, 5, 16, 21, 17.0, {6,  8,  9,  14, 12, 17, 15, 5,  8,  8,  9,  14, 6,  7,  6,  6,
                               12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 7,  7,  14, 14, 14, 10,
                               17, 13, 13, 12, 14, 12, 12, 14, 14, 6,  6,  13, 11, 17, 14, 14,
                               12, 14, 13, 12, 12, 14, 13, 19, 13, 12, 12, 8,  6,  8,  14, 9,
                               9,  11, 12, 10, 12, 12, 7,  12, 12, 6,  6,  11, 6,  18, 12, 12,
                               12, 12, 8,  10, 8,  12, 11, 16, 11, 11, 10, 12, 6,  12, 14}},
    {58, 60, 11, 29, 37, 30.0, {10, 13, 16, 25, 21, 29, 27, 9,  14, 14, 16, 25, 10, 12, 10, 11,
                                21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 11, 11, 25, 25, 25, 18,
                                30, 23, 25, 24, 26, 23, 21, 26, 28, 14, 14, 26, 21, 33, 27, 26,
                                23, 26, 25, 22, 22, 26, 23, 34, 23, 21, 22, 14, 11, 14, 25, 15,
                                15, 19, 21, 18, 21, 19, 13, 21, 22, 11, 11, 21, 11, 32, 22, 20,
                                21, 21, 16, 17, 14, 22, 17, 26, 18, 17, 17, 19, 11, 19, 25}},
};

// Finds a row by comparing `path` against each row's path with strcmp, in row order, so a lookup
// costs up to kPictureCount comparisons. The answer is the index a Pic would cast to:
// "image/etc/white.dat" gives 0, the first row, and "image/etc/sky.dat" gives the row of
// Pic::EtcSky.
int FindPicture(const char* path) {
  // Bounded by kPictureCount, the declared size of the table, rather than by any end marker inside
  // it.
  for (int i = 0; i < kPictureCount; ++i) {
    // The match must be exact, byte for byte: a path with different letter case, a leading "./" or
    // backslashes finds no row.
    if (std::strcmp(kPictureCatalogue[i].path, path) == 0) {
      // The first matching row wins, so if two rows ever shared a path, the later one could never
      // be found through this lookup.
      return i;
    }
  }
  // -1 is the same value ImageOf returns for "draws nothing", but here it is a row index, not a
  // handle; callers must check for it before indexing kPictureCatalogue, since index -1 lies
  // outside the table.
  return -1;
}

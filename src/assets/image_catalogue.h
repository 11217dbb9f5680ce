// The picture catalogue: every picture the game loads, in load order, with
// how it is cut. The asset generator and the ImageBank both read this table,
// so the files made and the files loaded can never disagree.
#pragma once

constexpr int kPictureCount = 146;
constexpr int kPictureCellTotal = 877;

// One name per picture, in catalogue order.
enum class Pic : int {
  EtcWhite,                 // "image/etc/white.dat"
  GameclearCredit,          // "image/gameclear/credit.dat"
  Title1,                   // "image/title/1.dat"
  TitleAreaselect,          // "image/title/areaselect.dat"
  TitleBlack1,              // "image/title/black1.dat"
  TitleBlack2,              // "image/title/black2.dat"
  TitleShutdown,            // "image/title/shutdown.dat"
  TitleStart,               // "image/title/start.dat"
  TitleNumber,              // "image/title/number.dat"
  TitleRank1st,             // "image/title/rank/1st.dat"
  TitleRank2nd,             // "image/title/rank/2nd.dat"
  TitleRank3rd,             // "image/title/rank/3rd.dat"
  TitleRank4th,             // "image/title/rank/4th.dat"
  TitleRank5th,             // "image/title/rank/5th.dat"
  TitleRank6th,             // "image/title/rank/6th.dat"
  TitleRank7th,             // "image/title/rank/7th.dat"
  GameoverGameover,         // "image/gameover/gameover.dat"
  GameclearGameclear,       // "image/gameclear/gameclear.dat"
  EtcBlack,                 // "image/etc/black.dat"
  PlayerPlayerF3,           // "image/player/player_f3.dat"
  PlayerPlayer3,            // "image/player/player_3.dat"
  PlayerPlayerB3,           // "image/player/player_b3.dat"
  PlayerPlayerF2,           // "image/player/player_f2.dat"
  PlayerPlayer2,            // "image/player/player_2.dat"
  PlayerPlayerB2,           // "image/player/player_b2.dat"
  PlayerPlayerF1,           // "image/player/player_f1.dat"
  PlayerPlayer1,            // "image/player/player_1.dat"
  PlayerPlayerB1,           // "image/player/player_b1.dat"
  PlayerPlayerSword3,       // "image/player/player_sword3.dat"
  PlayerPlayerSword2,       // "image/player/player_sword2.dat"
  PlayerPlayerSword1,       // "image/player/player_sword1.dat"
  PlayerHpHp0,              // "image/player/hp/hp0.dat"
  PlayerHpHp1,              // "image/player/hp/hp1.dat"
  PlayerHpHp2,              // "image/player/hp/hp2.dat"
  PlayerHpHp3,              // "image/player/hp/hp3.dat"
  PlayerHpHp4,              // "image/player/hp/hp4.dat"
  PlayerHpHp5,              // "image/player/hp/hp5.dat"
  PlayerHpHp6,              // "image/player/hp/hp6.dat"
  PlayerHpHp7,              // "image/player/hp/hp7.dat"
  PlayerHpHp8,              // "image/player/hp/hp8.dat"
  PlayerHpHp9,              // "image/player/hp/hp9.dat"
  EnemyBossBoss11,          // "image/enemy/boss/boss1_1.dat"
  EnemyBossBoss12,          // "image/enemy/boss/boss1_2.dat"
  EnemyBossBoss13,          // "image/enemy/boss/boss1_3.dat"
  EnemyBossBoss14,          // "image/enemy/boss/boss1_4.dat"
  EnemyBossBoss15,          // "image/enemy/boss/boss1_5.dat"
  EnemyBossBoss1M1,         // "image/enemy/boss/boss1_m_1.dat"
  EnemyBossBoss1M2,         // "image/enemy/boss/boss1_m_2.dat"
  EnemyBossBoss1M3,         // "image/enemy/boss/boss1_m_3.dat"
  EnemyBossBoss1M4,         // "image/enemy/boss/boss1_m_4.dat"
  EnemyBossBoss1M5,         // "image/enemy/boss/boss1_m_5.dat"
  EnemyBoss2,               // "image/enemy/boss2.dat"
  EnemyBoss2M,              // "image/enemy/boss2_m.dat"
  EnemyBoss3Boss32,         // "image/enemy/boss3/boss3_2.dat"
  EnemyBoss3Boss33,         // "image/enemy/boss3/boss3_3.dat"
  EnemyBoss3Boss32M,        // "image/enemy/boss3/boss3_2_m.dat"
  EnemyBoss3Boss33M,        // "image/enemy/boss3/boss3_3_m.dat"
  EnemyMidboss2Midboss23,   // "image/enemy/midboss2/midboss2_3.dat"
  EnemyMidboss2Midboss22,   // "image/enemy/midboss2/midboss2_2.dat"
  EnemyMidboss2Midboss21,   // "image/enemy/midboss2/midboss2_1.dat"
  EnemyMidboss2Midboss23M,  // "image/enemy/midboss2/midboss2_3_m.dat"
  EnemyMidboss2Midboss22M,  // "image/enemy/midboss2/midboss2_2_m.dat"
  EnemyMidboss2Midboss21M,  // "image/enemy/midboss2/midboss2_1_m.dat"
  EnemyMidboss2Midboss24,   // "image/enemy/midboss2/midboss2_4.dat"
  EffectHit,                // "image/effect/hit.dat"
  EffectExplosion11,        // "image/effect/explosion1_1.dat"
  EffectExplosion12,        // "image/effect/explosion1_2.dat"
  EffectExplosion13,        // "image/effect/explosion1_3.dat"
  EffectExplosion2,         // "image/effect/explosion2.dat"
  EffectExplosion3,         // "image/effect/explosion3.dat"
  EffectSwordEff,           // "image/effect/sword_eff.dat"
  EnemyEnemy1,              // "image/enemy/enemy1.dat"
  EnemyEnemy2,              // "image/enemy/enemy2.dat"
  EnemyEnemy3,              // "image/enemy/enemy3.dat"
  EnemyEnemy4,              // "image/enemy/enemy4.dat"
  EnemyEnemy5,              // "image/enemy/enemy5.dat"
  EnemyEnemy6,              // "image/enemy/enemy6.dat"
  EnemyEnemy7,              // "image/enemy/enemy7.dat"
  EnemyEnemy8,              // "image/enemy/enemy8.dat"
  EnemyEnemy9,              // "image/enemy/enemy9.dat"
  EnemyEnemy10,             // "image/enemy/enemy10.dat"
  EnemyEnemy10Burst,        // "image/enemy/enemy10_burst.dat"
  EnemyEnemy11,             // "image/enemy/enemy11.dat"
  EnemyMidboss1,            // "image/enemy/midboss1.dat"
  EnemyEnemy1M,             // "image/enemy/enemy1_m.dat"
  EnemyEnemy2M,             // "image/enemy/enemy2_m.dat"
  EnemyEnemy3M,             // "image/enemy/enemy3_m.dat"
  EnemyEnemy4M,             // "image/enemy/enemy4_m.dat"
  EnemyEnemy5M,             // "image/enemy/enemy5_m.dat"
  EnemyEnemy6M,             // "image/enemy/enemy6_m.dat"
  EnemyEnemy7M,             // "image/enemy/enemy7_m.dat"
  EnemyEnemy8M,             // "image/enemy/enemy8_m.dat"
  EnemyEnemy9M,             // "image/enemy/enemy9_m.dat"
  EnemyEnemy10M,            // "image/enemy/enemy10_m.dat"
  EnemyEnemy11M,            // "image/enemy/enemy11_m.dat"
  EnemyMidboss1M,           // "image/enemy/midboss1_m.dat"
  PlayerBullet,             // "image/player/bullet.dat"
  PlayerBullet15,           // "image/player/bullet15.dat"
  PlayerBulletMinus15,      // "image/player/bullet-15.dat"
  PlayerBullet30,           // "image/player/bullet30.dat"
  PlayerBulletMinus30,      // "image/player/bullet-30.dat"
  PlayerBulletbig,          // "image/player/bulletbig.dat"
  PlayerBulletwave,         // "image/player/bulletwave.dat"
  PlayerOption,             // "image/player/option.dat"
  EnemyEbulletEbullet1,     // "image/enemy/ebullet/ebullet1.dat"
  EnemyEbulletEbullet2,     // "image/enemy/ebullet/ebullet2.dat"
  EnemyEbulletEbullet3,     // "image/enemy/ebullet/ebullet3.dat"
  EnemyEbulletEbullet4,     // "image/enemy/ebullet/ebullet4.dat"
  EnemyEbulletEbullet5,     // "image/enemy/ebullet/ebullet5.dat"
  EffectEbullet5Charge,     // "image/effect/ebullet5_charge.dat"
  EtcSky,                   // "image/etc/sky.dat"
  EtcCloud,                 // "image/etc/cloud.dat"
  EtcCloud2,                // "image/etc/cloud2.dat"
  EtcCity,                  // "image/etc/city.dat"
  EtcStage31,               // "image/etc/stage3_1.dat"
  EtcStage32,               // "image/etc/stage3_2.dat"
  EtcStage33,               // "image/etc/stage3_3.dat"
  EtcStage34,               // "image/etc/stage3_4.dat"
  EnemyPower1,              // "image/enemy/power1.dat"
  EnemyPower2,              // "image/enemy/power2.dat"
  EnemyPower3,              // "image/enemy/power3.dat"
  EtcHpScoreNum,            // "image/etc/hp_score_num.dat"
  EtcHpScore,               // "image/etc/hp_score.dat"
  TitleArea1,               // "image/title/area1.dat"
  TitleArea2,               // "image/title/area2.dat"
  TitleArea3,               // "image/title/area3.dat"
  TitleBack,                // "image/title/back.dat"
  TitleUp,                  // "image/title/up.dat"
  TitleDown,                // "image/title/down.dat"
  GameoverContinue1,        // "image/gameover/continue1.dat"
  GameoverContinue2,        // "image/gameover/continue2.dat"
  GameoverYes,              // "image/gameover/yes.dat"
  GameoverNo,               // "image/gameover/no.dat"
  TitleScore1,              // "image/title/score1.dat"
  TitleScore2,              // "image/title/score2.dat"
  EtcWarning,               // "image/etc/warning.dat"
  PlayerHpScoreMul,         // "image/player/hp/score_mul.dat"
  GameclearAll,             // "image/gameclear/all.dat"
  GameclearResult1,         // "image/gameclear/result1.dat"
  GameclearResult2,         // "image/gameclear/result2.dat"
  GameclearResult2M,        // "image/gameclear/result2_m.dat"
  GameclearResult3,         // "image/gameclear/result3.dat"
  FontBody,                 // "image/font/body.dat"
  FontBodyGold,             // "image/font/body_gold.dat"
  FontBodyRed,              // "image/font/body_red.dat"
  FontCaption,              // "image/font/caption.dat"
};

struct PictureEntry {
  const char* path;
  bool cut;        // loaded with LoadImageStrip, one handle per cell
  int cells;       // total cells (1 for a single picture)
  int columns;     // cells across
  int rows;        // cells down
  int cellWidth;   // cut pictures only; 0 for single ones
  int cellHeight;  // cut pictures only; 0 for single ones
  int flag;        // handed to the platform loader unchanged
};

extern const PictureEntry kPictureCatalogue[kPictureCount];

// The catalogue index of an asset path, or -1 when it names no picture.
int FindPicture(const char* path);

// The lettering sheets: one cell per printable ASCII character, space (32)
// to '~' (126), in code order. Each cell holds its glyph with the pen at
// (padding, padding + ascent), so the outline and glow that reach past the
// glyph stay inside the cell; the advance table gives how far the pen moves.
// The asset generator draws each glyph centred on its advance, so the words
// the game lays out with this table look as the generator meant them.
constexpr int kLetteringFirstChar = 32;
constexpr int kLetteringGlyphs = 95;

struct LetteringFace {
  int cellWidth;
  int cellHeight;
  int padding;     // cell edge to the pen's box, on every side
  int ascent;      // pen box top to the baseline
  int lineHeight;  // pen box height: ascent and descent
  double fontSize;
  unsigned char advance[kLetteringGlyphs];
};

// Body (the sans of the menus) and caption (the display serif of headings).
constexpr int kLetteringFaceCount = 2;
extern const LetteringFace kLetteringFaces[kLetteringFaceCount];

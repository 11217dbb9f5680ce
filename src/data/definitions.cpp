// "edit/bullet_edit.dat" and "edit/enemy_edit.dat": bullet patterns and the
// enemy prototypes that carry them.
#include <cstring>

#include "data/edit_files.h"
#include "data/edit_rows.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"

namespace {

// Bullet kind keys, tested in this order: a text holding both is "MULTI".
constexpr const char* kKindKeys[] = {"MULTI", "LINE"};
// The kind value for each entry of kKindKeys at the same index, since FindFirstKey returns that
// index.
constexpr int kKindValues[] = {kBulletKindMulti, kBulletKindLine};

// Bullet image keys, tested in this order; "EBullet12" is image 1.
constexpr const char* kImageKeys[] = {"EBullet1", "EBullet2", "EBullet3", "EBullet4", "EBullet5"};

// Enemy type keys in test order. Every key that contains another comes
// before it ("MIDBOSS1" before "BOSS1", "MIDBOSS2HIGH" before "MIDBOSS2",
// "MIDBOSS2" before "BOSS2"), so the first match is the right one.
struct EnemyKeyRow {
  const char* key;
  int type;
};
// Each row pairs a key with the enemy type it sets. EnemyTypeOfKey returns the type of the first
// row whose key occurs in the text, so the order here decides between overlapping keys.
constexpr EnemyKeyRow kEnemyKeys[] = {
    {"BLUE", 1},           {"RED", 0},           {"SILVER", 2},        {"MIDBOSS1", 111},
    {"MIDBOSSA1", 112},    {"MIDBOSSB1", 113},   {"MIDBOSSC1", 114},   {"BOSS1", 101},
    {"BOSSA1", 102},       {"BOSSB1", 103},      {"BOSSC1", 104},      {"BOSSD1", 105},
    {"BOSSE1", 106},       {"BOSSF1", 107},      {"BOSSG1", 108},      {"BOSSH1", 109},
    {"MIDBOSS2HIGH", 142}, {"MIDBOSS2MID", 143}, {"MIDBOSS2LOW", 144}, {"MIDBOSS2", 141},
    {"BOSS2", 121},        {"BOSSA2", 122},      {"BOSSB2", 123},      {"BOSSC2", 124},
    {"BOSSD2", 125},       {"BOSSE2", 126},      {"BOSSF2", 127},      {"BOSSG2", 128},
    {"BOSSH2", 129},       {"BOSSI2", 130},      {"BOSSJ2", 131},      {"MIDBOSS3", 181},
    {"MIDBOSSA3", 182},    {"MIDBOSSB3", 183},   {"MIDBOSSC3", 184},   {"BOSSA3_HIGH", 152},
    {"BOSSB3_HIGH", 153},  {"BOSSC3_HIGH", 154}, {"BOSSD3_HIGH", 155}, {"BOSSE3_HIGH", 156},
    {"BOSSF3_HIGH", 157},  {"BOSSG3_HIGH", 158}, {"BOSSH3_HIGH", 159}, {"BOSSA3_MID", 160},
    {"BOSSB3_MID", 161},   {"BOSSC3_MID", 162},  {"BOSSD3_MID", 163},  {"BOSSE3_MID", 164},
    {"BOSSF3_MID", 165},   {"BOSSG3_MID", 166},  {"BOSSH3_MID", 167},  {"BOSSA3_LOW", 168},
    {"BOSSB3_LOW", 169},   {"BOSSC3_LOW", 170},  {"BOSSD3_LOW", 171},  {"BOSSE3_LOW", 172},
    {"BOSSF3_LOW", 173},   {"BOSSG3_LOW", 174},  {"BOSSH3_LOW", 175},  {"BOSS3", 151},
    {"ENEMY4", 3},         {"ENEMY5", 4},        {"ENEMY6", 5},        {"ENEMY7", 6},
    {"ENEMY8", 7},         {"ENEMY10", 8},       {"ENEMY11", 9},
};
constexpr int kEnemyKeyCount = sizeof(kEnemyKeys) / sizeof(kEnemyKeys[0]);
// Fails the build if the table's length ever differs from 67.
static_assert(kEnemyKeyCount == 67, "the enemy file knows 67 type keys");

// Zero is excluded, and so is any negative value or any value of 512 and above.
bool InTable(int id) {
  return id >= 1 && id < kEditTableSize;
}

}  // namespace

int EnemyKeyCount() {
  return kEnemyKeyCount;
}
// i must lie in 0..EnemyKeyCount()-1; the table is indexed without a check.
const char* EnemyKey(int i) {
  return kEnemyKeys[i].key;
}
int EnemyKeyType(int i) {
  return kEnemyKeys[i].type;
}

// This is a substring test, not equality. "MIDBOSS2LOW" passes MIDBOSS1 and every earlier key,
// misses MIDBOSS2HIGH and MIDBOSS2MID, and returns 144. A typo such as "REDD" still finds RED,
// type 0.
int EnemyTypeOfKey(const char* text) {
  for (const EnemyKeyRow& row : kEnemyKeys) {
    if (std::strstr(text, row.key) != nullptr) {
      return row.type;
    }
  }
  return -1;
}

void LoadBulletTable(BulletDef* table, LoadReport* report) {
  // A handle of 0 means the file could not be opened, and the table is left exactly as given.
  const int handle = OpenDataFile(kBulletEditPath, 0);
  if (handle == 0) {
    if (report != nullptr) {
      report->Note(EditFileId::kBullet, 0, NoteKind::kMissingFile, 0, 0, kBulletEditPath);
    }
    return;
  }
  // Values carry over between rows: a field a broken row does not reach
  // keeps what the row before read.
  int id = 0;
  char kindText[kFieldChars] = "";
  int numbers[11] = {};
  char imageText[kFieldChars] = "";
  // Counts every row the loop visits, stalled and skipped ones included, so the row numbers the
  // report notes count those too.
  int rows = 0;
  // Without a header token nothing is read, but the handle is still closed below.
  if (SkipHeader(handle)) {
    for (; rows < kMaxEditRows && DataFileAtEnd(handle) == 0; ++rows) {
      const long start = BeginRow(handle);
      int* n = numbers;
      // ScanDataFile gives the count of stored fields, or a negative value when the file ends
      // before the first field; RowOutcome turns that into stored, ok and ended.
      const RowResult row = RowOutcome(
          ScanDataFile(handle, kBulletRowFormat, &id, kindText, &n[0], &n[1], &n[2], &n[3], &n[4],
                       &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], imageText),
          kBulletRowFields);
      if (row.ended) {
        break;
      }
      // Slot 0 of rowFields is the bullet file. Every row that did not end the file adds its
      // stored count, stalled ones too.
      if (report != nullptr) {
        report->rowFields[0].push_back(row.stored);
      }
      if (row.stored == 0) {
        // A row that stored nothing makes no entry: the values it would
        // apply are the row before's, already applied.
        char skipped[kFieldChars];
        // Only a row that used up nothing is skipped to its line's end. A row that consumed
        // something (a bare "-") is noted as broken at column 1, and the next row reads on from
        // there.
        if (SkipStalledRow(handle, start, skipped)) {
          if (report != nullptr) {
            report->Note(EditFileId::kBullet, rows, NoteKind::kSkippedText, 1, id, skipped);
          }
        } else if (report != nullptr) {
          report->Note(EditFileId::kBullet, rows, NoteKind::kBrokenRow, 1, id);
        }
        continue;
      }
      // A partial row is still applied. Column stored+1 is the first that failed (stored 5 notes
      // column 6), and the numbers past it keep the previous row's values.
      if (report != nullptr && !row.ok) {
        report->Note(EditFileId::kBullet, rows, NoteKind::kBrokenRow, row.stored + 1, id);
      }
      // Identifiers outside 1..511 are noted and dropped; their carried values still reach the
      // next row.
      if (!InTable(id)) {
        if (report != nullptr && row.stored > 0) {
          report->Note(EditFileId::kBullet, rows, NoteKind::kIdOutOfRange, 1, id);
        }
        continue;
      }
      // All eleven numbers are overwritten. Kind and image change only when a key is found;
      // otherwise the entry keeps what it held.
      BulletDef& def = table[id];
      def.volleyInterval = numbers[0];
      def.bulletsPerVolley = numbers[1];
      def.spreadDegrees = numbers[2];
      def.startDelay = numbers[3];
      def.bulletSpeed = numbers[4];
      def.rotationDegrees = numbers[5];
      def.burstFrames = numbers[6];
      def.pauseFrames = numbers[7];
      def.damage = numbers[8];
      def.homingInterval = numbers[9];
      def.homingTurnDegrees = numbers[10];
      const int kind = FindFirstKey(kindText, kKindKeys, 2);
      if (kind >= 0) {
        def.kind = kKindValues[kind];
      }
      // Keys are tried in order, so "EBullet12" stops at EBullet1 and gives image 1. A hit at
      // index i stores i + 1, so images run 1..5.
      const int image = FindFirstKey(imageText, kImageKeys, 5);
      if (image >= 0) {
        def.image = image + 1;
      }
      if (report != nullptr) {
        // Notes compare a key only against text this row read itself: stored >= 2 for the kind,
        // all 14 fields for the image. A kind or image found in carried-over text still applies
        // but raises no note.
        if (kind >= 0 && row.stored >= 2) {
          NoteKeyInside(report, EditFileId::kBullet, rows, 2, id, kindText, kKindKeys[kind]);
        }
        if (image >= 0 && row.stored >= kBulletRowFields) {
          NoteKeyInside(report, EditFileId::kBullet, rows, 14, id, imageText, kImageKeys[image]);
        }
        if (kind < 0 && row.stored >= 2) {
          report->Note(EditFileId::kBullet, rows, NoteKind::kUnknownKey, 2, id, kindText);
        }
        if (image < 0 && row.stored >= kBulletRowFields) {
          report->Note(EditFileId::kBullet, rows, NoteKind::kUnknownKey, 14, id, imageText);
        }
        // A non-negative bulletRow entry is the row that defined this identifier earlier. The
        // later row's values win, and the note names the earlier row's number.
        if (report->bulletRow[id] >= 0 && row.stored > 0) {
          report->Note(EditFileId::kBullet, rows, NoteKind::kDefinedTwice, 1, id,
                       std::to_string(report->bulletRow[id]));
        }
        report->bulletRow[id] = rows;
      }
    }
    // Reaching 511 rows with data still unread notes the limit, and the rest of the file is
    // ignored.
    if (report != nullptr && rows == kMaxEditRows && DataFileAtEnd(handle) == 0) {
      report->Note(EditFileId::kBullet, rows, NoteKind::kRowLimit, 0, kMaxEditRows);
    }
  }
  CloseDataFile(handle);
}

void LoadEnemyFile(Enemy* prototypes, const BulletDef* bullets, LoadReport* report) {
  const int handle = OpenDataFile(kEnemyEditPath, 0);
  if (handle == 0) {
    if (report != nullptr) {
      report->Note(EditFileId::kEnemy, 0, NoteKind::kMissingFile, 0, 0, kEnemyEditPath);
    }
    return;
  }
  int rows = 0;
  if (SkipHeader(handle)) {
    for (; rows < kMaxEditRows && DataFileAtEnd(handle) == 0; ++rows) {
      // Cleared before every row: a broken row leaves zeros, not the last
      // row's values, and an identifier never read is 0 and skipped.
      int id = 0;
      char keyText[kFieldChars] = "";
      int scoreValue = 0;
      int hitRadius = 0;
      int hitPoints = 0;
      char listText[kFieldChars] = "";
      const long start = BeginRow(handle);
      const RowResult row = RowOutcome(ScanDataFile(handle, kEnemyRowFormat, &id, keyText,
                                                    &scoreValue, &hitRadius, &hitPoints, listText),
                                       kEnemyRowFields);
      if (row.ended) {
        break;
      }
      if (report != nullptr) {
        report->rowFields[1].push_back(row.stored);
      }
      if (row.stored == 0) {
        // A row that stored nothing has identifier 0 and makes no entry.
        char skipped[kFieldChars];
        if (SkipStalledRow(handle, start, skipped)) {
          if (report != nullptr) {
            report->Note(EditFileId::kEnemy, rows, NoteKind::kSkippedText, 1, id, skipped);
          }
        } else if (report != nullptr) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kBrokenRow, 1, id);
        }
        continue;
      }
      if (report != nullptr && !row.ok) {
        report->Note(EditFileId::kEnemy, rows, NoteKind::kBrokenRow, row.stored + 1, id);
      }
      if (!InTable(id)) {
        if (report != nullptr && row.stored > 0) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kIdOutOfRange, 1, id);
        }
        continue;
      }
      // An unknown key drops the whole row: the prototype keeps what it had, and its bullet list
      // is not read.
      const int type = EnemyTypeOfKey(keyText);
      if (type < 0) {
        if (report != nullptr && row.stored >= 2) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kUnknownKey, 2, id, keyText);
        }
        continue;
      }
      if (report != nullptr) {
        // Finds the key by the type just matched and checks the column against it, so "REDD" is
        // noted as holding RED.
        for (int k = 0; k < kEnemyKeyCount; ++k) {
          if (kEnemyKeys[k].type == type) {
            NoteKeyInside(report, EditFileId::kEnemy, rows, 2, id, keyText, kEnemyKeys[k].key);
          }
        }
      }
      // Only type, inUse, hit points, radius and score are set here; bullets are added below.
      Enemy& prototype = prototypes[id];
      prototype.type = type;
      prototype.inUse = 1;
      prototype.hitPoints = hitPoints;
      prototype.hitRadius = hitRadius;
      prototype.scoreValue = scoreValue;
      if (report != nullptr) {
        // The later row overwrites these prototype fields, and the note names the earlier row.
        if (report->prototypeRow[id] >= 0) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kDefinedTwice, 1, id,
                       std::to_string(report->prototypeRow[id]));
        }
        report->prototypeRow[id] = rows;
      }
      // Each listed bullet identifier hands that entry of `bullets` to AddBulletDef for this
      // prototype.
      IdListWalker list{listText};
      int bulletId = 0;
      while (list.Next(&bulletId)) {
        // A bad entry such as 600, or a negative one, is noted against column 6 and skipped, and
        // the walk goes on.
        if (!InTable(bulletId)) {
          if (report != nullptr) {
            report->Note(EditFileId::kEnemy, rows, NoteKind::kIdOutOfRange, 6, bulletId);
          }
          continue;
        }
        // An identifier no bullet row defined is noted, but it is still added with whatever the
        // table holds for it.
        if (report != nullptr && report->bulletRow[bulletId] < 0) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kUndefinedBullet, 6, bulletId);
        }
        // A false return is noted as full slots. Later identifiers in the list are still tried and
        // noted alike.
        if (!AddBulletDef(&prototype, bullets[bulletId]) && report != nullptr) {
          report->Note(EditFileId::kEnemy, rows, NoteKind::kSlotsFull, 6, bulletId);
        }
      }
    }
    if (report != nullptr && rows == kMaxEditRows && DataFileAtEnd(handle) == 0) {
      report->Note(EditFileId::kEnemy, rows, NoteKind::kRowLimit, 0, kMaxEditRows);
    }
  }
  CloseDataFile(handle);
}

void LoadEnemyDefinitions(Enemy* prototypes, LoadReport* report) {
  // The bullet table lives only while the enemy file is read; entries no row
  // defines are zero, and a zero slot never fires.
  BulletDef bullets[kBulletTableSize];
  std::memset(bullets, 0, sizeof bullets);
  // The bullet table is loaded first because the enemy rows copy entries from it, and the report's
  // bulletRow must be set before undefined bullets can be noted.
  LoadBulletTable(bullets, report);
  LoadEnemyFile(prototypes, bullets, report);
}

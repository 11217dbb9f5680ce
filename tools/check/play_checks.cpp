// What the loaded tables will do once a stage runs: enemies that vanish on
// screen, guns that never fire, volleys the 100-bullet buffer cuts, steps
// that never end. Programs are followed step by step from their words, not
// run: where a step ends is fixed by its kind (a Line overshoots its target
// by its speed, Accelerate and Curve stop on theirs, a Wait stays put).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "check.h"
#include "enemies/enemy_types.h"

namespace {

// Bullets one enemy may write in one frame; the game cuts a volley there.
constexpr int kVolleyBufferBullets = 100;
// The first play frame of a stage; earlier spawn frames never fall due.
constexpr int kFirstPlayFrame = 90;
constexpr int kFieldWidth = 640;
constexpr int kFieldHeight = 480;
// "EBullet5" fires beams, which stand still whatever their speed.
constexpr int kBeamImage = 5;

// Part events whose hit points open a gun's gate: the part they set.
struct GatePart {
  int type;
  int part;
};
constexpr GatePart kGateParts[] = {{102, 0}, {103, 1}, {105, 3}, {106, 4}, {161, 2}};

constexpr int kPhases[] = {kPhaseHigh, kPhaseMid, kPhaseLow};
const char* PhaseName(int phase) {
  switch (phase) {
    case kPhaseHigh:
      return "HIGH (from half its hit points up)";
    case kPhaseMid:
      return "MID (a fifth to half of its hit points)";
    case kPhaseLow:
      return "LOW (below a fifth of its hit points)";
    default:
      return "any";
  }
}

bool HasPhases(int type) {
  return BossPhase(type, 0, 100) != kPhaseAny;
}

// A scratch record for FireOrigin: hit points inside `phase`, every part
// intact, the turret facing its first barrel.
const Enemy& Probe(int type, int phase) {
  static Enemy probe;
  ConstructEnemy(&probe, 0, 0, type);
  probe.maxHitPoints = 1000;
  probe.hitPoints = phase == kPhaseMid ? 300 : (phase == kPhaseLow ? 100 : 1000);
  for (int k = 0; k < kPartSlots; ++k) {
    probe.partHitPoints[k] = 1;
  }
  return probe;
}

int VolleysOf(int type, const BulletDef& slot, int phase) {
  VolleyOrigin origins[2];
  return FireOrigin(Probe(type, phase), slot, origins);
}

std::vector<BulletDef> SlotsOf(const Enemy& e, int ownerPart) {
  std::vector<BulletDef> slots;
  for (int i = 0; i < e.bulletSlotCount && i < kMaxBulletSlots; ++i) {
    slots.push_back(e.bulletSlots[i]);
    if (ownerPart >= 0) {
      slots.back().ownerPart = ownerPart;
    }
  }
  return slots;
}

// Where a move program leaves its enemy, followed statically; false when it
// never ends (a Loop marker, a step that cannot finish, an unknown word).
bool ProgramEnd(const Enemy& e, double* x, double* y) {
  double px = *x;
  double py = *y;
  int j = 0;
  while (j < e.moveLength && j < kMoveProgramWords) {
    const int* w = e.moveProgram + j;
    switch (w[0]) {
      case kStepEnd:
        j = e.moveLength;
        continue;
      case kStepWait:
        j += 2;
        break;
      case kStepLine: {
        if (j + 3 >= kMoveProgramWords) {
          return false;
        }
        const double dx = w[1] - px;
        const double dy = w[2] - py;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0 && w[3] <= 0) {
          return false;  // never gets there
        }
        px = w[1] + (length > 0 ? dx / length * w[3] : 0.0);
        py = w[2] + (length > 0 ? dy / length * w[3] : 0.0);
        j += 4;
        break;
      }
      case kStepAccelerate:
      case kStepCurve:
        if (j + 2 >= kMoveProgramWords) {
          return false;
        }
        if (w[0] == kStepAccelerate && w[3] <= 0 && (w[1] != px || w[2] != py)) {
          return false;
        }
        px = w[1];
        py = w[2];
        j += 5;
        break;
      default:  // Loop, or a word the movement stays on
        return false;
    }
  }
  *x = px;
  *y = py;
  return true;
}

std::string Point(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d)", static_cast<int>(x), static_cast<int>(y));
  return text;
}

// The pattern column as written, or where it came from when the row broke
// before it.
std::string PatternsOf(const FileLines& lines, int row) {
  if (row >= 0 && row < static_cast<int>(lines.spans.size()) && lines.spans[row].stored >= 6) {
    return "patterns " + Quoted(lines.Field(row, 5));
  }
  return "patterns carried over from an earlier row";
}

}  // namespace

bool SlotCanFire(const BulletDef& slot) {
  return slot.volleyInterval != 0 && slot.bulletsPerVolley >= 1 &&
         (slot.kind == kAimAtPoint || slot.kind == kAimAlongLine);
}

int MostBulletsInOneFrame(int type, const std::vector<BulletDef>& slots, int phase) {
  int64_t total = 0;
  for (const BulletDef& slot : slots) {
    if (SlotCanFire(slot)) {
      total += static_cast<int64_t>(slot.bulletsPerVolley) * VolleysOf(type, slot, phase);
    }
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

std::string KeyOfType(int type) {
  for (int i = 0; i < EnemyKeyCount(); ++i) {
    if (EnemyKeyType(i) == type) {
      return EnemyKey(i);
    }
  }
  return "type " + std::to_string(type);
}

void CheckDefinitions(Checker* out, const Enemy* prototypes, const BulletDef* bullets,
                      const LoadReport& report, const FileLines& bulletLines,
                      const FileLines& enemyLines) {
  for (int id = 1; id < kBulletTableSize; ++id) {
    if (report.bulletRow[id] < 0) {
      continue;
    }
    const BulletDef& b = bullets[id];
    const std::string where = bulletLines.Where(report.bulletRow[id]);
    if (b.volleyInterval == 0) {
      out->Say(Severity::kWarning, where,
               "bullet " + std::to_string(id) + " has interval 0: the game never fires it");
    } else if (b.bulletsPerVolley < 1) {
      out->Say(Severity::kWarning, where,
               "bullet " + std::to_string(id) + " has count " + std::to_string(b.bulletsPerVolley) +
                   ": its volleys fire nothing");
    } else if (b.bulletSpeed == 0 && b.image != kBeamImage) {
      out->Say(
          Severity::kWarning, where,
          "bullet " + std::to_string(id) + " has speed 0: its bullets stay where they are fired");
    }
  }
  for (int id = 1; id < kEnemyPrototypeCount; ++id) {
    if (report.prototypeRow[id] < 0) {
      continue;
    }
    const Enemy& p = prototypes[id];
    const std::string where = enemyLines.Where(report.prototypeRow[id]);
    const std::string name = "enemy " + std::to_string(id) + " (" + KeyOfType(p.type) + ")";
    if (!IsPartType(p.type) && p.hitPoints <= 0) {
      out->Say(Severity::kWarning, where,
               name + " has " + std::to_string(p.hitPoints) +
                   " hit points: the game removes it in its first frame, without dying, scoring "
                   "or dropping");
    }
    for (const GatePart& gate : kGateParts) {
      if (gate.type == p.type && p.hitPoints <= 0) {
        out->Say(Severity::kWarning, where,
                 name + " gives its part " + std::to_string(p.hitPoints) +
                     " hit points: the part starts broken and the gun on it never fires");
      }
    }
    if (IsBossClass(p.type) && p.bulletSlotCount > 0) {
      out->Say(Severity::kWarning, where,
               name +
                   " is a boss: its own bullet list never fires (a boss fires only the "
                   "bullets its part and phase events attach)");
    }
    if (!IsBossClass(p.type) && !IsPartType(p.type)) {
      const int bullets = MostBulletsInOneFrame(p.type, SlotsOf(p, -1), kPhaseAny);
      if (bullets > kVolleyBufferBullets) {
        out->Say(Severity::kError, where,
                 name + " can fire " + std::to_string(bullets) +
                     " bullets in one frame: the game cuts the volley at 100");
      }
    }
  }
}

void CheckPatterns(Checker* out, const PatternTable& patterns, const LoadReport& report,
                   const FileLines& lines) {
  for (int id = 0; id < kEditTableSize; ++id) {
    if (report.patternRow[id] < 0) {
      continue;
    }
    const int* w = patterns.defs[id].words;
    const std::string where = lines.Where(report.patternRow[id]);
    if (w[0] == kStepLine && w[3] <= 0) {
      out->Say(Severity::kWarning, where,
               "pattern " + std::to_string(id) + " is a Line with speed " + std::to_string(w[3]) +
                   ": an enemy on it never reaches its target and stays on this step for ever");
    }
    if (w[0] == kStepAccelerate && w[3] <= 0) {
      out->Say(Severity::kWarning, where,
               "pattern " + std::to_string(id) + " is an Accelerate with acceleration " +
                   std::to_string(w[3]) + ": it never gathers speed, so the step has no end");
    }
  }
}

void CheckStageEvents(Checker* out, const Enemy* events, int eventCount, const LoadReport& report,
                      const FileLines& lines, const std::vector<RowTime>& times) {
  bool hasLast = false;
  for (int i = 0; i < eventCount && i < static_cast<int>(report.eventRows.size()); ++i) {
    const Enemy& e = events[i];
    const int row = report.eventRows[i];
    const std::string where = lines.Where(row);
    hasLast = hasLast || e.spawnFrame > 0;
    if (e.spawnFrame < kFirstPlayFrame) {
      out->Say(Severity::kWarning, where,
               "time " + TimeAsWritten(times, row) +
                   " is before frame 90, when play starts: the event never falls due");
    }
    const int owner = OwningBossType(e.type);
    if (owner >= 0) {
      bool bossBefore = false;
      for (int j = 0; j < i && !bossBefore; ++j) {
        bossBefore = events[j].type == owner;
      }
      if (!bossBefore) {
        out->Say(Severity::kError, where,
                 KeyOfType(e.type) + " event comes before its boss " + KeyOfType(owner) +
                     " in the script: it reaches no boss and is dropped");
      }
      continue;
    }
    // Spawned enemies: where does the program leave them?
    // The spawn point as the World places it: 640, 480 and 0 put the enemy
    // just beyond that edge.
    static Enemy start;
    ConstructEnemy(&start, static_cast<int>(e.x), static_cast<int>(e.y), e.type);
    double x = start.x;
    double y = start.y;
    if (ProgramEnd(e, &x, &y) && x > 0 && x < kFieldWidth && y > 0 && y < kFieldHeight) {
      out->Say(Severity::kWarning, where,
               "the movement program (" + PatternsOf(lines, row) + ") ends at " + Point(x, y) +
                   ", inside the 640 x 480 field: the enemy vanishes there without dying or "
                   "dropping (end it off screen, or loop it)");
    }
    if (!IsBossClass(e.type)) {
      continue;
    }
    // A boss fires the slots its part and phase events attach, each tagged
    // with the event's type.
    std::vector<BulletDef> slots;
    std::vector<int> ownerOf;
    for (int j = 0; j < eventCount; ++j) {
      if (OwningBossType(events[j].type) == e.type) {
        for (const BulletDef& slot : SlotsOf(events[j], events[j].type)) {
          slots.push_back(slot);
        }
      }
    }
    if (HasPhases(e.type)) {
      for (const int phase : kPhases) {
        std::vector<BulletDef> inPhase;
        for (const BulletDef& slot : slots) {
          const BossGun* gun = FindBossGun(e.type, slot.ownerPart);
          if (gun != nullptr && gun->phase == phase) {
            inPhase.push_back(slot);
          }
        }
        bool fires = false;
        for (const BulletDef& slot : inPhase) {
          fires = fires || (SlotCanFire(slot) && VolleysOf(e.type, slot, phase) > 0);
        }
        if (!fires) {
          out->Say(Severity::kWarning, where,
                   KeyOfType(e.type) + " fires nothing in its phase " + PhaseName(phase) +
                       ": no event of this stage attaches a slot that can fire in it");
        }
        const int bullets = MostBulletsInOneFrame(e.type, inPhase, phase);
        if (bullets > kVolleyBufferBullets) {
          out->Say(Severity::kError, where,
                   KeyOfType(e.type) + " with the slots its events attach can fire " +
                       std::to_string(bullets) + " bullets in one frame in its phase " +
                       PhaseName(phase) + ": the game cuts the volley at 100");
        }
      }
    } else {
      const int bullets = MostBulletsInOneFrame(e.type, slots, kPhaseAny);
      if (bullets > kVolleyBufferBullets) {
        out->Say(Severity::kError, where,
                 KeyOfType(e.type) + " with the slots its events attach can fire " +
                     std::to_string(bullets) +
                     " bullets in one frame: the game cuts the volley at 100");
      }
    }
  }
  if (!hasLast) {
    out->Say(Severity::kError, lines.path,
             "no event with a spawn frame above 0: the stage never clears");
  }
}

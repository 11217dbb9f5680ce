#include "bot_brain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/projectile.h"
#include "world/play_records.h"
#include "world/world.h"

namespace {

constexpr int kFieldWidth = 640;
constexpr int kFieldHeight = 480;

// The ship's playfield: a step is refused when the integer part of the new
// coordinate would leave these ranges.
constexpr int kShipMinX = 45;
constexpr int kShipMaxX = 595;
constexpr int kShipMinY = 40;
constexpr int kShipMaxY = 440;

// How far ahead the dodging bot looks, in frames, and how much wider than
// the true circles it keeps clear (the margin grows with the distance in
// time, because bullets home and bodies turn).
constexpr int kLookahead = 14;
constexpr double kBaseMargin = 3.0;
constexpr double kMarginPerFrame = 0.6;
// A bullet that could not reach the ship within the lookahead is ignored.
constexpr double kReachSlack = 40.0;

// Sword triggers: the plain bot swings when at least this many cancellable
// bullets are within reach; the dodging bot also swings when a single one
// would hit in the next frames.
constexpr int kClusterSize = 3;
constexpr int kThreatFrames = 5;
// Bullets counted as "in reach" must be this far inside the cutting circle,
// since they move before the next cut.
constexpr double kSwordReachSlack = 6.0;

// Shots leave the ship about this far above its y, so lining up puts the
// ship this far below the target.
constexpr double kShotLineBelow = 8.0;
// The ship hangs back this far to the left of its target, within these
// bounds, so it has room to dodge what the target fires.
constexpr double kStandOff = 220.0;
constexpr double kHomeMinX = 70.0;
constexpr double kHomeMaxX = 200.0;
// How far the bot's own whims move it, and how often they change.
constexpr double kHomeShiftMin = -30.0;
constexpr double kHomeShiftMax = 70.0;
constexpr double kAimShiftMax = 4.0;
constexpr int kWhimFramesMin = 180;
constexpr int kWhimFramesSpread = 240;
constexpr double kStandMinX = 50.0;
constexpr double kStandMaxX = 300.0;
// Pickups closer than this draw the dodging bot away from its target.
constexpr double kPickupInterest = 260.0;

struct Hazard {
  double x, y;    // centre now
  double vx, vy;  // pixels per frame
  double radius;  // collision radius, before the ship's own
};

struct Goal {
  bool found = false;
  double x = 0.0;  // where the ship should stand (its x, y fields)
  double y = 0.0;
};

int Trunc(double v) {
  return static_cast<int>(v);
}

double Distance(double ax, double ay, double bx, double by) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// The step UpdatePlayer takes for these held directions, bounds included.
void StepShip(double* x, double* y, int dx, int dy) {
  const double nx = *x + dx * kShipStep;
  const double ny = *y + dy * kShipStep;
  if (Trunc(nx) >= kShipMinX && Trunc(nx) <= kShipMaxX) {
    *x = nx;
  }
  if (Trunc(ny) >= kShipMinY && Trunc(ny) <= kShipMaxY) {
    *y = ny;
  }
}

// Where the target enemies are: an ordinary enemy's centre, or each live part
// of a boss hit through its parts.
struct Mark {
  double x, y;
};

std::vector<Mark> TargetMarks(const World& world) {
  std::vector<Mark> marks;
  for (int i = 0; i < world.enemyCount; ++i) {
    const Enemy& e = LiveEnemy(&world, i);
    if (e.killHandled != 0 || e.deathTimer > 0) {
      continue;
    }
    if (IsHitThroughParts(e.type)) {
      int xs[kMaxBossParts];
      int ys[kMaxBossParts];
      int radii[kMaxBossParts];
      const int n = GetPartCentres(e, xs, ys);
      GetPartRadii(e, radii);
      for (int k = 0; k < n; ++k) {
        if (radii[k] != 0 && e.partTimers[k] == 0) {
          marks.push_back({static_cast<double>(xs[k]), static_cast<double>(ys[k])});
        }
      }
    } else if (Trunc(e.hitRadius) >= 1) {
      marks.push_back({e.x, e.y});
    }
  }
  return marks;
}

// The mark the bot lines up with: close in height, ahead of the ship and on
// screen; a mark behind the ship is taken only when nothing is ahead.
// splitmix64: a small, fast generator that is the same on every platform.
std::uint64_t NextRandom(Bot* bot) {
  bot->random += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = bot->random;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A uniform draw from [low, high).
double Uniform(Bot* bot, double low, double high) {
  return low + (high - low) * static_cast<double>(NextRandom(bot) >> 11) * 0x1.0p-53;
}

void ChangeWhims(Bot* bot) {
  bot->framesToNewPlace -= 1;
  if (bot->framesToNewPlace > 0) {
    return;
  }
  bot->homeShift = Uniform(bot, kHomeShiftMin, kHomeShiftMax);
  bot->aimShift = Uniform(bot, -kAimShiftMax, kAimShiftMax);
  bot->framesToNewPlace = kWhimFramesMin + static_cast<int>(NextRandom(bot) % kWhimFramesSpread);
}

Goal ChooseTarget(const World& world, const Bot& bot) {
  const Player& ship = world.player;
  Goal goal;
  double best = 1e18;
  for (const Mark& m : TargetMarks(world)) {
    if (m.x > kFieldWidth || m.y < 0.0 || m.y > kFieldHeight) {
      continue;
    }
    const double ahead = m.x - ship.x;
    double cost = std::abs(m.y - (ship.y - kShotLineBelow)) + 0.3 * std::max(0.0, ahead);
    if (ahead < 15.0) {
      cost += 1000.0;
    }
    if (cost < best) {
      best = cost;
      goal.found = true;
      goal.y = m.y + kShotLineBelow + bot.aimShift;
      goal.x = std::clamp(std::clamp(m.x - kStandOff, kHomeMinX, kHomeMaxX) + bot.homeShift,
                          kStandMinX, kStandMaxX);
    }
  }
  return goal;
}

Goal NearestPickup(const World& world) {
  const Player& ship = world.player;
  Goal goal;
  double best = kPickupInterest;
  for (int i = 0; i < world.effectCount; ++i) {
    const Effect& fx = WorldEffect(&world, i);
    if (!IsPickup(fx.kind) || fx.x < kShipMinX) {
      continue;
    }
    const double d = Distance(fx.x, fx.y, ship.x, ship.y - kShipCentreAbove);
    if (d < best) {
      best = d;
      goal.found = true;
      goal.x = fx.x;
      goal.y = fx.y + kShipCentreAbove;
    }
  }
  return goal;
}

void CollectHazards(Bot* bot, const World& world, std::vector<Hazard>* circles,
                    std::vector<BeamBand>* bands) {
  const double px = world.player.x;
  const double py = world.player.y - kShipCentreAbove;
  const double reach = kLookahead * kShipStep + kShipRadius + kReachSlack;
  for (int i = 0; i < world.bulletCount; ++i) {
    const Projectile& b = EnemyBullet(&world, i);
    if (b.image == kBeamFiring || b.image == kBeamCharging) {
      double half = kBeamFullHalfLength;
      if (b.image == kBeamFiring) {
        half = (b.animFrame * kFieldWidth / kBeamCells) / 2 + 20.0;
      }
      bands->push_back(BeamBandOf(b.x, b.y, b.dirX, b.dirY, half));
      continue;
    }
    const double len = std::sqrt(b.dirX * b.dirX + b.dirY * b.dirY);
    const double vx = len > 0.0 ? b.dirX / len * b.speed : 0.0;
    const double vy = len > 0.0 ? b.dirY / len * b.speed : 0.0;
    const double r = BulletRadius(b.image);
    if (Distance(b.x, b.y, px, py) > reach + r + std::abs(b.speed) * kLookahead) {
      continue;
    }
    circles->push_back({b.x, b.y, vx, vy, r});
  }

  std::unordered_map<const Enemy*, double> seenX;
  std::unordered_map<const Enemy*, double> seenY;
  for (int i = 0; i < world.enemyCount; ++i) {
    const Enemy& e = LiveEnemy(&world, i);
    seenX[&e] = e.x;
    seenY[&e] = e.y;
    if (!BodyHurtsShip(e.type) || e.killHandled != 0 || Trunc(e.hitRadius) < 1) {
      continue;
    }
    double vx = 0.0;
    double vy = 0.0;
    const auto was = bot->lastX.find(&e);
    if (was != bot->lastX.end()) {
      vx = e.x - was->second;
      vy = e.y - bot->lastY[&e];
      // A record reused by a new enemy in the same slot shows a jump, not a speed.
      if (std::abs(vx) > 30.0 || std::abs(vy) > 30.0) {
        vx = 0.0;
        vy = 0.0;
      }
    }
    circles->push_back({e.x, e.y, vx, vy, static_cast<double>(Trunc(e.hitRadius))});
  }
  bot->lastX.swap(seenX);
  bot->lastY.swap(seenY);
}

// How bad it is to hold (dx, dy) for the whole lookahead: overlaps weigh by
// their depth and by how soon they come; then a pull towards the goal and
// away from the walls, far smaller than any overlap.
double MoveCost(const World& world, const std::vector<Hazard>& circles,
                const std::vector<BeamBand>& bands, const Goal& goal, int dx, int dy) {
  double x = world.player.x;
  double y = world.player.y;
  double cost = 0.0;
  for (int t = 1; t <= kLookahead; ++t) {
    StepShip(&x, &y, dx, dy);
    const double px = Trunc(x);
    const double py = Trunc(y - kShipCentreAbove);
    const double margin = kBaseMargin + kMarginPerFrame * t;
    const double urgency = static_cast<double>((kLookahead + 1 - t) * (kLookahead + 1 - t));
    for (const Hazard& h : circles) {
      const double need = h.radius + kShipRadius + margin;
      const double d = Distance(px, py, h.x + h.vx * t, h.y + h.vy * t);
      if (d < need) {
        cost += urgency * (100.0 + (need - d));
      }
    }
    for (const BeamBand& band : bands) {
      if (InsideBand(band, px, py, kShipRadius + margin)) {
        cost += urgency * 60.0;
      }
    }
  }
  if (goal.found) {
    cost += 0.05 * std::abs(y - goal.y) + 0.02 * std::abs(x - goal.x);
  }
  const double wall = std::min({x - kShipMinX, kShipMaxX - x, y - kShipMinY, kShipMaxY - y});
  if (wall < 30.0) {
    cost += 0.05 * (30.0 - wall);
  }
  return cost;
}

// Cancellable bullets close to the sword's circle in the next frame.
int BulletsInSwordReach(const World& world) {
  const double sx = world.player.x + kSwordReachX;
  const double sy = world.player.y + kSwordReachY;
  int n = 0;
  for (int i = 0; i < world.bulletCount; ++i) {
    const Projectile& b = EnemyBullet(&world, i);
    if (!SwordCancels(b.image)) {
      continue;
    }
    const double len = std::sqrt(b.dirX * b.dirX + b.dirY * b.dirY);
    const double nx = len > 0.0 ? b.x + b.dirX / len * b.speed : b.x;
    const double ny = len > 0.0 ? b.y + b.dirY / len * b.speed : b.y;
    if (Distance(nx, ny, sx, sy) < BulletRadius(b.image) + kSwordRadius - kSwordReachSlack) {
      n += 1;
    }
  }
  return n;
}

// Whether a cancellable bullet would reach the ship's circle in the next few
// frames if the ship held still.
bool CancellableThreat(const World& world) {
  const double px = Trunc(world.player.x);
  const double py = Trunc(world.player.y - kShipCentreAbove);
  for (int i = 0; i < world.bulletCount; ++i) {
    const Projectile& b = EnemyBullet(&world, i);
    if (!SwordCancels(b.image)) {
      continue;
    }
    const double len = std::sqrt(b.dirX * b.dirX + b.dirY * b.dirY);
    if (len <= 0.0) {
      continue;
    }
    for (int t = 1; t <= kThreatFrames; ++t) {
      const double bx = b.x + b.dirX / len * b.speed * t;
      const double by = b.y + b.dirY / len * b.speed * t;
      if (Distance(px, py, bx, by) < BulletRadius(b.image) + kShipRadius + kBaseMargin) {
        return true;
      }
    }
  }
  return false;
}

void HoldDirection(BotKeys* keys, int dx, int dy) {
  keys->right = dx > 0;
  keys->left = dx < 0;
  keys->down = dy > 0;
  keys->up = dy < 0;
}

// The plain bot walks straight towards its goal, one axis at a time when
// close, so it does not overshoot back and forth.
void SeekGoal(BotKeys* keys, const World& world, const Goal& goal) {
  if (!goal.found) {
    return;
  }
  const double ddx = goal.x - world.player.x;
  const double ddy = goal.y - world.player.y;
  const int dx = ddx > kShipStep ? 1 : (ddx < -kShipStep ? -1 : 0);
  const int dy = ddy > kShipStep ? 1 : (ddy < -kShipStep ? -1 : 0);
  HoldDirection(keys, dx, dy);
}

void DodgeTowards(Bot* bot, BotKeys* keys, const World& world, const Goal& goal) {
  std::vector<Hazard> circles;
  std::vector<BeamBand> bands;
  CollectHazards(bot, world, &circles, &bands);
  double best = 1e300;
  int bestDx = 0;
  int bestDy = 0;
  // Standing still is tried first so that it wins ties.
  static constexpr int kMoves[9][2] = {{0, 0}, {1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const auto& move : kMoves) {
    const double cost = MoveCost(world, circles, bands, goal, move[0], move[1]);
    if (cost < best) {
      best = cost;
      bestDx = move[0];
      bestDy = move[1];
    }
  }
  HoldDirection(keys, bestDx, bestDy);
}

}  // namespace

void SeedBot(Bot* bot, std::uint64_t seed) {
  bot->random = seed;
  bot->framesToNewPlace = 0;
}

int BulletRadius(int image) {
  switch (image) {
    case kBulletMedium:
      return 10;
    case kBulletLarge:
      return 25;
    case kBeamFiring:
    case kBeamCharging:
      return 0;
    default:
      return 5;
  }
}

bool SwordCancels(int image) {
  return image == kBulletSmall || image == kBulletMedium;
}

BeamBand BeamBandOf(double x, double y, double dirX, double dirY, double halfLength) {
  const double len = std::sqrt(dirX * dirX + dirY * dirY);
  BeamBand band{};
  band.ux = len > 0.0 ? dirX / len : -1.0;
  band.uy = len > 0.0 ? dirY / len : 0.0;
  // The beam's picture is centred ahead of the bullet in its direction of
  // travel, by different shares along x and y, and a little lower.
  band.cx = x + band.ux * 560.0 / 2.1;
  band.cy = y + band.uy * 276.0 + 5.0;
  band.halfLength = halfLength;
  return band;
}

bool InsideBand(const BeamBand& band, double px, double py, double margin) {
  const double rx = px - band.cx;
  const double ry = py - band.cy;
  const double along = rx * band.ux + ry * band.uy;
  const double across = -rx * band.uy + ry * band.ux;
  return std::abs(along) < band.halfLength + margin && std::abs(across) < kBeamHalfWidth + margin;
}

BotKeys TitleKeys(const Bot& bot) {
  BotKeys keys;
  keys.shot = !bot.last.shot;
  return keys;
}

BotKeys PlayKeys(Bot* bot, const World& world) {
  BotKeys keys;
  if (world.flowState == Continue) {
    // Every answer needs a fresh press; a held arrow would toggle the choice
    // on its 1st, 11th, ... frame, so the arrows stay up unless the choice
    // must be turned back to yes.
    if (world.continueChoice == 0) {
      keys.shot = !bot->last.shot;
    } else {
      keys.up = !bot->last.up;
    }
    bot->last = keys;
    return keys;
  }
  // A shot fires on the first frame of a press, so tapping fires every other
  // frame, as a player mashing the key would.
  keys.shot = !bot->last.shot;
  if (world.flowState != Playing) {
    bot->last = keys;
    return keys;
  }

  ChangeWhims(bot);
  Goal goal = ChooseTarget(world, *bot);
  if (bot->kind == BotKind::Dodge) {
    const Goal pickup = NearestPickup(world);
    if (pickup.found) {
      goal = pickup;
    }
    DodgeTowards(bot, &keys, world, goal);
  } else {
    SeekGoal(&keys, world, goal);
  }

  const int inReach = BulletsInSwordReach(world);
  keys.sword = inReach >= kClusterSize ||
               (bot->kind == BotKind::Dodge && inReach >= 1 && CancellableThreat(world));
  bot->last = keys;
  return keys;
}

// The bots' decisions: which keys to hold in the next frame, from what the
// World shows now. A bot only reads the World and the input counters; it
// never writes into the game, so a bot run is a run a player could make.
#pragma once

#include <cstdint>
#include <unordered_map>

struct World;
struct Enemy;

enum class BotKind {
  Plain,  // fires, lines up with a target, swings at bullet clusters
  Dodge,  // the same, but steers clear of bullets, beams and bodies first
};

// Keys to hold in one frame.
struct BotKeys {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool shot = false;
  bool sword = false;
};

struct Bot {
  BotKind kind = BotKind::Plain;
  BotKeys last;  // keys held in the previous frame
  // The bot's own generator, never the game's (drawing from that one would
  // change the game): it varies where the bot stands from time to time, so
  // different seeds play different games. SeedBot sets it.
  std::uint64_t random = 0x9E3779B97F4A7C15ull;
  double homeShift = 0.0;    // added to where the bot stands, pixels
  double aimShift = 0.0;     // added to the height it lines up at, pixels
  int framesToNewPlace = 0;  // play frames until the next change
  // Where each live enemy stood in the previous frame, keyed by its record:
  // pool records never move while the enemy lives, so the difference is its
  // speed.
  std::unordered_map<const Enemy*, double> lastX;
  std::unordered_map<const Enemy*, double> lastY;
};

// Seeds the bot's own generator; equal seeds give equal bots.
void SeedBot(Bot* bot, std::uint64_t seed);

// Ship speed in pixels per frame along each held axis.
constexpr double kShipStep = 5.0;
// The sword's cutting circle (centred by the game's kSwordReachX and
// kSwordReachY) and the ship's circle (round its centre, kShipCentreAbove
// above its y).
constexpr double kSwordRadius = 50.0;
constexpr double kShipRadius = 10.0;

// Collision radius of an enemy bullet by image; 0 for the beams, which are
// bands (see BeamBand).
int BulletRadius(int image);
// Whether the sword cancels bullets of this image.
bool SwordCancels(int image);

// A beam's dangerous band: a rectangle centred at (cx, cy), its long axis
// along (ux, uy), `halfLength` along it and 50 pixels either side.
struct BeamBand {
  double cx, cy;
  double ux, uy;
  double halfLength;
};
constexpr double kBeamHalfWidth = 50.0;
// Half the length of a beam at full growth; a charging beam is avoided as
// though it were already that long.
constexpr double kBeamFullHalfLength = 312.0;
BeamBand BeamBandOf(double x, double y, double dirX, double dirY, double halfLength);
// Whether a point lies within the band widened by `margin` on every side.
bool InsideBand(const BeamBand& band, double px, double py, double margin);

// Keys on the title: wait for the fade-in, then decide on the cursor's item
// (the cursor rests on Start), tapping the shot key so each press counts.
BotKeys TitleKeys(const Bot& bot);
// Keys for one frame of stage play, by flow state: in play the bot fires by
// tapping, moves and swings; on the continue question it answers yes.
BotKeys PlayKeys(Bot* bot, const World& world);

// Moments of a replay kept whole, so that watching can jump to any frame: a
// snapshot holds everything the next frame of stage play reads (the World,
// the stage clock and boss hold, the scratch spawn record, the shared random
// generator, the game keys' counters, the playback's place in the replay and
// the transition latch), and restoring one gives the very frames that
// followed it. A seek restores the nearest snapshot at or before the frame
// asked for and steps the replay headless from there.
//
// The World is 46 MB, nearly all of it bullet slots no enemy uses, so a
// snapshot keeps each enemy record only up to the slots it holds (nothing
// reads a slot beyond bulletSlotCount but slot 0). It is cut into pieces (each
// enemy record, the two shot pools, the rest) and a piece equal to the same
// piece of the snapshot before is shared, not copied: the prototypes and
// stage events of a stage cost their bytes once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "play/play_step.h"
#include "play/playback.h"

struct World;

// The default cap on what the snapshots of one watched replay may hold.
constexpr std::size_t kDefaultSnapshotMegabytes = 48;
// Frames between two snapshots taken while a replay plays.
constexpr std::uint64_t kSnapshotInterval = 240;

using SnapshotPiece = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Snapshot {
  std::uint64_t frame = 0;  // Playback::framesPlayed at the moment
  std::vector<SnapshotPiece> pieces;
};

struct SnapshotStore {
  std::size_t capBytes = kDefaultSnapshotMegabytes * 1024 * 1024;
  std::size_t heldBytes = 0;  // every distinct piece held, counted once
  std::size_t peakBytes = 0;
  std::vector<Snapshot> snapshots;  // by frame, each frame once
  int thinned = 0;                  // snapshots let go to stay under the cap
  // The most one snapshot has added: the store keeps that much room under
  // its cap, so the next snapshot, made before any other can go, still fits.
  std::size_t largestAddedBytes = 0;
};

// Takes the moment as `world`, the globals, `pb` and `latch` stand, unless
// the store holds that frame already; then lets the oldest snapshots thin
// out until the next snapshot fits under the cap as well.
void TakeSnapshot(SnapshotStore* store, const World& world, const Playback& pb, bool latch);
// Puts the moment back into `world`, the globals, `pb` (its replay is left
// as it is: it is the same replay) and `latch`.
void RestoreSnapshot(const Snapshot& snapshot, World* world, Playback* pb, bool* latch);
// The snapshot with the greatest frame at or before `frame`; nullptr when
// there is none.
const Snapshot* SnapshotAtOrBefore(const SnapshotStore& store, std::uint64_t frame);
void ClearSnapshots(SnapshotStore* store);

// One frame of a replay, played with no window: its keys fed to the game
// keys' counters (and nothing read from the platform), the Play step, the
// playback moved on, the clock. The frame loop's order, so a frame stepped
// here is the frame the loop plays. Returns where it led.
PlayExit StepReplayFrame(World* world, Playback* pb, bool* latch);

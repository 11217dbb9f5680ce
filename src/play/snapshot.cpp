/*
 * Serialises the running game into a snapshot made of shared byte pieces, and writes a snapshot
 * back into the game. TakeSnapshot packs the globals and the playback's place into a GlobalsPlace
 * and writes it, followed by the World ranges listed in kWorldRest, into the rest piece. It copies
 * the two shot pools' records whole and trims every enemy record to its kept bullet slots. Share
 * reuses any piece that is byte-equal to the same piece of the neighbouring snapshot, so heldBytes
 * counts each distinct piece once, and ThinOnce drops snapshots to stay under the cap.
 * RestoreSnapshot reads the pieces back in exactly the order and layout TakeSnapshot wrote them,
 * so the two must always change together.
 */
#include "play/snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "assets/image_bank.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "world/world.h"

namespace {

// What a piece costs beyond its bytes: the vector and the shared count.
constexpr std::size_t kPieceOverhead = 64;

// Where the playback stands; its replay stays out (it never changes).
struct PlaybackPlace {
  // TakeSnapshot copies these fields from the Playback one by one and RestoreSnapshot copies them
  // back one by one, so a field added here needs a line in both.
  std::size_t runIndex;
  std::uint32_t framesIntoRun;
  std::uint64_t framesPlayed;
  GameKeyStates feed;
  bool finished;
  ReplayEnding endedAs;
  std::int32_t finalScore;
};

// The globals a frame of stage play reads and writes, and the two pieces of
// presentation that would otherwise show the seek (the explosion sheet, the
// music flags).
struct GlobalsPlace {
  // Written and read back as raw bytes with Put and Reader::Get, so every member must stay a plain
  // value with no pointers or owned memory.
  int frameCounter;
  int bossActive;
  int bossHoldFrame;
  SharedRandomState random;
  PadStateValues padState;
  int gameKeys[kGameKeyCount];
  int padPresent;
  bool latch;
  // Tells RestoreSnapshot whether the scratch piece holds an enemy record; when this is false the
  // scratch piece is empty.
  bool hasScratch;
  int explosionSheet;
  std::uint8_t musicPlaying[kMusicCount];
  PlaybackPlace place;
};

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes* out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Reads consecutive fields back in the same order and with the same sizes Put appended them; `at`
// moves past each field as it is read.
struct Reader {
  const Bytes* bytes;
  std::size_t at = 0;
  void Get(void* data, std::size_t size) {
    std::memcpy(data, bytes->data() + at, size);
    at += size;
  }
};

// The slots an enemy record keeps: those in use, and slot 0 always, as an
// enemy without slots reads slot 0's content.
int KeptSlots(const Enemy& e) {
  // For example, a count of 0 keeps 1 slot, a count of 5 keeps 5, and a count above
  // kMaxBulletSlots keeps kMaxBulletSlots.
  return std::clamp(e.bulletSlotCount, 1, kMaxBulletSlots);
}

// A record is stored as three parts: its bytes before bulletSlots, the kept slots, and everything
// from swordHit to the end. The unused slots between the kept ones and swordHit are never stored,
// which relies on swordHit lying after bulletSlots.
constexpr std::size_t kSlotsAt = offsetof(Enemy, bulletSlots);
constexpr std::size_t kTailAt = offsetof(Enemy, swordHit);

// With 3 kept slots the piece is kSlotsAt + 3 * sizeof(BulletDef) + (sizeof(Enemy) - kTailAt)
// bytes long.
Bytes EnemyBytes(const Enemy& e) {
  Bytes out;
  const int slots = KeptSlots(e);
  out.reserve(kSlotsAt + slots * sizeof(BulletDef) + (sizeof(Enemy) - kTailAt));
  const auto* base = reinterpret_cast<const std::uint8_t*>(&e);
  Put(&out, base, kSlotsAt);
  Put(&out, e.bulletSlots, slots * sizeof(BulletDef));
  Put(&out, base + kTailAt, sizeof(Enemy) - kTailAt);
  return out;
}

// Takes the slot count from the piece's own size, so no count needs storing. Slots beyond those
// stored keep whatever `e` already held. The bytes must be ones made by EnemyBytes.
void RestoreEnemy(const Bytes& bytes, Enemy* e) {
  auto* base = reinterpret_cast<std::uint8_t*>(e);
  const std::size_t tail = sizeof(Enemy) - kTailAt;
  std::memcpy(base, bytes.data(), kSlotsAt);
  const std::size_t slotBytes = bytes.size() - kSlotsAt - tail;
  std::memcpy(e->bulletSlots, bytes.data() + kSlotsAt, slotBytes);
  std::memcpy(base + kTailAt, bytes.data() + kSlotsAt + slotBytes, tail);
}

// The World's fields outside the enemy records and the two shot pools' records.
struct WorldRange {
  std::size_t at;
  std::size_t size;
};
// Copied in this order into the rest piece, after the GlobalsPlace. The three pools contribute
// only their order arrays: their records go to their own pieces. The last range runs from
// stageLoaded to the end of World.
constexpr WorldRange kWorldRest[] = {
    {offsetof(World, player), sizeof(Player)},
    {offsetof(World, enemies) + offsetof(decltype(World::enemies), order),
     sizeof(World::enemies.order)},
    {offsetof(World, playerShots) + offsetof(decltype(World::playerShots), order),
     sizeof(World::playerShots.order)},
    {offsetof(World, enemyBullets) + offsetof(decltype(World::enemyBullets), order),
     sizeof(World::enemyBullets.order)},
    {offsetof(World, effects), sizeof(World::effects)},
    {offsetof(World, stageLoaded), sizeof(World) - offsetof(World, stageLoaded)},
};

// Piece indices: four fixed pieces, then one per enemy prototype, one per stage event and one per
// live enemy record. Each group starts where the group before it ends.
enum Piece : std::size_t {
  kRestPiece = 0,
  kShotsPiece,
  kBulletsPiece,
  kScratchPiece,
  kPrototypePieces,
  kEventPieces = kPrototypePieces + kEnemyPrototypeCount,
  kLivePieces = kEventPieces + kStageEventCount,
  kPieceCount = kLivePieces + kMaxLiveEnemies,
};

std::size_t Cost(const SnapshotPiece& piece) {
  return piece->size() + kPieceOverhead;
}

// Keeps `bytes` as piece `index` of a new snapshot: the same piece of the
// snapshot before when the bytes are the same, else a new piece.
SnapshotPiece Share(SnapshotStore* store, const Snapshot* before, std::size_t index,
                    Bytes&& bytes) {
  // There is no neighbour for a snapshot that becomes the first in the store.
  if (before != nullptr && index < before->pieces.size()) {
    const SnapshotPiece& old = before->pieces[index];
    // Compares the whole contents, sizes included. A match returns the neighbour's pointer, so it
    // adds no bytes to heldBytes.
    if (*old == bytes) {
      return old;
    }
  }
  auto piece = std::make_shared<const Bytes>(std::move(bytes));
  store->heldBytes += Cost(piece);
  return piece;
}

// A shared piece is counted in heldBytes only once, so its cost comes off only when this snapshot
// holds the last reference (use_count 1).
void Release(SnapshotStore* store, Snapshot* snapshot) {
  for (SnapshotPiece& piece : snapshot->pieces) {
    if (piece.use_count() == 1) {
      store->heldBytes -= Cost(piece);
    }
    piece.reset();
  }
}

// Lets one snapshot go: never the first (every seek needs one at or before
// it) nor the newest; of the others, the one whose going leaves the
// smallest gap, a gap weighing less the earlier its snapshot was taken, so
// the oldest thin out first while the newest stay dense.
bool ThinOnce(SnapshotStore* store) {
  const std::size_t n = store->snapshots.size();
  // The first and the newest are never dropped, so with fewer than three snapshots there is
  // nothing to choose from.
  if (n < 3) {
    return false;
  }
  std::uint64_t newestTaken = 0;
  for (const Snapshot& s : store->snapshots) {
    newestTaken = std::max(newestTaken, s.frame);
  }
  std::size_t best = 0;
  double bestCost = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const std::vector<Snapshot>& s = store->snapshots;
    // This is the gap that dropping snapshot i would leave between its two neighbours.
    const double gap = static_cast<double>(s[i + 1].frame - s[i - 1].frame);
    // Frames behind the newest, in snapshot intervals: each 16 of them
    // count the gap once less.
    const double behind =
        static_cast<double>(newestTaken - std::min(newestTaken, s[i].frame)) / kSnapshotInterval;
    // Worked example, with snapshots every 240 frames: one at 2400 whose neighbours are at 2160
    // and 2640 has a gap of 480. If the newest was taken at 6240, behind is 3840 / 240 = 16, so
    // its cost is 480 / 2 = 240. A snapshot right next to the newest has a cost of nearly 480 and
    // is kept longer.
    const double cost = gap / (1.0 + behind / 16.0);
    // The index starts at 1, so best == 0 means nothing has been chosen yet. On a tie the earlier
    // snapshot stays chosen.
    if (best == 0 || cost < bestCost) {
      best = i;
      bestCost = cost;
    }
  }
  Release(store, &store->snapshots[best]);
  store->snapshots.erase(store->snapshots.begin() + static_cast<std::ptrdiff_t>(best));
  store->thinned += 1;
  return true;
}

}  // namespace

void TakeSnapshot(SnapshotStore* store, const World& world, const Playback& pb, bool latch) {
  // Finds the first snapshot at or after this frame, which is also the position that keeps the
  // store ordered by frame.
  auto at =
      std::lower_bound(store->snapshots.begin(), store->snapshots.end(), pb.framesPlayed,
                       [](const Snapshot& s, std::uint64_t frame) { return s.frame < frame; });
  // A frame that is already held is not taken again, so playing over frames after a seek adds
  // nothing.
  if (at != store->snapshots.end() && at->frame == pb.framesPlayed) {
    return;
  }
  // Pieces are shared with the neighbour before, which is most often the
  // snapshot taken last and the one most alike.
  const Snapshot* before = at != store->snapshots.begin() ? &*(at - 1) : nullptr;
  // Kept so the bytes this snapshot adds can be measured for largestAddedBytes.
  const std::size_t heldBefore = store->heldBytes;
  Snapshot snapshot;
  snapshot.frame = pb.framesPlayed;
  snapshot.pieces.resize(kPieceCount);

  GlobalsPlace globals{};
  globals.frameCounter = FrameCounter;
  globals.bossActive = BossActive;
  globals.bossHoldFrame = bossHoldFrame;
  globals.random = SaveSharedRandom();
  globals.padState = PadState;
  for (int k = 0; k < kGameKeyCount; ++k) {
    // Saves only the game keys' counters, read through their key codes.
    globals.gameKeys[k] = keyHeld[kGameKeyCodes[k]];
  }
  globals.padPresent = padPresent;
  globals.latch = latch;
  globals.hasScratch = EnemyHolder != nullptr && EnemyHolder->enemy != nullptr;
  // Without an image bank, 0 is stored, and RestoreSnapshot skips the field.
  globals.explosionSheet = TheImageBank != nullptr ? TheImageBank->explosionSheet : 0;
  if (TheSoundBank != nullptr) {
    std::memcpy(globals.musicPlaying, TheSoundBank->musicPlaying, sizeof globals.musicPlaying);
  }
  globals.place = {pb.runIndex, pb.framesIntoRun, pb.framesPlayed, pb.feed,
                   pb.finished, pb.endedAs,       pb.finalScore};

  Bytes rest;
  // The globals come first; RestoreSnapshot reads them before the World ranges.
  Put(&rest, &globals, sizeof globals);
  const auto* worldBytes = reinterpret_cast<const std::uint8_t*>(&world);
  for (const WorldRange& range : kWorldRest) {
    Put(&rest, worldBytes + range.at, range.size);
  }
  snapshot.pieces[kRestPiece] = Share(store, before, kRestPiece, std::move(rest));
  Bytes shots;
  Put(&shots, world.playerShots.records, sizeof world.playerShots.records);
  snapshot.pieces[kShotsPiece] = Share(store, before, kShotsPiece, std::move(shots));
  Bytes bullets;
  Put(&bullets, world.enemyBullets.records, sizeof world.enemyBullets.records);
  snapshot.pieces[kBulletsPiece] = Share(store, before, kBulletsPiece, std::move(bullets));
  // When there is no scratch record this piece is an empty vector.
  snapshot.pieces[kScratchPiece] = Share(
      store, before, kScratchPiece, globals.hasScratch ? EnemyBytes(*EnemyHolder->enemy) : Bytes{});
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    snapshot.pieces[kPrototypePieces + i] =
        Share(store, before, kPrototypePieces + i, EnemyBytes(world.enemyPrototypes[i]));
  }
  for (int i = 0; i < kStageEventCount; ++i) {
    snapshot.pieces[kEventPieces + i] =
        Share(store, before, kEventPieces + i, EnemyBytes(world.stageEvents[i]));
  }
  for (int i = 0; i < kMaxLiveEnemies; ++i) {
    snapshot.pieces[kLivePieces + i] =
        Share(store, before, kLivePieces + i, EnemyBytes(world.enemies.records[i]));
  }
  // Inserting at the lower_bound position keeps the snapshots ordered by frame.
  store->snapshots.insert(at, std::move(snapshot));
  store->peakBytes = std::max(store->peakBytes, store->heldBytes);
  store->largestAddedBytes = std::max(store->largestAddedBytes, store->heldBytes - heldBefore);
  // Thins until the held bytes plus room for the largest snapshot seen so far fit under the cap.
  // If ThinOnce can drop nothing more (fewer than three snapshots), the loop stops with the store
  // still over the cap.
  while (store->heldBytes + store->largestAddedBytes > store->capBytes && ThinOnce(store)) {
  }
}

void RestoreSnapshot(const Snapshot& snapshot, World* world, Playback* pb, bool* latch) {
  Reader rest{snapshot.pieces[kRestPiece].get()};
  GlobalsPlace globals;
  rest.Get(&globals, sizeof globals);
  auto* worldBytes = reinterpret_cast<std::uint8_t*>(world);
  for (const WorldRange& range : kWorldRest) {
    rest.Get(worldBytes + range.at, range.size);
  }
  std::memcpy(world->playerShots.records, snapshot.pieces[kShotsPiece]->data(),
              sizeof world->playerShots.records);
  std::memcpy(world->enemyBullets.records, snapshot.pieces[kBulletsPiece]->data(),
              sizeof world->enemyBullets.records);
  // The scratch record is written only if the snapshot holds one and a scratch record exists now;
  // otherwise it is left as it is.
  if (globals.hasScratch && EnemyHolder != nullptr && EnemyHolder->enemy != nullptr) {
    RestoreEnemy(*snapshot.pieces[kScratchPiece], EnemyHolder->enemy);
  }
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    RestoreEnemy(*snapshot.pieces[kPrototypePieces + i], &world->enemyPrototypes[i]);
  }
  for (int i = 0; i < kStageEventCount; ++i) {
    RestoreEnemy(*snapshot.pieces[kEventPieces + i], &world->stageEvents[i]);
  }
  for (int i = 0; i < kMaxLiveEnemies; ++i) {
    RestoreEnemy(*snapshot.pieces[kLivePieces + i], &world->enemies.records[i]);
  }

  FrameCounter = globals.frameCounter;
  BossActive = globals.bossActive;
  bossHoldFrame = globals.bossHoldFrame;
  RestoreSharedRandom(globals.random);
  PadState = globals.padState;
  for (int k = 0; k < kGameKeyCount; ++k) {
    keyHeld[kGameKeyCodes[k]] = globals.gameKeys[k];
  }
  padPresent = globals.padPresent;
  *latch = globals.latch;
  if (TheImageBank != nullptr) {
    TheImageBank->explosionSheet = globals.explosionSheet;
  }
  if (TheSoundBank != nullptr) {
    std::memcpy(TheSoundBank->musicPlaying, globals.musicPlaying, sizeof globals.musicPlaying);
  }
  const PlaybackPlace& place = globals.place;
  pb->runIndex = place.runIndex;
  pb->framesIntoRun = place.framesIntoRun;
  pb->framesPlayed = place.framesPlayed;
  pb->feed = place.feed;
  pb->finished = place.finished;
  pb->endedAs = place.endedAs;
  pb->finalScore = place.finalScore;
}

const Snapshot* SnapshotAtOrBefore(const SnapshotStore& store, std::uint64_t frame) {
  // upper_bound returns the first snapshot after the frame, and the one before it is the answer.
  // With snapshots at 0, 240 and 480, a frame of 300 gives 240 and a frame of 240 also gives 240.
  auto after = std::upper_bound(store.snapshots.begin(), store.snapshots.end(), frame,
                                [](std::uint64_t f, const Snapshot& s) { return f < s.frame; });
  if (after == store.snapshots.begin()) {
    return nullptr;
  }
  return &*(after - 1);
}

void ClearSnapshots(SnapshotStore* store) {
  for (Snapshot& s : store->snapshots) {
    Release(store, &s);
  }
  store->snapshots.clear();
  // peakBytes is not reset here, so it outlasts a clear.
  store->heldBytes = 0;
  store->thinned = 0;
  store->largestAddedBytes = 0;
}

PlayExit StepReplayFrame(World* world, Playback* pb, bool* latch) {
  // Feeds the recorded keys, applies them, releases the latch, plays the frame and finishes it,
  // then moves the playback on and ticks the clock. The order matches the frame loop, so the
  // frames stepped here are the frames the loop would play.
  FeedPlaybackKeys(pb);
  ApplyGameKeys(pb->feed);
  ReleaseTransitionLatch(latch);
  UpdatePlayFrame(world);
  const PlayExit exit = FinishPlayFrame(world, latch);
  AdvancePlayback(pb, *world, exit);
  StepFrameClock();
  return exit;
}

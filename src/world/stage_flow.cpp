// The stage flow: the fade-in intro, the clear fade and what follows it, the
// continue question, game over, and inside play the clear countdown, the
// warning sign and the event runner that spawns the script on the clock.
#include "world/stage_flow.h"

#include <cstdint>
#include <cstdlib>

#include "assets/sound_bank.h"
#include "core/backdrop.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/score_table.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "platform/sound.h"
#include "world/world.h"

namespace {

constexpr int kOpaque = 255;

// Frames of empty screen after the last event before the stage is cleared.
constexpr int kClearFrames = 300;

// The warning sign runs over the 300 frames before the last event: the
// opacity swings 6 steps per frame over a 510-step cycle (85 frames a blink),
// three blinks at most.
constexpr int kWarningFrames = 300;
constexpr int kWarningStep = 6;
constexpr int kWarningCycle = 510;
constexpr int kWarningBlinks = 3;

// The continue prompt fades and blinks 5 steps per frame.
constexpr int kContinueStep = 5;

// Game over: the screen darkens 5 steps per frame; the closing fade starts
// at frame 300 and the game returns to the title at frame 390.
constexpr int kGameOverStep = 5;
constexpr int kGameOverFadeStart = 300;
constexpr int kGameOverEnd = 390;

// The whole-run ranking, after the three stage rankings.
constexpr int kWholeRunRanking = 4;

constexpr int kFinalStage = 3;

// Auto-repeat: a held key acts in its first frame and every 10th after it.
bool PressedWithRepeat(int count) {
  return count % 10 == 1;
}

void StartStageMusic(int stage) {
  switch (stage) {
    case 1:
      // Plays once; the main loop restarts it whenever it has ended.
      StartMusic(TheSoundBank, Music::Stage1, kPlayBackground);
      break;
    case 2:
      StartMusic(TheSoundBank, Music::Stage2, kPlayLoop);
      break;
    case 3:
      StartMusic(TheSoundBank, Music::Stage3, kPlayLoop);
      break;
    default:
      break;
  }
}

// A part or phase event goes to every live boss of its owner's type.
void ApplyToOwningBosses(World* world, const Enemy& event) {
  const int owner = OwningBossType(event.type);
  for (int i = 0; i < world->enemyCount; ++i) {
    Enemy& e = LiveEnemy(world, i);
    if (e.type == owner) {
      ApplyBossEvent(&e, event);
    }
  }
}

}  // namespace

void GameOverStep(World* world) {
  world->gameOverFrames += 1;
  world->fadeLevel += kGameOverStep;
  if (world->fadeLevel > kOpaque) {
    world->fadeLevel = kOpaque;
  }
  world->gameOverFade -= kGameOverStep;
  if (world->gameOverFrames >= kGameOverFadeStart) {
    world->flowTimer += 1;
  }
  if (world->gameOverFrames >= kGameOverEnd) {
    world->flowState = ToTitle;
    StopMusic(TheSoundBank);
  }
}

void ContinueStep(World* world) {
  // The question's first step is the only one that finds the fade still
  // opaque: play keeps it at 255, and from here on it only falls until the
  // answer. (continueFrames would not do: changing the choice zeroes it.)
  if (world->fadeLevel == kOpaque) {
    world->savedFrameCounter = FrameCounter;
  }
  // A question left standing for hours wraps its count like every other
  // endless frame counter.
  if (world->continueFrames >= kFrameWrap) {
    world->continueFrames = 0;
  }
  world->continueFrames += 1;
  const int n = world->continueFrames;
  world->fadeLevel -= kContinueStep * n;
  if (world->fadeLevel < 0) {
    world->fadeLevel = 0;
  }
  world->continueBlink = std::abs(kOpaque - (kContinueStep * n) % (2 * kOpaque));

  if (PadState.shot == 1) {
    PlayEffect(TheSoundBank, Sfx::Cursor08);
    if (world->continueChoice == 0) {
      // Half the score buys the ship back; the clock goes back to the
      // question's frame, so no event is skipped.
      world->flowState = Playing;
      world->score /= 2;
      world->stageScore /= 2;
      world->player.hp = kMaxHp;
      world->player.dead = 0;
      world->continueFrames = 0;
      world->fadeLevel = kOpaque;
      FrameCounter = world->savedFrameCounter;
    } else {
      world->flowState = GameOver;
    }
  }
  if (PressedWithRepeat(PadState.up) || PressedWithRepeat(PadState.down)) {
    PlayEffect(TheSoundBank, Sfx::Pi38);
    // The prompt's blink starts again with the new choice.
    world->continueFrames = 0;
    world->continueChoice = 1 - world->continueChoice;
  }
}

void IntroStep(World* world) {
  world->backdrop.stage = world->stageNumber;
  world->flowTimer -= 1;
  AdvanceBackdrop(&world->backdrop);
  FrameCounter += 1;
  if (world->flowTimer > 0) {
    return;
  }
  // Loading clears the score; a game carries it from stage to stage.
  const int score = world->score;
  world->flowState = Playing;
  LoadStage(world, world->stageNumber);
  world->score = score;
  StartStageMusic(world->stageNumber);
}

void ClearStep(World* world) {
  if (world->flowTimer < kFlowFadeFrames) {
    world->flowTimer += 1;
    AdvanceBackdrop(&world->backdrop);
    FrameCounter += 1;
    return;
  }
  RegisterScore(world->stageScore, world->stageNumber);
  if (world->practice != 0) {
    switch (world->stageNumber) {
      case 1:
        world->flowState = PracticeClear1;
        break;
      case 2:
        world->flowState = PracticeClear2;
        break;
      default:
        world->flowState = PracticeClear3;
        break;
    }
  } else if (world->stageNumber < kFinalStage) {
    EnterNextStage(world);
    world->flowState = StageIntro;
    world->stageNumber += 1;
  } else {
    world->flowState = AllClear;
    RegisterScore(world->score, kWholeRunRanking);
  }
}

void ClearCountdownStep(World* world) {
  // The last event has come and gone once the screen is empty; from then on
  // only empty frames count, and a live enemy pauses the count.
  if (world->clearCountdown == kClearFrames && world->enemyCount == 0) {
    world->bossPending = 0;
  }
  if (world->bossPending == 0 && world->enemyCount == 0) {
    world->clearCountdown -= 1;
    if (world->clearCountdown <= 0) {
      world->flowState = StageClear;
      world->flowTimer = 0;
      StopMusic(TheSoundBank);
    }
  }
}

void WarningStep(World* world) {
  // Wide arithmetic: a start frame far in the future must not overflow.
  const std::int64_t d =
      static_cast<std::int64_t>(FrameCounter) - static_cast<std::int64_t>(world->warningStartFrame);
  if (d > 0 && d < kWarningFrames && world->warningBlinks < kWarningBlinks) {
    const int e = kWarningStep * static_cast<int>(d);
    world->warningAlpha = std::abs(kOpaque - e % kWarningCycle);
    if (e > kWarningCycle * (world->warningBlinks + 1)) {
      world->warningBlinks += 1;
    }
  } else {
    world->warningAlpha = kOpaque;
  }
}

void RunStageEvents(World* world) {
  int count = world->eventCount;
  if (count > kStageEventCount) {
    count = kStageEventCount;
  }
  // Events fall due only on their exact frame, in script order: a boss
  // written before its part events is alive when they arrive.
  for (int i = 0; i < count; ++i) {
    const Enemy& event = world->stageEvents[i];
    if (event.spawnFrame != FrameCounter || event.inUse != 1) {
      continue;
    }
    if (i == world->lastEventIndex) {
      world->clearCountdown = kClearFrames;
    }
    if (IsStageBoss(event.type)) {
      StopMusic(TheSoundBank);
      StartMusic(TheSoundBank, Music::Boss, kPlayLoop);
    }
    if (IsPartType(event.type)) {
      ApplyToOwningBosses(world, event);
      continue;
    }
    // PrepareSpawn treats its argument as the event's discarded copy (the
    // boss-flag rule); copying 47 KB first would change nothing. The live
    // enemy is made from the scratch record in EnemyHolder.
    PrepareSpawn(event);
    if (EnemyHolder != nullptr && EnemyHolder->enemy != nullptr) {
      AddEnemy(world, *EnemyHolder->enemy);
    }
  }
}

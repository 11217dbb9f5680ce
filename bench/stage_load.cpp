// A full stage load as the World does it (LoadEnemyDefinitions, then
// LoadStageScript) over edit files of 511 rows each, served from memory so
// the figure is the readers' own cost. Goal: at most 5 ms per load.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"

namespace {

// Registers a copy of the text under path in the in-memory data files, so the loaders read it
// without touching the disk.
void Serve(const char* path, const std::string& text) {
  SetMemoryDataFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Writes a header and 511 rows to each file. An enemy's bullet list is id, 512 minus id, and 1
// plus id mod 50, joined by backslashes, so id 1 gives 1\511\2. Each stage row names enemy id with
// eight patterns: id, then 1 plus (7 id + 13 k) mod 511 for k from 1 to 7, so id 1 starts 1\21\34.
void ServeFullFiles() {
  std::ostringstream bullets, enemies, patterns, stage;
  bullets << "id,kind,interval,count,spread,delay,speed,rot,burst,pause,dmg,hi,ht,img\n";
  enemies << "id,key,score,radius,hp,bullets\n";
  patterns << "id,kind,x,y,speed,accel,mode,bend,wait\n";
  stage << "time,enemy,x,y,drop,patterns\n";
  const char* keys[] = {"RED", "BLUE", "SILVER", "ENEMY4", "ENEMY6", "ENEMY10", "MIDBOSS3"};
  const char* steps[] = {"Line,-40,+8,3,0,All,0,0", "Wait,0,0,0,0,All,0,20",
                         "Curve,-60,+30,3,0,All,40,0", "Accelerate,-900,+0,0,1,After,0,0"};
  for (int id = 1; id <= 511; ++id) {
    bullets << id << (id % 2 ? ",MULTI," : ",LINE,") << "30,3,15,60,4,0,90,30,1,0,0,EBullet"
            << 1 + id % 5 << '\n';
    enemies << id << ',' << keys[id % 7] << ",100,24,20," << id << '\\' << 512 - id << '\\'
            << 1 + id % 50 << '\n';
    patterns << id << ',' << steps[id % 4] << '\n';
    stage << (id == 1 ? "0\\2\\0" : "+0\\0\\10") << ',' << id << ",640," << 40 + id % 400
          << ",POWER1," << id;
    for (int k = 1; k < 8; ++k) {
      stage << '\\' << 1 + (id * 7 + k * 13) % 511;
    }
    stage << '\n';
  }
  Serve(kBulletEditPath, bullets.str());
  Serve(kEnemyEditPath, enemies.str());
  Serve(kPatternEditPath, patterns.str());
  Serve("edit/stage1_edit.dat", stage.str());
}

void BM_FullStageLoad(benchmark::State& state) {
  ServeFullFiles();
  std::unique_ptr<Enemy[]> prototypes(new Enemy[kEnemyPrototypeCount]);
  std::unique_ptr<Enemy[]> events(new Enemy[kStageEventCount]);
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    ConstructEnemy(&prototypes[i], 0, 0, 0);
    ConstructEnemy(&events[i], 0, 0, 0);
  }
  // n keeps the count from the last iteration only, and it becomes the events counter.
  int n = 0;
  for (auto _ : state) {
    // What the World's reset does before every load.
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      // Resetting both arrays each time makes every iteration load into the same state rather than
      // on top of the previous load.
      ResetEnemy(&prototypes[i]);
      ResetEnemy(&events[i]);
    }
    LoadEnemyDefinitions(prototypes.get());
    n = LoadStageScript(1, prototypes.get(), events.get());
    benchmark::DoNotOptimize(n);
  }
  state.counters["events"] = n;
  // Drops the memory files so nothing served here outlives the benchmark.
  ClearMemoryDataFiles();
}
BENCHMARK(BM_FullStageLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

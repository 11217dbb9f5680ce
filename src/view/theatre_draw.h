// What is drawn over a replay being watched: a panel on the HUD's side of
// the screen (the bottom, at the right of the HUD; at the top while the ship
// flies where the panel would be, so it never hides the ship) with the
// caption, the seek bar with its stage and boss marks and the key hint;
// optionally the seven game keys lit while held, and the ship's hit circle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct World;

struct TheatreMarkView {
  std::uint64_t frame;
  bool boss;  // else a stage begins
  int stage;
};

struct TheatreView {
  std::string title;   // "Replay: Alice, full game"
  std::string status;  // frame, stage clock, speed
  std::string hint;    // the keys, as bound
  std::uint64_t frame = 0;
  std::uint64_t length = 1;
  std::vector<TheatreMarkView> marks;
  bool showInput = false;
  unsigned keysHeld = 0;  // bit k: game key k (left up right down shot sword enter)
  bool showHitCircle = false;
};

// The panel's box for a ship at (shipX, shipY): bottom right, or top right
// when the ship's picture would reach into it.
struct PanelBox {
  int x, y, w, h;
};
PanelBox TheatrePanelBox(double shipX, double shipY);

// Draws the overlays over the World as drawn this frame.
void DrawTheatre(const World& world, const TheatreView& view);

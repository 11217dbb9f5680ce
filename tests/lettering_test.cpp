// The game's lettering: layout by the advance table, the glyph each byte
// draws with, the blend it leaves, and that the generated sheets really show
// their glyphs inside the box the layout promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/image_catalogue.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "view/lettering.h"

namespace {

using scenetest::Drawn;
using scenetest::DrawnPictures;

// Draws `text` with recording on and reads back what each cell draw was.
std::vector<Drawn> Record(int x, int y, const std::string& text, TextSize size, int alpha,
                          TextTone tone) {
  SetDrawCallRecording(true);
  DrawText(x, y, text, size, alpha, tone);
  SetDrawCallRecording(false);
  return DrawnPictures();
}

TEST(Lettering, WordsAreLaidOutByTheAdvanceTable) {
  scenetest::FakeBanks banks;
  const LetteringFace& body = kLetteringFaces[0];
  const std::vector<Drawn> drawn = Record(100, 50, "Ab z", TextSize::Body, 255, TextTone::Plain);
  // The space moves the pen and draws nothing.
  ASSERT_EQ(drawn.size(), 3u);
  const char shown[] = {'A', 'b', 'z'};
  int pen = 100;
  const int advances[] = {body.advance['A' - 32], body.advance['b' - 32] + body.advance[0]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[i].name, scenetest::Named("image/font/body.dat", shown[i] - 32));
    EXPECT_EQ(drawn[i].x, pen - body.padding);
    EXPECT_EQ(drawn[i].y, 50 - body.padding);
    if (i < 2) {
      pen += advances[i];
    }
  }
  EXPECT_EQ(TextWidth("Ab z", TextSize::Body), body.advance['A' - 32] + body.advance['b' - 32] +
                                                   body.advance[0] + body.advance['z' - 32]);
  EXPECT_EQ(TextWidth("", TextSize::Caption), 0);
  EXPECT_GT(TextWidth("W", TextSize::Caption), TextWidth("W", TextSize::Body));
}

TEST(Lettering, BytesWithoutAGlyphDrawAsAQuestionMark) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"a\tb", "a?b"},          // a control byte
      {"x\x7f", "x?"},          // DEL
      {"caf\xc3\xa9", "caf?"},  // one two-byte character, one '?'
      {"\xe2\x82\xac!", "?!"},  // a three-byte euro sign
      {"\x80\x80ok", "ok"},     // stray continuation bytes draw nothing
      {"~ }", "~ }"},           // the last glyphs of the sheet
      {"._-:/?!'()<>+=#%&", "._-:/?!'()<>+=#%&"},
  };
  for (const auto& c : cases) {
    std::string shown;
    int width = 0;
    for (const char byte : c.text) {
      const int glyph = GlyphOf(static_cast<unsigned char>(byte));
      if (glyph >= 0) {
        shown += static_cast<char>(kLetteringFirstChar + glyph);
        width += kLetteringFaces[0].advance[glyph];
      }
    }
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_EQ(TextWidth(c.text, TextSize::Body), width) << c.text;
  }
}

TEST(Lettering, TonesPickTheirSheetAndTheBlendIsPutBack) {
  scenetest::FakeBanks banks;
  const struct {
    TextSize size;
    TextTone tone;
    const char* sheet;
  } cases[] = {
      {TextSize::Body, TextTone::Plain, "image/font/body.dat"},
      {TextSize::Body, TextTone::Gold, "image/font/body_gold.dat"},
      {TextSize::Body, TextTone::Red, "image/font/body_red.dat"},
      {TextSize::Caption, TextTone::Gold, "image/font/caption.dat"},
  };
  for (const auto& c : cases) {
    const std::vector<Drawn> drawn = Record(0, 0, "Q", c.size, 90, c.tone);
    ASSERT_EQ(drawn.size(), 1u) << c.sheet;
    EXPECT_EQ(drawn[0].name, scenetest::Named(c.sheet, 'Q' - 32));
    EXPECT_EQ(drawn[0].blendMode, kBlendAlpha);
    EXPECT_EQ(drawn[0].blendParam, 90);
    const std::vector<DrawCall>& calls = RecordedDrawCalls();
    EXPECT_EQ(calls.back().kind, DrawCallKind::Blend);
    EXPECT_EQ(calls.back().blendMode, kBlendNone) << c.sheet;
  }
}

TEST(Lettering, CentredTextStraddlesItsCentre) {
  scenetest::FakeBanks banks;
  SetDrawCallRecording(true);
  DrawTextCentred(320, 10, "OPTIONS", TextSize::Caption);
  SetDrawCallRecording(false);
  const std::vector<Drawn> drawn = DrawnPictures();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().x + kLetteringFaces[1].padding,
            320 - TextWidth("OPTIONS", TextSize::Caption) / 2);
}

// With the generated sheets: each glyph's ink lies inside the pen box the
// layout gives it (give or take the outline and glow), and a dark field under
// a word becomes bright where the word is.
TEST(Lettering, TheGeneratedGlyphsInkTheirPenBox) {
  scenetest::HeadlessGame game;
  if (game.app == nullptr) {
    GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
  }
  for (const TextSize size : {TextSize::Body, TextSize::Caption}) {
    const LetteringFace& face = kLetteringFaces[static_cast<int>(size)];
    const char* words = "Wig 0:9";
    const int x = 40;
    const int y = 200;
    const int width = TextWidth(words, size);
    ClearDrawTarget();
    DrawText(x, y, words, size);
    // Nothing far outside the box: the glow reaches at most the padding.
    EXPECT_EQ(scenetest::Brightness(0, 0, 640, y - face.padding), 0);
    EXPECT_EQ(
        scenetest::Brightness(x + width + face.padding, 0, 640 - (x + width + face.padding), 480),
        0);
    // Every non-space glyph leaves bright ink within its advance and line.
    int pen = x;
    for (const char c : std::string(words)) {
      const int glyph = c - kLetteringFirstChar;
      if (c != ' ') {
        int brightest = 0;
        for (int j = y; j < y + face.lineHeight; ++j) {
          for (int i = pen; i < pen + face.advance[glyph]; ++i) {
            brightest = std::max(brightest, scenetest::BrightestChannel(i, j));
          }
        }
        EXPECT_GT(brightest, 200) << "glyph '" << c << "' of size " << static_cast<int>(size);
      }
      pen += face.advance[glyph];
    }
  }
}

}  // namespace

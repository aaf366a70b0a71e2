#include <gtest/gtest.h>
#include <vidpack/camera/internal/MZVCameraMoves.h>

namespace vidpack::test {
namespace {

// A diagonal books both of its parts; while its command is on its way no other command may start
// on either part, and a stop that waits for it holds back every move on that part.
TEST(CameraMoves, ADiagonalHoldsBothPartsUntilItsCommandEnds) {
  TCameraMoves moves;
  ASSERT_TRUE(moves.Begin(zvdUpLeft, true));
  EXPECT_TRUE(moves[zvdLeft].Executing && moves[zvdUp].Executing);
  EXPECT_FALSE(moves.Begin(zvdLeft, true));
  EXPECT_FALSE(moves.Begin(zvdUpRight, true)) << "its up part is still on its way";
  EXPECT_TRUE(moves.Begin(zvdRight, true));

  moves[zvdUp].NeedStop = true;
  EXPECT_FALSE(moves.Begin(zvdUp, false)) << "a waiting stop goes first";
  EXPECT_FALSE(moves.IsStopDue(zvdUp)) << "and is not asked for twice";
  EXPECT_TRUE(moves.IsStopDue(zvdLeft));

  EXPECT_TRUE(moves.Begin(zvdHome, true)) << "home books nothing";
  moves.Forget(zvdUpLeft);
  EXPECT_FALSE(moves[zvdLeft].Moving || moves[zvdUp].NeedStop);
}

// A stop counts once per move: the next move makes it count again.
TEST(CameraMoves, AStopCountsOncePerMove) {
  TCameraMoves moves;
  EXPECT_FALSE(moves.MarkStopped(zvdDown)) << "it never moved";
  ASSERT_TRUE(moves.Begin(zvdDown, false));
  EXPECT_TRUE(moves.IsStopDue(zvdDown));
  EXPECT_TRUE(moves.MarkStopped(zvdDown));
  EXPECT_FALSE(moves.IsStopDue(zvdDown));
  EXPECT_FALSE(moves.MarkStopped(zvdDown));
  ASSERT_TRUE(moves.Begin(zvdDown, false));
  EXPECT_TRUE(moves.IsStopDue(zvdDown));

  EXPECT_FALSE(moves.IsStopDue(zvdDownLeft)) << "a diagonal is stopped by its parts";
  moves.StopAll();
  EXPECT_FALSE(moves.IsStopDue(zvdDown));
}

TEST(CameraMoves, TheRepeatTimerSendsWhatMovesWithDiagonalsFirst) {
  struct TCase {
    std::vector<TZVCamMovementEx> Moving;
    std::optional<TZVCamMovementEx> Repeated;
  };
  const TCase cases[] = {{{}, std::nullopt},       {{zvdHPatrol}, std::nullopt},
                         {{zvdRight}, zvdRight},   {{zvdDown, zvdRight}, zvdDownRight},
                         {{zvdUpLeft}, zvdUpLeft}, {{zvdLeft, zvdRight, zvdUp}, zvdUpLeft}};
  for (const TCase& test : cases) {
    TCameraMoves moves;
    for (const TZVCamMovementEx direction : test.Moving) moves.Begin(direction, false);
    EXPECT_EQ(moves.Repeated(), test.Repeated) << test.Moving.size();
  }

  TCameraMoves moves;
  moves.Begin(zvdVPatrol, false);
  moves.PrepareStopAll();
  EXPECT_FALSE(moves[zvdVPatrol].Moving) << "the stop of everything leaves the patrols alone";
  EXPECT_TRUE(moves[zvdLeft].Moving && moves[zvdDown].Moving);
}

}  // namespace
}  // namespace vidpack::test

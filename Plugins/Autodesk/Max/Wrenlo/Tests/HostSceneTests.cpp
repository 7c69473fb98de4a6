#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/HostScene.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptRunner.h"

#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxScript.h>

#include <ostream>
#include <string>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{
namespace
{

using Testing::BridgeTest;

class HostSceneTest : public BridgeTest
{
protected:
    // Host steps, oldest first: "c<id>" is a checkpoint of that message, "u" a plain user step.
    void MakeSteps(const std::string& steps)
    {
        // For "c1u" the loop reads c, takes the 1 after it as the id, then makes the box User1. An
        // id is a single digit, because only one character is read for it.
        int userStep = 0;
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            if (steps[i] == 'u')
            {
                const std::wstring script = L"create box User" + std::to_wstring(++userStep);
                ASSERT_TRUE(ExecuteMAXScriptScript(script.c_str(), MAXScript::ScriptSource::Dynamic));
            }
            else if (steps[i] == 'c')
            {
                const int id = steps[++i] - '0';
                const std::wstring script = L"create box Checkpoint" + std::to_wstring(id);
                // An empty result means that the script ran without an error.
                ASSERT_EQ(ExecuteScriptWithCheckpoint(script.c_str(), id, false), L"");
            }
        }
    }
};

struct MoveCase
{
    const char* name;
    std::string steps;
    int undoneFirst; // host undos made before the move
    int target;
    bool undo;
    // Counts each undo or redo command sent, including one that found the stack empty.
    int expectedRuns;
    const wchar_t* expectedLine;
    int expectedLevel;
    int expectedRedraws;
    // A command sent when the stack is empty fails a check: two steps and three undo runs give one
    // failure.
    int expectedFailedChecks;
};

// CTest names each case after the printed value; without this it prints the record's bytes, pointers
// included, so the names changed from one build to the next.
void PrintTo(const MoveCase& move, std::ostream* out)
{
    *out << move.name;
}

class CheckpointMoveTest : public HostSceneTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(CheckpointMoveTest, RunsTheHostCommandUntilTheCheckpointReportsItself)
{
    const MoveCase& move = GetParam();
    MakeSteps(move.steps);
    for (int i = 0; i < move.undoneFirst; ++i)
        ASSERT_TRUE(ExecuteMAXScriptScript(L"max undo", MAXScript::ScriptSource::Dynamic));
    // Starts after the stack is prepared, so only checks that fail during the move are counted.
    Testing::AssertionCapture failedChecks;
    const int redrawsBefore = Host().RedrawCount();
    const std::wstring command = move.undo ? L"max undo" : L"max redo";
    // The preparation may itself have run "max undo", so only the difference counts.
    const int runsBefore = RunsOf(command);

    UndoRedoToCheckpoint(move.target, move.undo);

    EXPECT_EQ(RunsOf(command) - runsBefore, move.expectedRuns);
    EXPECT_EQ(LevelsOf(move.expectedLine), std::vector<int>{move.expectedLevel}) << LoggedText();
    EXPECT_EQ(Host().RedrawCount() - redrawsBefore, move.expectedRedraws);
    EXPECT_EQ(failedChecks.GetCount(), move.expectedFailedChecks);
}

// The checkpoint sought is itself undone or redone: from c1c2c3 back to 1 takes three runs. Twenty
// runs are the limit, so one checkpoint under 19 user steps is just reached, while 25 user steps
// end the search at 20. Undo stops at an empty stack, but redo to -1 goes on: 3 redos succeed and
// 17 fail.
INSTANTIATE_TEST_SUITE_P(
    Moves, CheckpointMoveTest,
    ::testing::Values(
        MoveCase{"ThreeStepsBack", "c1c2c3", 0, 1, true, 3, L"Undone to id 1 (3 steps)", 4, 1, 0},
        MoveCase{"ReachedOnTheLastRun", "c1" + std::string(19, 'u'), 0, 1, true, 20, L"Undone to id 1 (20 steps)", 4, 1,
                 0},
        MoveCase{"NeverReached", std::string(25, 'u'), 0, 9, true, 20, L"Could not undo to id 9!", 3, 0, 0},
        MoveCase{"StopsWhenTheStackRunsOut", "uu", 0, 9, true, 3, L"Could not undo to id 9!", 3, 0, 1},
        MoveCase{"RedoForward", "c1c2c3", 3, 2, false, 2, L"Redone to id 2 (2 steps)", 4, 1, 0},
        MoveCase{"RedoToMinusOneRunsTheWholeLimit", "c1c2c3", 3, -1, false, 20, L"Could not redo to id -1!", 4, 0, 17}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(HostSceneTest, RedoToMinusOneRedoesEverythingTheStackHolds)
{
    MakeSteps("c1c2c3");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ExecuteMAXScriptScript(L"max undo", MAXScript::ScriptSource::Dynamic));
    Testing::AssertionCapture failedChecks;
    // No checkpoint has the id -1, so the move never stops early and all three steps come back.
    UndoRedoToCheckpoint(-1, false);
    EXPECT_EQ(Host().Nodes().size(), 3u);
    EXPECT_TRUE(Host().RedoStepNames().empty());
}

TEST_F(HostSceneTest, TheHairPluginIsFoundByItsClassAndTheFeaturesAreDecidedOnce)
{
    const Class_ID hair(0x65c071fc, 0x27dc3eb0);
    // Shares only the first half of the id with the hair class, so both halves must match for the
    // class to be found.
    Host().InstallPlugin(L"other.dlo", {Class_ID(0x65c071fc, 1)});
    EXPECT_FALSE(IsClassRegistered(hair));
    // The hair class is second in the list, so the search must look past a plug-in's first class.
    Host().InstallPlugin(L"hair.dlo", {Class_ID(7, 7), hair});
    EXPECT_TRUE(IsClassRegistered(hair));

    // The first call in this program: nothing else here asks for the features. Without the plug-in the
    // answer is "hair_and_fur", which the end-to-end run shows.
    const std::unordered_map<std::string, std::string> withHair{{"hair", "filoma"}};
    EXPECT_EQ(GetSceneFeatures(), withHair);
    // The reset host no longer has the hair plug-in, yet the answer stays the same because it was
    // kept from the first call.
    Host().Reset();
    EXPECT_EQ(GetSceneFeatures(), withHair);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo

/*
 * Checks how the core groups messages into entries and how it moves between them. The histories
 * are mostly written directly with PutContext, so message ids and indexes are known in advance.
 * The move tests then compare what the fake host recorded, undo and redo calls on one side and
 * script runs on the other, with the index the core ends on. An index of -1 means that no entry is
 * applied.
 */
#include "Plugins/Wrenlo/Tests/CoreTestSupport.h"

#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/NativeTools/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

using Testing::CoreTest;
using Type = Message::Type;
using HistoryTest = CoreTest;

// Reduces entries to their lists of message indexes, so a whole grouping can be compared in one
// expectation.
std::vector<std::vector<std::int32_t>> Following(Span<const Entry> entries)
{
    std::vector<std::vector<std::int32_t>> result;
    for (const auto& entry : entries)
        result.push_back(entry.followingMessageIndices);
    return result;
}

TEST_F(HistoryTest, EntriesGroupMessagesUnderTheirPrompt)
{
    PutContext("c", {Type::User, Type::Code, Type::Error, Type::Code, Type::User, Type::Code});
    const auto entries = core_->GetEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].prompt, L"m0");
    EXPECT_EQ(entries[1].userMessageIndex, 4);
    EXPECT_EQ(Following(entries), (std::vector<std::vector<std::int32_t>>{{1, 2, 3}, {5}}));

    // A context that opens with a script is malformed: reported once per rebuild, and it opens an entry.
    Talvor::Testing::AssertionCapture assertions;
    PutContext("bad", {Type::Code, Type::Code, Type::User});
    EXPECT_EQ(core_->GetEntries().size(), 2);
    EXPECT_EQ(core_->GetEntries()[0].prompt, L"m0");
    // Two GetEntries calls gave one report, which shows that the entries are built once and then
    // reused. The next InvalidateEntries forces a second build and with it a second report.
    EXPECT_EQ(assertions.GetCount(), 1);
    EXPECT_TRUE(assertions.HasFailure("This shouldn't happen (malformed context)"));
    core_->InvalidateEntries();
    core_->GetEntries();
    EXPECT_EQ(assertions.GetCount(), 2);

    PutContext("empty", {});
    EXPECT_TRUE(core_->GetEntries().empty());
    // Invalidating has to work without a listener too.
    core_->changedCallback_ = nullptr;
    core_->InvalidateEntries();
    EXPECT_TRUE(core_->entries_.empty());
}

TEST_F(HistoryTest, NothingIsCurrentWhileTheFirstPromptIsOnItsWay)
{
    // The delay leaves time to look at the core before the answer arrives. Until then the prompt
    // is held in pendingNewContext_, and the current context has neither messages nor entries.
    Service().InjectFault("/run", ServiceFault::Delayed(200));
    bool done = false;
    core_->GenerateCommand(
        L"make box", [&](std::int32_t value) { done = value == 10; }, false, false, false);
    ASSERT_NE(core_->pendingNewContext_, nullptr);
    EXPECT_EQ(core_->pendingNewContext_->context.size(), 1u);
    EXPECT_TRUE(core_->GetCurrentContextMessages().empty());
    EXPECT_TRUE(core_->GetEntries().empty());
    ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return done; }));
    EXPECT_EQ(core_->GetEntries().size(), 1);
}

// Four entries with ids 10..17: entry i has its User message at index 2i (id 10 + 2i) and its script after it.
class MoveTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        PutContext("c",
                   {Type::User, Type::Code, Type::User, Type::Code, Type::User, Type::Code, Type::User, Type::Code});
    }
    // Marks the User message of each given entry. Entry 2 has it at index 4 with id 14, the id
    // that "undo 14" and "redo 14" name below.
    void SetCheckpoints(const std::vector<int>& entries)
    {
        for (const int entry : entries)
            core_->contexts_.at("c").context[2 * entry].checkpoint = true;
    }
    std::vector<std::string> ReplayedBodies() const
    {
        std::vector<std::string> bodies;
        for (const auto& run : host_.runs)
            bodies.push_back(std::string(run.script.begin(), run.script.end()));
        return bodies;
    }
};

// Each case sets up a position and its checkpoints, asks IsOnlyUndoRedoCommands, then moves and
// compares the host's record. Going back from 3 to 1 undoes to the checkpoint of entry 2, the
// first entry to be taken back; without a checkpoint only the index moves. Going forward from 0 to
// 3 without checkpoints runs the scripts of entries 1 to 3: m3, m5 and m7.
TEST_F(MoveTest, MovesUndoRedoOrReplayAsTheCheckpointsAllow)
{
    struct Case
    {
        int current;
        int target;
        std::vector<int> checkpoints; // entries whose User message has a checkpoint
        std::vector<std::string> moves;
        std::vector<std::string> replayed;
        bool onlyUndoRedo;
    };
    const std::vector<Case> cases = {
        {3, 1, {2}, {"undo 14"}, {}, true},
        {3, 1, {}, {}, {}, false},
        {-1, 2, {}, {}, {"m1", "m3", "m5"}, false},
        {0, 2, {2}, {"redo 14"}, {}, true},
        {0, 3, {3}, {"redo -1"}, {}, true},
        {0, 3, {}, {}, {"m3", "m5", "m7"}, false},
        {3, -1, {0}, {"undo 10"}, {}, true},
        {2, 2, {0, 1, 2, 3}, {}, {}, true},
        {3, 3, {}, {}, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "from " << c.current << " to " << c.target);
        // The cases share one core and one host, so the checkpoints and records of the previous
        // case have to be cleared first.
        for (auto& message : core_->contexts_.at("c").context)
            message.checkpoint = false;
        SetCheckpoints(c.checkpoints);
        host_.moves.clear();
        host_.runs.clear();
        // Written directly, so reaching the start position causes no host calls of its own.
        core_->currentEntryIndex_ = c.current;
        // Asked before the move, because the answer depends on the current index as well as the
        // target.
        EXPECT_EQ(core_->IsOnlyUndoRedoCommands(c.target), c.onlyUndoRedo);
        core_->SetCurrentEntryIndex(c.target, true);
        EXPECT_EQ(host_.moves, c.moves);
        EXPECT_EQ(ReplayedBodies(), c.replayed);
        EXPECT_EQ(core_->currentEntryIndex_, c.target);
        for (const auto& run : host_.runs)
            EXPECT_FALSE(run.attemptFlag);
    }
    Talvor::Testing::AssertionCapture assertions;
    // -1 is the lowest valid target. A refused move leaves the index at 3, where the last case
    // ended.
    EXPECT_THROW(core_->SetCurrentEntryIndex(-2, true), std::logic_error);
    EXPECT_THROW(core_->IsOnlyUndoRedoCommands(-2), std::logic_error);
    EXPECT_EQ(core_->currentEntryIndex_, 3);
}

// Replays five entries of which only two reach the host. Entry 0 ends in an error and entry 3 has
// no script, so both are skipped; entry 1 gets its error without a host run; entry 2 runs and
// fails; entry 4 still runs afterwards.
TEST_F(MoveTest, ReplaySkipsEntriesItCannotRunAndGoesOnAfterAFailure)
{
    auto& messages = core_->contexts_.at("c").context;
    messages[1].type = Type::Error;       // entry 0 ends in an unresolved error
    messages[3].body = L"pell mossify";   // entry 1 is the test text
    messages[5].body = L"fail here";      // entry 2 fails
    messages.erase(messages.begin() + 7); // entry 3 has no script
    // With the script of entry 3 gone, these two messages form entry 4 at indexes 7 and 8.
    messages.push_back(Message{Type::User, L"m8", 18, false});
    messages.push_back(Message{Type::Code, L"m9", 19, false});
    core_->InvalidateEntries();

    std::vector<std::string> logged;
    {
        const Talvor::Testing::LogCapture log;
        core_->SetCurrentEntryIndex(4, true);
        logged = log.Utf8Messages();
    }
    EXPECT_EQ(ReplayedBodies(), (std::vector<std::string>{"fail here", "m9"}));
    // A script from the service is logged before the host runs it, on replays too.
    std::vector<std::string> announced;
    for (const auto& line : logged)
        if (line.starts_with("Executing script: "))
            announced.push_back(line);
    EXPECT_EQ(announced, (std::vector<std::string>{"Executing script: fail here\n...", "Executing script: m9\n..."}));
    // The host receives the id of the prompt, 14 for entry 2, not the 15 of the script.
    EXPECT_EQ(host_.runs[0].messageId, 14);
    EXPECT_EQ(core_->GetEntries()[1].error, L"debug_make_error");
    EXPECT_EQ(core_->GetEntries()[2].error, L"Error in: fail here");
    EXPECT_TRUE(core_->GetEntries()[4].error.empty());
    // The later success of entry 4 does not replace the status of the failed entry 2.
    EXPECT_EQ(core_->status_.message, "Error executing script, see log");
    EXPECT_EQ(core_->status_.level, CoreStatusLevel::Error);
    EXPECT_EQ(core_->currentEntryIndex_, 4);

    messages[5].body = L"m5";
    core_->InvalidateEntries();
    // Starting from entry 0 makes the move to 1 replay the test text alone, so the status comes
    // from that entry.
    core_->currentEntryIndex_ = 0;
    core_->SetCurrentEntryIndex(1, true);
    EXPECT_EQ(core_->status_.message, "Purposefully continued debug_make_error chain");
    EXPECT_EQ(core_->status_.level, CoreStatusLevel::Success);
}

// Looks up messages by id and moves the index the way host notifications do. Id 12 is the prompt
// of entry 1; a script's id such as 13 leads to the same entry, and an unknown id gives false, -1
// or null.
TEST_F(MoveTest, CheckpointsAndHostNotificationsMoveOnlyTheIndex)
{
    EXPECT_TRUE(core_->SetMessageCheckpoint(12, true));
    EXPECT_TRUE(core_->GetCurrentContextMessages()[2].checkpoint);
    EXPECT_FALSE(core_->SetMessageCheckpoint(99, true));
    EXPECT_EQ(core_->FindEntryIndexOfMessage(10), 0);
    EXPECT_EQ(core_->FindEntryIndexOfMessage(13), 1);
    EXPECT_EQ(core_->FindEntryIndexOfMessage(99), -1);
    EXPECT_EQ(core_->FindMessage(15)->body, L"m5");
    EXPECT_EQ(core_->FindMessage(99), nullptr);

    // The window maps a host undo of entry i's checkpoint to i - 1 and a redo to i.
    core_->currentEntryIndex_ = 0;
    // With false the core only follows a move the host has already made. Undoing entry 0 gives 0 -
    // 1 = -1, the base state, and the empty host records below show that nothing was sent back.
    core_->SetCurrentEntryIndex(core_->FindEntryIndexOfMessage(10) - 1, false);
    EXPECT_EQ(core_->currentEntryIndex_, -1);
    core_->SetCurrentEntryIndex(core_->FindEntryIndexOfMessage(10), false);
    EXPECT_EQ(core_->currentEntryIndex_, 0);
    EXPECT_TRUE(host_.moves.empty());
    EXPECT_TRUE(host_.runs.empty());

    core_->SelectLastEntry();
    EXPECT_EQ(core_->currentEntryIndex_, 3);
    // In a context without messages the last entry is -1, and a move to that same index does not
    // count as undo or redo.
    PutContext("none", {});
    core_->SelectLastEntry();
    EXPECT_EQ(core_->currentEntryIndex_, -1);
    EXPECT_FALSE(core_->IsOnlyUndoRedoCommands(-1));
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo

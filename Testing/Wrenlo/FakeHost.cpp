/*
 * Builds host callbacks that note each call in the object's public fields, where a test reads them
 * afterwards. Each callback holds a plain pointer to the object and checks the calling thread
 * before it records anything. The fields have no lock, so calls must not overlap each other or a
 * test's reading.
 */
#include "Testing/Wrenlo/FakeHost.h"

#include <unordered_map>

namespace Talvor::Testing
{

Plugins::Wrenlo::HostCallbacks FakeHost::Callbacks()
{
    Plugins::Wrenlo::HostCallbacks callbacks;
    callbacks.ExecuteScript = [this](const wchar_t* script, std::int32_t messageId, bool attemptFlag)
    {
        CheckThread();
        runs.push_back(Run{script, messageId, attemptFlag});
        const std::wstring text(script);
        // The exact script is looked up before the "fail" prefix is tried. Since an empty result
        // means success, an empty entry lets even a script that begins with "fail" succeed.
        if (const auto failing = failingScripts.find(text); failing != failingScripts.end())
            return failing->second;
        return text.starts_with(L"fail") ? L"Error in: " + text : std::wstring();
    };
    callbacks.GetFeatures = [this]
    {
        CheckThread();
        ++featuresCount;
        return std::unordered_map<std::string, std::string>{{"host", "stand-in"}};
    };
    callbacks.HideDialog = [this]
    {
        CheckThread();
        ++hideCount;
    };
    callbacks.UndoToCheckpoint = [this](std::int32_t id)
    {
        CheckThread();
        moves.push_back("undo " + std::to_string(id));
        if (undone)
            undone(id);
    };
    callbacks.RedoToCheckpoint = [this](std::int32_t id)
    {
        CheckThread();
        moves.push_back("redo " + std::to_string(id));
        if (redone)
            redone(id);
    };
    callbacks.Redraw = [this]
    {
        CheckThread();
        ++redrawCount;
    };
    return callbacks;
}

std::vector<std::int32_t> FakeHost::UndoIds() const
{
    return IdsOf("undo ");
}

std::vector<std::int32_t> FakeHost::RedoIds() const
{
    return IdsOf("redo ");
}

std::vector<std::int32_t> FakeHost::IdsOf(const std::string& move) const
{
    std::vector<std::int32_t> ids;
    // The prefix includes its trailing space, so what remains is the bare number: "undo 12" gives
    // 12.
    for (const std::string& entry : moves)
        if (entry.starts_with(move))
            ids.push_back(std::stoi(entry.substr(move.size())));
    return ids;
}

void FakeHost::CheckThread()
{
    // The flag is set and not cleared again, so one stray call stays visible whatever follows.
    if (std::this_thread::get_id() != mainThread)
        calledOffMainThread = true;
}

} // namespace Talvor::Testing

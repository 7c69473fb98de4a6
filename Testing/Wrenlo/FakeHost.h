#pragma once
// Test support: the host as the assistant's tests play it. It records every call of the callbacks it
// makes and whether one came off the thread that made it. A script fails with the text failingScripts
// holds for it, else a script that begins with "fail" fails with "Error in: <script>"; every other script
// succeeds. When set, undone and redone hear of each undo and redo after it is recorded, as the window
// hears of them from the host's undo records.

#include "Plugins/Wrenlo/Private/HostCallbacks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Talvor::Testing
{

class FakeHost
{
public:
    struct Run
    {
        std::wstring script;
        std::int32_t messageId = 0;
        bool attemptFlag = false;
    };

    // Callbacks that record into this object, which must outlive them.
    Plugins::Wrenlo::HostCallbacks Callbacks();

    // The checkpoint ids of the undo moves, and of the redo moves, in call order.
    std::vector<std::int32_t> UndoIds() const;
    std::vector<std::int32_t> RedoIds() const;

    std::vector<Run> runs;
    std::vector<std::string> moves; // "undo <id>" and "redo <id>" in call order
    std::map<std::wstring, std::wstring> failingScripts;
    std::function<void(std::int32_t)> undone;
    std::function<void(std::int32_t)> redone;
    int redrawCount = 0;
    int hideCount = 0;
    int featuresCount = 0;
    bool calledOffMainThread = false;
    std::thread::id mainThread = std::this_thread::get_id();

private:
    void CheckThread();
    std::vector<std::int32_t> IdsOf(const std::string& move) const;
};

} // namespace Talvor::Testing

#pragma once
// The records of a conversation with the web service: messages, contexts, the history entries derived
// from a context's messages, and the status that the window shows.

#include <cstdint>
#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{

struct Message
{
    // The same numbers travel as "message_type"; other values are kept as they come.
    enum class Type : std::int32_t
    {
        User = 0,
        Code = 1,
        Error = 2,
        VerifiedCode = 3,
    };

    Type type = Type::User;
    std::wstring body;
    std::int32_t id = -1;    // -1 until the service has given one
    bool checkpoint = false; // the host holds an undo checkpoint under this id
};

struct Context
{
    std::int32_t id = 0; // 0 for a context the contexts list has not described
    std::wstring key;
    std::wstring label;
    std::wstring features;
    std::vector<Message> context;
};

// One prompt with the messages that followed it.
struct Entry
{
    std::wstring prompt;
    std::int32_t userMessageIndex = -1;
    std::vector<std::int32_t> followingMessageIndices;
    std::wstring error; // left by the last replay of the entry
};

enum class CoreStatusLevel : std::int32_t
{
    Success = 0,
    Error = 1,
    Warning = 2,
};

struct CoreStatus
{
    CoreStatusLevel level = CoreStatusLevel::Success;
    std::string message; // UTF-8
};

} // namespace Talvor::Plugins::Wrenlo

#pragma once
// Turns a bare message into a full log line through a template chosen by the record's level (2 to 5;
// levels without a template give an empty message). A template is an fmt format string with named
// fields ({level}, {ticks}, {thread}, {process}, {memory}, {file}, {line}, {fileline}, {function},
// {this}, {context}, {message}, {datetime}; positional 0 is the level width 7) plus bracket macros
// ([fileline], [thread], [memory], [function], [this], [context]) that expand only when their data is
// present. Templates are checked when they are set (std::invalid_argument), so Modify never meets a
// bad one. Modify may run on several threads at once; SetTemplates belongs to set-up.

#include "NativeTools/Log/IModifier.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace Talvor::Log
{

namespace Detail
{
struct CompiledLineTemplate;
}

class TemplateFormatter final : public IModifier
{
public:
    // Levels 2 to 5 get the template; null gives the default templates.
    explicit TemplateFormatter(const wchar_t* levelTemplate = nullptr);
    // Levels 2 to 5 get the template's wide form (ANSI code page). Not null.
    explicit TemplateFormatter(const char* levelTemplate);
    // One template per level 2 to 5; null gives that level's default.
    TemplateFormatter(const wchar_t* error, const wchar_t* warning, const wchar_t* info, const wchar_t* verbose);
    // The same in the ANSI code page; none null.
    TemplateFormatter(const char* error, const char* warning, const char* info, const char* verbose);
    ~TemplateFormatter();

    // Replaces the templates of levels 2 to 5 (null gives the default) and forgets other threads seen.
    // Throws std::invalid_argument, changing nothing, when a template is not a valid line template.
    void SetTemplates(const wchar_t* error, const wchar_t* warning, const wchar_t* info, const wchar_t* verbose);

    void Modify(LogRecord& record) override;

private:
    // Indexed by level 0 to 6; levels 0, 1 and 6 have the empty template.
    std::array<std::shared_ptr<const Detail::CompiledLineTemplate>, 7> templates_;
    std::atomic<bool> otherThreadSeen_{false};
};

// A formatter whose lines read "<prefix> Error: ", "<prefix> Warning: " or "<prefix>: ", then the
// context when there is one, then the message.
std::shared_ptr<TemplateFormatter> MakeTemplateFormatter(std::wstring_view prefix);

// The last two components of a qualified name without parameters: "A::B::C(int)" gives "B::C".
std::string ShortenFunctionName(const char* name);

} // namespace Talvor::Log

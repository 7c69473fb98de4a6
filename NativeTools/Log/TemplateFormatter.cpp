#include "NativeTools/Log/TemplateFormatter.h"

#include "NativeTools/Environment.h"
#include "NativeTools/Log/LogContext.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StringToolsBase.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace Talvor::Log
{

namespace
{
constexpr std::size_t MacroCount = 6;
enum Macro : unsigned
{
    FileLineMacro,
    ThreadMacro,
    MemoryMacro,
    FunctionMacro,
    ThisMacro,
    ContextMacro,
};
// In the order in which they are replaced.
constexpr const wchar_t* MacroNames[MacroCount] = {L"[fileline]", L"[thread]", L"[memory]",
                                                   L"[function]", L"[this]",   L"[context]"};
constexpr const wchar_t* MacroExpansions[MacroCount] = {L"{fileline}: ",  L"[tid {thread:6}] ", L"[M {memory:8}] ",
                                                        L"[{function}] ", L"[this {this}] ",    L"[{context}] "};
constexpr unsigned AllMacros = (1u << MacroCount) - 1;

constexpr const wchar_t* LevelNames[7] = {L"Undefined", L"None", L"Error", L"Warning", L"Info", L"Verbose", L"Debug"};

constexpr const wchar_t* DefaultTemplates[7] = {
    L"",
    L"",
    L"[{level:{0}}] [t {ticks:8}] [thread][memory][function][this][context][fileline]error: {message}",
    L"[{level:{0}}] [t {ticks:8}] [thread][memory][function][this][context][fileline]warning: {message}",
    L"[{level:{0}}] [t {ticks:8}] [thread][memory][function][this][context]{message}",
    L"[{level:{0}}] [t {ticks:8}] [thread][memory][function][this][context]{message}",
    L"",
};

// The fields a line template can name; those a template does not name are not computed.
enum Field : unsigned
{
    ProcessField = 1u << 0,
    FileField = 1u << 1,
    FileLineField = 1u << 2,
    FunctionField = 1u << 3,
    ThisField = 1u << 4,
    ContextField = 1u << 5,
    DateTimeField = 1u << 6,
    ThreadField = 1u << 7,
};

// The macros replaced one after another, each at every occurrence, as a line template defines them.
std::wstring ExpandMacrosInOrder(std::wstring_view lineTemplate, unsigned present)
{
    std::wstring text(lineTemplate);
    for (std::size_t i = 0; i < MacroCount; ++i)
        text = ReplaceAllImpl(text, MacroNames[i], (present & (1u << i)) != 0 ? MacroExpansions[i] : L"");
    return text;
}

bool NamesField(std::wstring_view text, std::wstring_view name)
{
    for (std::size_t at = text.find(name); at != std::wstring_view::npos; at = text.find(name, at + 1))
    {
        if (at == 0 || text[at - 1] != L'{')
            continue;
        const std::size_t end = at + name.size();
        if (end < text.size() && (text[end] == L'}' || text[end] == L':'))
            return true;
    }
    return false;
}

unsigned FieldsNamedBy(std::wstring_view expanded)
{
    unsigned fields = 0;
    const std::pair<const wchar_t*, unsigned> names[] = {
        {L"process", ProcessField},   {L"file", FileField}, {L"fileline", FileLineField},
        {L"function", FunctionField}, {L"this", ThisField}, {L"context", ContextField},
        {L"datetime", DateTimeField}, {L"thread", ThreadField}};
    for (const auto& [name, field] : names)
        if (NamesField(expanded, name))
            fields |= field;
    return fields;
}

// Appends narrow text in the ANSI code page; ASCII, the usual case, without a conversion buffer.
void AppendAnsi(std::wstring& out, std::string_view text)
{
    for (const char c : text)
    {
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            out += AnsiToWide(text);
            return;
        }
    }
    out.append(text.begin(), text.end());
}

struct FieldValues
{
    const wchar_t* level = L"";
    unsigned ticks = 0;
    std::wstring thread;
    unsigned process = 0;
    unsigned memory = 0;
    std::wstring file;
    int line = 0;
    std::wstring fileLine;
    std::wstring function;
    std::wstring thisText;
    std::wstring_view context;
    std::wstring_view message;
    std::wstring dateTime;
};

void FormatLine(fmt::wmemory_buffer& out, std::wstring_view format, const FieldValues& v)
{
    fmt::vformat_to(std::back_inserter(out), format,
                    fmt::make_wformat_args(7u, fmt::arg(L"level", v.level), fmt::arg(L"ticks", v.ticks),
                                           fmt::arg(L"thread", v.thread), fmt::arg(L"process", v.process),
                                           fmt::arg(L"memory", v.memory), fmt::arg(L"file", v.file),
                                           fmt::arg(L"line", v.line), fmt::arg(L"fileline", v.fileLine),
                                           fmt::arg(L"function", v.function), fmt::arg(L"this", v.thisText),
                                           fmt::arg(L"context", v.context), fmt::arg(L"message", v.message),
                                           fmt::arg(L"datetime", v.dateTime)));
}

std::wstring FormatThis(std::uintptr_t value)
{
    return fmt::format(L"[{:8p}]", reinterpret_cast<const void*>(value));
}
} // namespace

// A template cut at its macros, so that a line is assembled without searching the template again.
// When cutting would read differently from replacing the macros in order (a macro that only forms
// once another is removed), the template is expanded by replacement instead.
struct Detail::CompiledLineTemplate
{
    struct Segment
    {
        std::wstring text;
        int macro = -1; // -1 for literal text
    };

    std::wstring source;
    std::vector<Segment> segments;
    unsigned macros = 0; // macros present
    unsigned fields = 0; // fields named, with any set of macros
    bool replaceInOrder = false;

    void Expand(std::wstring& out, unsigned present) const
    {
        if (replaceInOrder)
        {
            out = ExpandMacrosInOrder(source, present);
            return;
        }
        out.clear();
        for (const Segment& segment : segments)
        {
            if (segment.macro < 0)
                out += segment.text;
            else if ((present & (1u << segment.macro)) != 0)
                out += MacroExpansions[segment.macro];
        }
    }
};

namespace
{
void Cut(std::wstring_view text, std::vector<Detail::CompiledLineTemplate::Segment>& segments,
         unsigned& macros)
{
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < text.size();)
    {
        int found = -1;
        if (text[i] == L'[')
        {
            for (std::size_t m = 0; m < MacroCount && found < 0; ++m)
                if (text.substr(i).starts_with(MacroNames[m]))
                    found = static_cast<int>(m);
        }
        if (found < 0)
        {
            ++i;
            continue;
        }
        if (i > literalStart)
            segments.push_back({std::wstring(text.substr(literalStart, i - literalStart)), -1});
        segments.push_back({std::wstring(), found});
        macros |= 1u << found;
        i += std::wcslen(MacroNames[found]);
        literalStart = i;
    }
    if (literalStart < text.size())
        segments.push_back({std::wstring(text.substr(literalStart)), -1});
}
} // namespace

namespace
{
std::shared_ptr<const Detail::CompiledLineTemplate> Compile(std::wstring_view lineTemplate)
{
    auto compiled = std::make_shared<Detail::CompiledLineTemplate>();
    compiled->source.assign(lineTemplate);
    Cut(lineTemplate, compiled->segments, compiled->macros);

    FieldValues sample;
    sample.level = L"Info";
    sample.thread = L"main";
    sample.message = L"message";
    fmt::wmemory_buffer out;
    std::wstring expanded;
    for (unsigned present = 0; present <= AllMacros; ++present)
    {
        const std::wstring inOrder = ExpandMacrosInOrder(lineTemplate, present);
        compiled->Expand(expanded, present);
        if (expanded != inOrder)
            compiled->replaceInOrder = true;
        compiled->fields |= FieldsNamedBy(inOrder);
        try
        {
            out.clear();
            FormatLine(out, inOrder, sample);
        }
        catch (const fmt::format_error& error)
        {
            throw std::invalid_argument(std::string("invalid log line template: ") + error.what());
        }
    }
    return compiled;
}
} // namespace

TemplateFormatter::TemplateFormatter(const wchar_t* levelTemplate)
{
    SetTemplates(levelTemplate, levelTemplate, levelTemplate, levelTemplate);
}

TemplateFormatter::TemplateFormatter(const char* levelTemplate)
    : TemplateFormatter(AnsiToWide(levelTemplate != nullptr ? levelTemplate : "").c_str())
{
}

TemplateFormatter::TemplateFormatter(const wchar_t* error, const wchar_t* warning, const wchar_t* info,
                                     const wchar_t* verbose)
{
    SetTemplates(error, warning, info, verbose);
}

TemplateFormatter::TemplateFormatter(const char* error, const char* warning, const char* info, const char* verbose)
{
    const auto wide = [](const char* text) { return AnsiToWide(text != nullptr ? text : ""); };
    SetTemplates(wide(error).c_str(), wide(warning).c_str(), wide(info).c_str(), wide(verbose).c_str());
}

TemplateFormatter::~TemplateFormatter() = default;

void TemplateFormatter::SetTemplates(const wchar_t* error, const wchar_t* warning, const wchar_t* info,
                                     const wchar_t* verbose)
{
    std::array<std::shared_ptr<const Detail::CompiledLineTemplate>, 7> compiled;
    const wchar_t* given[7] = {nullptr, nullptr, error, warning, info, verbose, nullptr};
    for (std::size_t level = 0; level < compiled.size(); ++level)
    {
        const wchar_t* text = given[level] != nullptr ? given[level] : DefaultTemplates[level];
        compiled[level] = Compile(text);
    }
    templates_ = std::move(compiled);
    otherThreadSeen_.store(false, std::memory_order_relaxed);
}

void TemplateFormatter::Modify(LogRecord& record)
{
    if (record.message.empty() || record.message == L"\n")
        return;
    if (record.threadId != GetMainThreadId() && !otherThreadSeen_.load(std::memory_order_relaxed))
        otherThreadSeen_.store(true, std::memory_order_relaxed);

    if (record.level < 0 || record.level >= static_cast<LogLevel>(templates_.size()))
    {
        record.message.clear();
        return;
    }
    const Detail::CompiledLineTemplate& compiled = *templates_[static_cast<std::size_t>(record.level)];
    if (compiled.source.empty())
    {
        record.message.clear();
        return;
    }

    const SourceLocation& location = record.location;
    const unsigned fields = compiled.fields;
    FieldValues v;
    v.level = LevelNames[record.level];
    v.ticks = record.ticks;
    v.memory = record.memoryKb;
    v.line = location.line;
    v.message = record.message;
    if ((fields & ThreadField) != 0)
        v.thread = record.threadId == GetMainThreadId() ? std::wstring(L"main") : std::to_wstring(record.threadId);
    if ((fields & ProcessField) != 0)
        v.process = GetCallingProcessId();
    if (location.displayFile != nullptr && (fields & (FileField | FileLineField)) != 0)
    {
        AppendAnsi(v.file, location.displayFile);
        if ((fields & FileLineField) != 0)
            v.fileLine = fmt::format(L"{}({})", v.file, location.line);
    }
    if ((fields & FunctionField) != 0 || (compiled.macros & (1u << FunctionMacro)) != 0)
        AppendAnsi(v.function, ShortenFunctionName(location.function));
    if (record.thisValue != 1 && (fields & ThisField) != 0)
        v.thisText = FormatThis(record.thisValue);
    if ((fields & ContextField) != 0 || (compiled.macros & (1u << ContextMacro)) != 0)
    {
        const LogContextStack& stack = GetThreadContextStack();
        if (!stack.empty())
            v.context = stack.back();
    }
    if ((fields & DateTimeField) != 0)
        v.dateTime = record.dateTime.Format(L"%Y-%m-%d %H:%M:%S");

    unsigned present = 0;
    if (location.displayFile != nullptr)
        present |= 1u << FileLineMacro;
    if (otherThreadSeen_.load(std::memory_order_relaxed))
        present |= 1u << ThreadMacro;
    if (record.memoryKb != 0)
        present |= 1u << MemoryMacro;
    if (!v.function.empty())
        present |= 1u << FunctionMacro;
    if (record.thisValue != 1)
        present |= 1u << ThisMacro;
    if (!v.context.empty())
        present |= 1u << ContextMacro;

    std::wstring format;
    format.reserve(compiled.source.size() + 64);
    compiled.Expand(format, present & compiled.macros);

    fmt::wmemory_buffer out;
    FormatLine(out, format, v);
    record.message.assign(out.data(), out.size());
}

std::shared_ptr<TemplateFormatter> MakeTemplateFormatter(std::wstring_view prefix)
{
    const std::wstring p(prefix);
    const std::wstring error = p + L" Error: [context]{message}";
    const std::wstring warning = p + L" Warning: [context]{message}";
    const std::wstring info = p + L": [context]{message}";
    return std::make_shared<TemplateFormatter>(error.c_str(), warning.c_str(), info.c_str(), info.c_str());
}

std::string ShortenFunctionName(const char* name)
{
    if (name == nullptr)
        return {};
    std::string text(name);
    const std::size_t paren = text.find('(');
    if (paren != std::string::npos)
        text.resize(paren);
    const std::size_t last = text.rfind(':');
    if (last == std::string::npos || last <= 1)
        return text;
    const std::size_t previous = text.rfind(':', last - 2);
    if (previous == std::string::npos)
        return text;
    return text.substr(previous + 1);
}

} // namespace Talvor::Log

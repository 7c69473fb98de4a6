/*
 * Replaces a log record's message with a whole line built from a template chosen by the record's
 * level. SetTemplates compiles one template per level; Compile tries each with every set of macros
 * on sample values and notes the quickest way of formatting that still prints what plain
 * replacement with named fields prints. Modify then computes the costlier fields that the template
 * names, works out which macros apply to the record, and lets CompiledLineTemplate::Format write
 * the line into a separate buffer. Field values travel as views, so the buffers behind them must
 * live until the line is finished.
 */
#include "NativeTools/Log/TemplateFormatter.h"

#include "NativeTools/Environment.h"
#include "NativeTools/Log/AnsiWidening.h"
#include "NativeTools/Log/LogContext.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StringToolsBase.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Talvor::Log
{

namespace
{
constexpr std::size_t MacroCount = 6;
// Each value is an index into MacroNames and MacroExpansions and also a bit number in the macro
// masks, so the three orders must agree: MemoryMacro is 2 and its mask is 1u << 2, which is 4.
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
// Each expansion brings its own trailing space, so a macro that does not apply vanishes without
// leaving a gap in the line.
constexpr const wchar_t* MacroExpansions[MacroCount] = {L"{fileline}: ",  L"[tid {thread:6}] ", L"[M {memory:8}] ",
                                                        L"[{function}] ", L"[this {this}] ",    L"[{context}] "};
// Six macros give the mask 63, so a loop from 0 to AllMacros visits all 64 sets of macros.
constexpr unsigned AllMacros = (1u << MacroCount) - 1;

// Indexed by the numeric level, in step with DefaultTemplates and templates_; Modify checks the
// range before it reads an entry.
constexpr const wchar_t* LevelNames[7] = {L"Undefined", L"None", L"Error", L"Warning", L"Info", L"Verbose", L"Debug"};

// An empty template makes Modify clear the message. The nested {0} takes the level's width from
// argument 0, which is 7. An Info record "Done" at tick 123 to which no macro applies gives "[Info
// ] [t      123] Done".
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
    // Level, ticks, memory, line and message have no bit here, because Modify copies them from the
    // record whatever the template names.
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
    // Removing a macro can join its neighbours into a later one: in "[mem[thread]ory]" an absent
    // [thread] leaves "[memory]", which is then replaced in its own turn. Cutting the template
    // once cannot reproduce this, so this result is the reference that Compile compares with.
    std::wstring text(lineTemplate);
    for (std::size_t i = 0; i < MacroCount; ++i)
        text = ReplaceAllImpl(text, MacroNames[i], (present & (1u << i)) != 0 ? MacroExpansions[i] : L"");
    return text;
}

// A name counts when '{' stands right before it and '}' or ':' right after it, so "{fileline}"
// does not count as "file". An escaped "{{file}}" does count, which costs no more than computing
// an unused value.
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

// "{}" and "{3}" reach fields by their place in the argument list; only the level width "{0}" needs
// no field computed.
bool ReachesFieldsByPosition(std::wstring_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'{')
            continue;
        // An escaped brace is skipped as a pair; otherwise its second half would be read as the
        // start of a field.
        if (i + 1 < text.size() && text[i + 1] == L'{')
        {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && text[end] >= L'0' && text[end] <= L'9')
            ++end;
        const std::wstring_view number = text.substr(i + 1, end - i - 1);
        // In "{level:{0}}" the outer brace is followed by a letter and the inner number is all
        // zeros, so neither counts. "{}" counts because its number is empty and '}' follows, and
        // "{10}" counts because of its 1.
        if (number.empty() ? end < text.size() && (text[end] == L'}' || text[end] == L':')
                           : number.find_first_not_of(L'0') != std::wstring_view::npos)
            return true;
    }
    return false;
}

unsigned FieldsNamedBy(std::wstring_view expanded)
{
    // Which field a position reaches is not worked out here, so one such reference asks for all
    // the fields that have a bit.
    if (ReachesFieldsByPosition(expanded))
        return ProcessField | FileField | FileLineField | FunctionField | ThisField | ContextField | DateTimeField |
               ThreadField;
    unsigned fields = 0;
    const std::pair<const wchar_t*, unsigned> names[] = {{L"process", ProcessField},   {L"file", FileField},
                                                         {L"fileline", FileLineField}, {L"function", FunctionField},
                                                         {L"this", ThisField},         {L"context", ContextField},
                                                         {L"datetime", DateTimeField}, {L"thread", ThreadField}};
    for (const auto& [name, field] : names)
        if (NamesField(expanded, name))
            fields |= field;
    return fields;
}

using SmallBuffer = fmt::basic_memory_buffer<wchar_t, 128>;
using LineBuffer = fmt::basic_memory_buffer<wchar_t, 512>;

// Appends straight into the buffer: the iterator type of fmt's wide format context.
fmt::wformat_context::iterator Appender(LineBuffer& buffer)
{
    return fmt::wformat_context::iterator(buffer);
}

// The view stays valid while the buffer lives and is not appended to, because growth may move the
// text.
std::wstring_view View(const SmallBuffer& buffer)
{
    return {buffer.data(), buffer.size()};
}

// The last two components of a qualified name, as a view into it.
std::string_view ShortenedFunctionName(std::string_view name)
{
    // For "A::B::C(int)" the arguments go first, leaving "A::B::C". The last colon is at 5, the
    // search back from 3 finds the one at 2, and the result is "B::C".
    name = name.substr(0, name.find('('));
    const std::size_t last = name.rfind(':');
    // Besides names without a scope, this returns names such as "::C", whose last colon is at 1;
    // last - 2 would wrap around there.
    if (last == std::string_view::npos || last <= 1)
        return name;
    const std::size_t previous = name.rfind(':', last - 2);
    if (previous == std::string_view::npos)
        return name;
    return name.substr(previous + 1);
}

// The named fields in argument order: the field at position i is argument i + 1 (argument 0 is the
// level width 7).
constexpr std::wstring_view FieldNames[] = {L"level",   L"ticks",   L"thread",   L"process",  L"memory",
                                            L"file",    L"line",    L"fileline", L"function", L"this",
                                            L"context", L"message", L"datetime"};

// The text members own nothing: they point into the record, literals or the caller's buffers,
// which must outlive the formatting call. A field that was not computed stays empty or zero.
struct FieldValues
{
    std::wstring_view level;
    unsigned ticks = 0;
    std::wstring_view thread;
    unsigned process = 0;
    unsigned memory = 0;
    std::wstring_view file;
    int line = 0;
    std::wstring_view fileLine;
    std::wstring_view function;
    std::wstring_view thisText;
    std::wstring_view context;
    std::wstring_view message;
    std::wstring_view dateTime;
};

// Looks every field up by name, as a line template defines them.
void FormatNamed(LineBuffer& out, std::wstring_view format, const FieldValues& v)
{
    // The leading 7u is argument 0, the width used by {level:{0}}. The named arguments follow in
    // the order of FieldNames, so a number written in a template, such as {3} for the thread,
    // reaches the same value here as in FormatPositional.
    fmt::vformat_to(Appender(out), format,
                    fmt::make_wformat_args(
                        7u, fmt::arg(L"level", v.level), fmt::arg(L"ticks", v.ticks), fmt::arg(L"thread", v.thread),
                        fmt::arg(L"process", v.process), fmt::arg(L"memory", v.memory), fmt::arg(L"file", v.file),
                        fmt::arg(L"line", v.line), fmt::arg(L"fileline", v.fileLine), fmt::arg(L"function", v.function),
                        fmt::arg(L"this", v.thisText), fmt::arg(L"context", v.context), fmt::arg(L"message", v.message),
                        fmt::arg(L"datetime", v.dateTime)));
}

// The same for a template whose field names were turned into argument numbers, without lookups.
void FormatPositional(LineBuffer& out, std::wstring_view format, const FieldValues& v)
{
    // The argument order must match FieldNames, since ToPositional derives the numbers from it;
    // swapping two values here would print the wrong fields.
    fmt::vformat_to(Appender(out), format,
                    fmt::make_wformat_args(7u, v.level, v.ticks, v.thread, v.process, v.memory, v.file, v.line,
                                           v.fileLine, v.function, v.thisText, v.context, v.message, v.dateTime));
}

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// "{message}" becomes "{12}" and so on; escaped braces and everything else stay as they are.
std::wstring ToPositional(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        out += text[i];
        if (text[i] != L'{')
            continue;
        if (i + 1 < text.size() && text[i + 1] == L'{')
        {
            out += text[++i];
            continue;
        }
        // For "{ticks:8}" the scan stops at the colon, "ticks" is the second field name, and the
        // output is "{2:8}". In "{level:{0}}" the inner "0" matches no name and is copied, giving
        // "{1:{0}}". Unknown names are also copied, so fmt gets to reject them.
        std::size_t end = i + 1;
        while (end < text.size() && IsNameCharacter(text[end]))
            ++end;
        const std::wstring_view name = text.substr(i + 1, end - i - 1);
        for (std::size_t field = 0; field < std::size(FieldNames); ++field)
        {
            if (name == FieldNames[field])
            {
                out += std::to_wstring(field + 1);
                // The loop's own increment then moves to the character after the name, so the rest
                // of the format is copied as usual.
                i = end - 1;
                break;
            }
        }
    }
    return out;
}

// A numbered line format cut into literal text and fields whose formats are parsed once, so
// that a record is formatted without parsing its format. It takes only fixed field formats: the
// level width {0} is always 7 and is put in; a format with any other nested field is left to fmt.
class FieldProgram
{
public:
    // False when the format is not one that the program takes.
    bool Compile(std::wstring_view format)
    {
        // After a failed compilation the steps may cover just the start of the format, so the
        // program must not be run unless this returned true.
        steps_.clear();
        std::wstring literal;
        const auto endLiteral = [&]
        {
            if (!literal.empty())
                steps_.push_back(Step{-1, std::move(literal), {}, {}, {}});
            // A moved-from string holds an unspecified value, so it is emptied before the next
            // literal text is collected.
            literal.clear();
        };
        for (std::size_t i = 0; i < format.size(); ++i)
        {
            const wchar_t c = format[i];
            const bool doubled = i + 1 < format.size() && format[i + 1] == c;
            // A doubled brace stands for one brace and joins the literal text. This test must come
            // before the checks for single braces, which treat '}' as an error and '{' as the
            // start of a field.
            if ((c == L'{' || c == L'}') && doubled)
            {
                literal += c;
                ++i;
                continue;
            }
            if (c == L'}')
                return false;
            if (c != L'{')
            {
                literal += c;
                continue;
            }
            std::size_t at = i + 1;
            int field = 0;
            const std::size_t digits = at;
            // Reading stops as soon as the number exceeds LastField, so it cannot overflow however
            // many digits follow: "{12}" gives 12, while "{130}" reaches 130 and is rejected
            // below, as is "{}", which has no digits.
            while (at < format.size() && format[at] >= L'0' && format[at] <= L'9' && field <= LastField)
                field = field * 10 + (format[at++] - L'0');
            if (at == digits || field > LastField || at >= format.size())
                return false;
            std::wstring formatSpec;
            if (format[at] == L':')
            {
                for (++at; at < format.size() && format[at] != L'}';)
                {
                    // In "{1:{0}}" the nested field turns into "7", so the collected format
                    // becomes "7}". With the width fixed now, the parsed format needs no arguments
                    // when it runs.
                    if (format.substr(at, 3) == L"{0}")
                    {
                        formatSpec += L"7";
                        at += 3;
                    }
                    else if (format[at] == L'{')
                        return false;
                    else
                        formatSpec += format[at++];
                }
            }
            if (at >= format.size() || format[at] != L'}')
                return false;
            // The closing brace stays in the format because fmt's parsers stop at it, and Parse
            // uses its position to check that everything before it was consumed.
            formatSpec += L'}';
            // The text collected so far must become a step before the field does, or the output
            // order would change.
            endLiteral();
            Step step{field, {}, {}, {}, {}};
            if (!Parse(step, formatSpec))
                return false;
            steps_.push_back(std::move(step));
            i = at;
        }
        endLiteral();
        return true;
    }

    void Run(LineBuffer& out, const FieldValues& v) const
    {
        // The argument list is empty because Compile has already put in the nested width. The
        // context appends to the same buffer as the direct appends below, so both kinds of output
        // stay in step order.
        fmt::wformat_context context(Appender(out), fmt::wformat_args());
        for (const Step& step : steps_)
        {
            if (step.field == -1)
            {
                out.append(step.literal.data(), step.literal.data() + step.literal.size());
                continue;
            }
            if (step.padded)
            {
                RunPadded(out, step, v);
                continue;
            }
            switch (step.field)
            {
            case 0:
                step.number.format(7u, context);
                break;
            case 2:
                step.number.format(v.ticks, context);
                break;
            case 4:
                step.number.format(v.process, context);
                break;
            case 5:
                step.number.format(v.memory, context);
                break;
            case 7:
                step.signedNumber.format(v.line, context);
                break;
            default:
                // The cases above take fields 0, 2, 4, 5 and 7, whose entries in TextFields are
                // null; a new numeric field needs a case here and in RunPadded.
                step.text.format(v.*TextFields[step.field], context);
                break;
            }
        }
    }

private:
    // Equals the number of entries in FieldNames, as argument 0 is the width and the named fields
    // start at 1.
    static constexpr int LastField = 13;

    struct Step
    {
        int field; // -1 for literal text, else the argument number
        std::wstring literal;
        // Parse prepares the one formatter of these three that suits the field's type, and Run
        // must choose the same one.
        fmt::formatter<std::wstring_view, wchar_t> text;
        fmt::formatter<unsigned, wchar_t> number;
        fmt::formatter<int, wchar_t> signedNumber;
        // A field format of at most an alignment and a width, applied here without fmt's machinery.
        bool padded = false;
        bool leftAligned = false;
        std::size_t width = 0;
    };

    // These are the unsigned arguments. Field 7, the source line, is a signed int and is treated
    // separately by the callers.
    static bool IsNumberField(int field) { return field == 0 || field == 2 || field == 4 || field == 5; }

    static void AppendSpaces(LineBuffer& out, std::size_t count)
    {
        // The old size is kept because resize may leave the new characters uninitialized, and
        // data() is read after it because growing may move the storage.
        const std::size_t size = out.size();
        out.resize(size + count);
        std::fill_n(out.data() + size, count, L' ');
    }

    // Text is left-aligned and numbers right-aligned unless the field's format says otherwise; the width
    // counts UTF-16 units, as fmt's does for wide text.
    static void AppendPadded(LineBuffer& out, std::wstring_view text, std::size_t width, bool leftAligned)
    {
        // Text longer than the width is kept whole. The comparison also keeps the unsigned
        // subtraction from wrapping: width 8 and "1234" give 4 spaces, width 2 gives none.
        const std::size_t fill = width > text.size() ? width - text.size() : 0;
        if (!leftAligned)
            AppendSpaces(out, fill);
        out.append(text.data(), text.data() + text.size());
        if (leftAligned)
            AppendSpaces(out, fill);
    }

    // Writes the digits backwards from the end of the caller's array and returns a view into that
    // array. Twelve characters suffice for the 32-bit values passed here, the longest being
    // "-2147483648" with 11.
    static std::wstring_view Decimal(wchar_t (&digits)[12], long long value)
    {
        const bool negative = value < 0;
        // Negating in unsigned arithmetic avoids signed overflow at the lowest value; -44 gives
        // the magnitude 44.
        unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
        wchar_t* end = digits + std::size(digits);
        wchar_t* at = end;
        // The body runs once even for zero, so 0 prints as "0" and not as empty text.
        do
        {
            *--at = static_cast<wchar_t>(L'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            *--at = L'-';
        return {at, static_cast<std::size_t>(end - at)};
    }

    static void RunPadded(LineBuffer& out, const Step& step, const FieldValues& v)
    {
        // Declared outside the switch because text may point into it until AppendPadded has copied
        // the characters.
        wchar_t digits[12];
        std::wstring_view text;
        switch (step.field)
        {
        case 0:
            text = Decimal(digits, 7);
            break;
        case 2:
            text = Decimal(digits, v.ticks);
            break;
        case 4:
            text = Decimal(digits, v.process);
            break;
        case 5:
            text = Decimal(digits, v.memory);
            break;
        case 7:
            text = Decimal(digits, v.line);
            break;
        default:
            text = v.*TextFields[step.field];
            break;
        }
        AppendPadded(out, text, step.width, step.leftAligned);
    }

    // "}", "8}", "<7}" or ">12}": nothing but an alignment to the left or right and a width.
    static void ReadPadding(Step& step, std::wstring_view formatSpec)
    {
        // Drops the closing brace. Any early return below leaves step.padded false, so the field
        // is formatted by the fmt formatter that Parse has already prepared.
        std::wstring_view layout = formatSpec.substr(0, formatSpec.size() - 1);
        bool leftAligned = !IsNumberField(step.field) && step.field != 7;
        if (!layout.empty() && (layout[0] == L'<' || layout[0] == L'>'))
        {
            leftAligned = layout[0] == L'<';
            layout.remove_prefix(1);
        }
        // A leading zero asks for zero padding, which AppendPadded cannot do since it fills with
        // spaces.
        if (!layout.empty() && layout[0] == L'0')
            return;
        std::size_t width = 0;
        for (const wchar_t c : layout)
        {
            // Precisions, type letters, fill characters and signs end here, too. The bound is
            // tested before each digit is added, so the width stays at or below 10009 and cannot
            // overflow.
            if (c < L'0' || c > L'9' || width > 1000)
                return;
            width = width * 10 + static_cast<std::size_t>(c - L'0');
        }
        step.padded = true;
        step.leftAligned = leftAligned;
        step.width = width;
    }

    // The text fields by argument number; numbers are null.
    static constexpr std::wstring_view FieldValues::*TextFields[LastField + 1] = {nullptr,
                                                                                  &FieldValues::level,
                                                                                  nullptr,
                                                                                  &FieldValues::thread,
                                                                                  nullptr,
                                                                                  nullptr,
                                                                                  &FieldValues::file,
                                                                                  nullptr,
                                                                                  &FieldValues::fileLine,
                                                                                  &FieldValues::function,
                                                                                  &FieldValues::thisText,
                                                                                  &FieldValues::context,
                                                                                  &FieldValues::message,
                                                                                  &FieldValues::dateTime};

    static bool Parse(Step& step, std::wstring_view formatSpec)
    {
        fmt::basic_format_parse_context<wchar_t> context(formatSpec);
        try
        {
            const wchar_t* end = nullptr;
            if (IsNumberField(step.field))
                end = step.number.parse(context);
            else if (step.field == 7)
                end = step.signedNumber.parse(context);
            else
                end = step.text.parse(context);
            // The parser must have stopped exactly at the closing brace; otherwise part of the
            // format was not understood and the program is refused.
            if (end != formatSpec.data() + formatSpec.size() - 1)
                return false;
            ReadPadding(step, formatSpec);
            return true;
        }
        catch (const fmt::format_error&)
        {
            // Not reported here: Compile also formats the template with FormatNamed, and that
            // trial is what rejects an invalid format.
            return false;
        }
    }

    std::vector<Step> steps_;
};

std::wstring FormatThis(std::uintptr_t value)
{
    // The width pads inside the brackets: 0x1234 has six characters and becomes "[  0x1234]".
    return fmt::format(L"[{:8p}]", reinterpret_cast<const void*>(value));
}
} // namespace

// A template cut at its macros, so that a line is assembled without searching the template again,
// with its field names turned into argument numbers. When cutting would read differently from
// replacing the macros in order (a macro that only forms once another is removed), the template is
// expanded by replacement instead; when the numbered form would format differently, names are kept.
struct Detail::CompiledLineTemplate
{
    // One piece of the template: either literal text, held in both forms, or a macro index with
    // both texts empty.
    struct Segment
    {
        std::wstring text;       // literal text, as written
        std::wstring positional; // the same with argument numbers
        int macro = -1;          // -1 for literal text
    };

    // Kept for replacement in order, and tested by Modify, which clears the message when it is
    // empty.
    std::wstring source;
    std::vector<Segment> segments;
    unsigned macros = 0; // macros present
    // Decides what Modify computes. A bit missing here would make the field print as empty or
    // zero.
    unsigned fields = 0; // fields named, with any set of macros
    bool replaceInOrder = false;
    bool positional = true;
    // Programs of the literal segments (by segment) and of the macro texts, run when direct is set.
    std::vector<FieldProgram> programs;
    // Set at the end of Compile, once the programs have matched the named output for every set of
    // macros.
    bool direct = false;

    // Built once, on first use, and shared by all templates. The array is not deleted, so it
    // remains usable by logging during static destruction. The result is null when an expansion
    // does not compile.
    static const std::array<FieldProgram, MacroCount>* MacroPrograms()
    {
        static const std::array<FieldProgram, MacroCount>* const programs = []
        {
            auto* compiled = new std::array<FieldProgram, MacroCount>();
            for (std::size_t i = 0; i < MacroCount; ++i)
                if (!(*compiled)[i].Compile(ToPositional(MacroExpansions[i])))
                    return static_cast<std::array<FieldProgram, MacroCount>*>(nullptr);
            return compiled;
        }();
        return programs;
    }

    bool CompilePrograms()
    {
        if (MacroPrograms() == nullptr)
            return false;
        // The programs run parallel to the segments. Entries at macro positions stay empty,
        // because those segments use the shared macro programs.
        programs.resize(segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (segments[i].macro < 0 && !programs[i].Compile(segments[i].positional))
                return false;
        return true;
    }

    void RunPrograms(LineBuffer& out, unsigned present, const FieldValues& values) const
    {
        // MacroPrograms is not tested for null here, so this may be called only after
        // CompilePrograms has returned true.
        const auto& macroPrograms = *MacroPrograms();
        for (std::size_t i = 0; i < segments.size(); ++i)
        {
            const int macro = segments[i].macro;
            if (macro < 0)
                programs[i].Run(out, values);
            else if ((present & (1u << macro)) != 0)
                macroPrograms[static_cast<std::size_t>(macro)].Run(out, values);
        }
    }

    // Joins the segments into one format string, leaving out macros whose bit is not set in
    // present. With numbered set, "[{function}] " is taken as "[{9}] ", since function is the
    // ninth field name.
    template <typename Buffer>
    void Expand(Buffer& out, unsigned present, bool numbered) const
    {
        static const std::array<std::wstring, MacroCount> numberedExpansions = []
        {
            std::array<std::wstring, MacroCount> expansions;
            for (std::size_t i = 0; i < MacroCount; ++i)
                expansions[i] = ToPositional(MacroExpansions[i]);
            return expansions;
        }();
        for (const Segment& segment : segments)
        {
            std::wstring_view text;
            if (segment.macro < 0)
                text = numbered ? segment.positional : segment.text;
            else if ((present & (1u << segment.macro)) != 0)
                text = numbered ? std::wstring_view(numberedExpansions[segment.macro])
                                : std::wstring_view(MacroExpansions[segment.macro]);
            out.append(text.data(), text.data() + text.size());
        }
    }

    void Format(LineBuffer& out, unsigned present, const FieldValues& values) const
    {
        // The order of the tests matters: programs need no format string, replacement in order
        // must not use the segments, and the remaining case joins the segments and picks numbers
        // or names as Compile found usable.
        if (direct)
        {
            RunPrograms(out, present, values);
            return;
        }
        if (replaceInOrder)
        {
            FormatNamed(out, ExpandMacrosInOrder(source, present), values);
            return;
        }
        SmallBuffer format;
        Expand(format, present, positional);
        const std::wstring_view view(format.data(), format.size());
        if (positional)
            FormatPositional(out, view, values);
        else
            FormatNamed(out, view, values);
    }
};

namespace
{
// Turns "[t {ticks:8}] [thread]{message}" into the literal "[t {ticks:8}] ", macro 1 and the
// literal "{message}", and sets bit 1 in macros. A bracket that starts no macro stays in the
// literal text around it.
void Cut(std::wstring_view text, std::vector<Detail::CompiledLineTemplate::Segment>& segments, unsigned& macros)
{
    const auto addLiteral = [&segments](std::wstring_view literal)
    {
        if (!literal.empty())
            segments.push_back({std::wstring(literal), ToPositional(literal), -1});
    };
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
        addLiteral(text.substr(literalStart, i - literalStart));
        segments.push_back({std::wstring(), std::wstring(), found});
        macros |= 1u << found;
        i += std::wcslen(MacroNames[found]);
        literalStart = i;
    }
    // Adds the text after the last macro, or the whole template if it has none.
    addLiteral(text.substr(literalStart));
}

std::shared_ptr<const Detail::CompiledLineTemplate> Compile(std::wstring_view lineTemplate)
{
    auto compiled = std::make_shared<Detail::CompiledLineTemplate>();
    compiled->source.assign(lineTemplate);
    Cut(lineTemplate, compiled->segments, compiled->macros);
    bool direct = compiled->CompilePrograms();

    // Distinct values, so that a numbered form that picks the wrong field shows.
    FieldValues sample;
    sample.level = L"Info";
    sample.ticks = 11;
    sample.thread = L"main";
    sample.process = 22;
    sample.memory = 33;
    sample.file = L"file";
    sample.line = 44;
    sample.fileLine = L"file(44)";
    sample.function = L"A::B";
    sample.thisText = L"[0x1]";
    sample.context = L"context";
    sample.message = L"message";
    sample.dateTime = L"2024-01-02 03:04:05";
    // Each set of macros produces a different format, and any of them can occur at run time, so
    // all are tried now and not when a record arrives.
    for (unsigned present = 0; present <= AllMacros; ++present)
    {
        const std::wstring inOrder = ExpandMacrosInOrder(lineTemplate, present);
        SmallBuffer cut;
        compiled->Expand(cut, present, false);
        if (View(cut) != inOrder)
            compiled->replaceInOrder = true;
        // Collected over all the sets because a macro names its fields only when it is expanded:
        // [thread] contributes {thread} in those sets where its bit is on.
        compiled->fields |= FieldsNamedBy(inOrder);
        LineBuffer named;
        try
        {
            FormatNamed(named, inOrder, sample);
        }
        catch (const fmt::format_error& error)
        {
            // A single set that fmt rejects makes the whole template invalid. The caller gets
            // std::invalid_argument here, before any record is formatted with the template.
            throw std::invalid_argument(std::string("invalid log line template: ") + error.what());
        }
        if (direct && !compiled->replaceInOrder)
        {
            LineBuffer run;
            try
            {
                compiled->RunPrograms(run, present, sample);
                // Compared with the named result for the same set; the first difference turns the
                // programs off for the remaining sets.
                direct = std::wstring_view(run.data(), run.size()) == std::wstring_view(named.data(), named.size());
            }
            catch (const fmt::format_error&)
            {
                direct = false;
            }
        }
        if (compiled->replaceInOrder || !compiled->positional)
            continue;
        SmallBuffer numberedFormat;
        compiled->Expand(numberedFormat, present, true);
        LineBuffer numbered;
        try
        {
            FormatPositional(numbered, View(numberedFormat), sample);
        }
        catch (const fmt::format_error&)
        {
            // "{} {message}" formats by name, but its numbered form "{} {12}" mixes automatic and
            // manual numbering, which fmt refuses. Such a template keeps its names.
            compiled->positional = false;
            continue;
        }
        if (std::wstring_view(numbered.data(), numbered.size()) != std::wstring_view(named.data(), named.size()))
            compiled->positional = false;
    }
    // Once replaceInOrder is set the trials above stop updating direct, so it may still be true
    // here and must be combined with that flag.
    compiled->direct = direct && !compiled->replaceInOrder;
    return compiled;
}
} // namespace

TemplateFormatter::TemplateFormatter(const wchar_t* levelTemplate)
{
    SetTemplates(levelTemplate, levelTemplate, levelTemplate, levelTemplate);
}

// A null narrow template is converted as empty text, which silences the four levels, whereas a
// null wide template selects the defaults. The converted temporary lives until the delegated
// constructor returns.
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
    // Compiled into a local array first: if one template is invalid, the exception leaves the
    // current templates untouched.
    std::array<std::shared_ptr<const Detail::CompiledLineTemplate>, 7> compiled;
    // Levels 0, 1 and 6 cannot be given a template and fall back to their empty defaults, so
    // messages at those levels are cleared.
    const wchar_t* given[7] = {nullptr, nullptr, error, warning, info, verbose, nullptr};
    for (std::size_t level = 0; level < compiled.size(); ++level)
    {
        const wchar_t* text = given[level] != nullptr ? given[level] : DefaultTemplates[level];
        compiled[level] = Compile(text);
    }
    templates_ = std::move(compiled);
    // The [thread] macro stays hidden again until a record from a thread other than the main one
    // arrives.
    otherThreadSeen_.store(false, std::memory_order_relaxed);
}

void TemplateFormatter::Modify(LogRecord& record)
{
    // Empty messages and a lone line feed pass through unchanged, so blank lines get no prefix.
    if (record.message.empty() || record.message == L"\n")
        return;
    const std::uint32_t mainThreadId = GetMainThreadId();
    // The flag stays set until SetTemplates, so after the first record from another thread the
    // main thread's lines show [thread] as well. Relaxed order is enough because the flag guards
    // no other data.
    if (record.threadId != mainThreadId && !otherThreadSeen_.load(std::memory_order_relaxed))
        otherThreadSeen_.store(true, std::memory_order_relaxed);

    // The range check protects the lookups in templates_ and LevelNames; a record with an unknown
    // level loses its message.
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
    // This is a view of the record's own text, so record.message must stay unchanged until the new
    // line is complete.
    v.message = record.message;

    // This buffer and those below are declared outside their conditions because v keeps views into
    // them until Format returns. Each view is taken after its buffer has been filled.
    SmallBuffer thread;
    if ((fields & ThreadField) != 0)
    {
        if (record.threadId == mainThreadId)
            v.thread = L"main";
        else
            v.thread = (fmt::format_to(std::back_inserter(thread), L"{}", record.threadId), View(thread));
    }
    if ((fields & ProcessField) != 0)
        v.process = GetCallingProcessId();
    SmallBuffer file;
    SmallBuffer fileLine;
    if (location.displayFile != nullptr && (fields & (FileField | FileLineField)) != 0)
    {
        Detail::AppendAnsiText(file, location.displayFile);
        v.file = View(file);
        if ((fields & FileLineField) != 0)
            v.fileLine =
                (fmt::format_to(std::back_inserter(fileLine), L"{}({})", v.file, location.line), View(fileLine));
    }
    SmallBuffer function;
    if (location.function != nullptr &&
        ((fields & FunctionField) != 0 || (compiled.macros & (1u << FunctionMacro)) != 0))
    {
        Detail::AppendAnsiText(function, ShortenedFunctionName(location.function));
        v.function = View(function);
    }
    std::wstring thisText;
    // A thisValue of 1 suppresses both the field and its macro, while 0 is still printed. The
    // string owns the text that the view refers to.
    if (record.thisValue != 1 && (fields & ThisField) != 0)
        v.thisText = thisText = FormatThis(record.thisValue);
    bool hasContext = false;
    if ((fields & ContextField) != 0 || (compiled.macros & (1u << ContextMacro)) != 0)
    {
        const LogContextStack& stack = GetThreadContextStack();
        // Presence is tracked apart from the text, so an empty string on top of the stack still
        // prints "[] ". Just the innermost context is shown.
        hasContext = !stack.empty();
        if (hasContext)
            v.context = stack.back();
    }
    std::wstring dateTime;
    if ((fields & DateTimeField) != 0)
        v.dateTime = dateTime = record.dateTime.Format(L"%Y-%m-%d %H:%M:%S");

    unsigned present = 0;
    if (location.displayFile != nullptr)
        present |= 1u << FileLineMacro;
    if (otherThreadSeen_.load(std::memory_order_relaxed))
        present |= 1u << ThreadMacro;
    if (record.memoryKb != 0)
        present |= 1u << MemoryMacro;
    // An empty name drops the macro with its brackets, which is why the name is also computed
    // above when the template holds the macro.
    if (!v.function.empty())
        present |= 1u << FunctionMacro;
    if (record.thisValue != 1)
        present |= 1u << ThisMacro;
    if (hasContext)
        present |= 1u << ContextMacro;

    // The line grows in its own buffer because v.message still points into the record, which is
    // overwritten after formatting has finished.
    LineBuffer line;
    compiled.Format(line, present & compiled.macros, v);
    record.message.assign(line.data(), line.size());
}

// The prefix becomes part of the templates, so its macros are expanded and literal braces in it
// must be doubled. With prefix "Tool", context "c" and message "x", an error reads "Tool Error:
// [c] x". Info and verbose share one template.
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
    // The copy is needed because the shortened name is a view into the caller's text.
    return std::string(ShortenedFunctionName(name));
}

} // namespace Talvor::Log

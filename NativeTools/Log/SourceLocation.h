#pragma once
// Where a log or assertion call stands. A plain record that owns nothing: its texts are the call
// site's static texts. Build one at a call site with TALVOR_SOURCE_LOCATION().

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor::Log
{

struct SourceLocation
{
    const char* displayFile = nullptr; // the file as shown in log lines
    const char* function = nullptr;    // qualified function name without parameters
    std::int32_t line = 0;
    bool isAssertion = false;       // true only in the copy that a failed assertion keeps
    const char* fullFile = nullptr; // the file exactly as the call site gave it

    // The display file skips the build root: the first 11 characters of an absolute path longer than 11.
    SourceLocation(const char* file, const char* function, std::int32_t line) noexcept;

    // "<full file>(<line>): <kind or "error">: " when there is a file or a function, else empty.
    // A location with a function but no file gives "(<line>): <kind>: ".
    std::string FormatPrefix(const char* kind) const;
};

namespace Detail
{
// The compiler's decorated name of a function as static text, with one spelling of an unnamed namespace:
// Clang writes "(anonymous namespace)" where GCC writes "{anonymous}", and names read the same from both.
template <std::size_t N>
struct DecoratedName
{
    char text[N]{};

    // constexpr rather than consteval, as the helpers below: Clang 14 refuses consteval calls made inside
    // a consteval constructor. Its uses are constant expressions all the same.
    constexpr DecoratedName(const char (&decorated)[N])
    {
        constexpr std::string_view clangAnonymous = "(anonymous namespace)";
        constexpr std::string_view anonymous = "{anonymous}";
        const std::string_view given(decorated, N - 1);
        std::size_t length = 0;
        for (std::size_t i = 0; i < given.size();)
        {
            if (given.substr(i, clangAnonymous.size()) == clangAnonymous)
            {
                for (const char c : anonymous)
                    text[length++] = c;
                i += clangAnonymous.size();
            }
            else
                text[length++] = given[i++];
        }
    }
};

template <DecoratedName Name>
struct DecoratedNameHolder
{
    static constexpr DecoratedName value = Name;
};

// A function's qualified name without return type and parameters, cut out of its decorated name at
// compile time and kept as static text.
template <std::size_t N>
struct FunctionName
{
    char text[N]{};

    consteval FunctionName(const char (&decorated)[N])
    {
        const DecoratedName<N> normal(decorated);
        const std::string_view s(normal.text);
        const std::size_t open = FindParameterList(s);
        std::size_t start = 0;
        int depth = 0;
        for (std::size_t i = open; i > 0; --i)
        {
            const char c = s[i - 1];
            if (c == '>')
                ++depth;
            else if (c == '<' && depth > 0)
                --depth;
            else if (c == ' ' && depth == 0 && !EndsWithOperator(s.substr(0, i - 1)))
            {
                start = i;
                break;
            }
        }
        // Clang puts the mark of a returned pointer or reference on the name: "const char *Name()".
        while (start < open && (s[start] == '*' || s[start] == '&'))
            ++start;
        for (std::size_t i = start; i < open; ++i)
            text[i - start] = s[i];
    }

private:
    // The helpers are constexpr rather than consteval: they run only inside the consteval constructor,
    // and Clang 14 refuses consteval calls made there.
    static constexpr bool EndsWithOperator(std::string_view s)
    {
        return s.size() >= 8 && s.substr(s.size() - 8) == "operator";
    }

    // The '(' that opens the parameter list: the first one outside template arguments that is not
    // part of an operator's name.
    static constexpr std::size_t FindParameterList(std::string_view s)
    {
        int depth = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            if (s.substr(i, 8) == "operator" && (i + 8 == s.size() || !IsNameChar(s[i + 8])))
            {
                i += 8;
                while (i < s.size() && s[i] == ' ')
                    ++i;
                if (s.substr(i, 2) == "()")
                    i += 2;
                while (i < s.size() && s[i] != '(' && s[i] != ' ' && !IsNameChar(s[i]))
                    ++i;
                if (i < s.size() && s[i] == '(')
                    return i;
                --i;
                continue;
            }
            const char c = s[i];
            if (c == '<')
                ++depth;
            else if (c == '>' && depth > 0)
                --depth;
            else if (c == '(' && depth == 0)
                return i;
        }
        return s.size();
    }

    static constexpr bool IsNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
};

template <FunctionName Name>
struct FunctionNameHolder
{
    static constexpr FunctionName value = Name;
};
} // namespace Detail

} // namespace Talvor::Log

// The decorated name of the enclosing function, for example "void Talvor::Log::Logger::Log(int)".
#define TALVOR_DECORATED_FUNCTION_NAME                                                                                 \
    (::Talvor::Log::Detail::DecoratedNameHolder<::Talvor::Log::Detail::DecoratedName(__PRETTY_FUNCTION__)>::value.text)

// The qualified name of the enclosing function, for example "Talvor::Log::Logger::Log".
#define TALVOR_FUNCTION_NAME                                                                                           \
    (::Talvor::Log::Detail::FunctionNameHolder<::Talvor::Log::Detail::FunctionName(__PRETTY_FUNCTION__)>::value.text)

// The SourceLocation of the line where it is written.
#define TALVOR_SOURCE_LOCATION() ::Talvor::Log::SourceLocation(__FILE__, TALVOR_FUNCTION_NAME, __LINE__)

#include "StandIns/MaxSdk/MaxScript.h"

#include "StandIns/MaxSdk/SdkState.h"
#include "StandIns/MaxSdk/Undo.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/TextConversions.h"

#include <cstdarg>
#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

using Talvor::SceneNode;
using Talvor::MaxSdkDetail::CheckMainThread;
using Talvor::MaxSdkDetail::State;

OkValue ok;

Value::~Value() = default;

MSTR Value::ToString() const
{
    return L"undefined";
}

MSTR OkValue::ToString() const
{
    return L"OK";
}

MSTR NumberValue::ToString() const
{
    // A whole value is shown without decimals: 3.0 gives "3", while 2.5 gives "2.500000", since
    // to_wstring writes six decimals.
    std::wstring text = std::to_wstring(value_);
    if (value_ == static_cast<double>(static_cast<long long>(value_)))
        text = std::to_wstring(static_cast<long long>(value_));
    return text;
}

MSTR StringValue::ToString() const
{
    return L"\"" + text_ + L"\"";
}

Primitive::Primitive(const wchar_t* name, PrimitiveFunction function, int) : name_(name), function_(function)
{
    // The table holds plain pointers and one entry per name, so a later primitive of the same name
    // takes the place of the earlier one.
    State().primitives[name_] = this;
}

Primitive::~Primitive()
{
    auto& primitives = State().primitives;
    const auto found = primitives.find(name_);
    // Removes only its own entry: if another primitive has taken over the name, that one must stay
    // callable.
    if (found != primitives.end() && found->second == this)
        primitives.erase(found);
}

const Primitive* FindPrimitive(const wchar_t* name)
{
    const auto& primitives = State().primitives;
    const auto found = primitives.find(name != nullptr ? name : L"");
    return found == primitives.end() ? nullptr : found->second;
}

ArgCountError::ArgCountError(const wchar_t* function, int expected, int given)
    : MAXScriptException("Argument count error: " + Talvor::Utf16ToUtf8(function) + " wanted " +
                         std::to_string(expected) + ", got " + std::to_string(given)),
      function_(function), expected_(expected), given_(given)
{
}

void CharStream::printf(const wchar_t* format, ...)
{
    if (format == nullptr)
        return;
    // vswprintf answers a buffer that is too small with a negative number, not with the length
    // needed, so the buffer doubles until the text fits: 300 characters fail at 256 and fit at
    // 512.
    std::vector<wchar_t> buffer(256);
    for (;;)
    {
        // A va_list is used up by one formatting call, so each try starts it anew.
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vswprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (length >= 0)
        {
            const MSTR added(buffer.data(), static_cast<std::size_t>(length));
            text_ += added;
            // Only the shared listener stream informs the observer, which gets just the added part
            // and can append it.
            if (this == &State().listenerStream && State().listenerObserver)
                State().listenerObserver(added);
            return;
        }
        // A negative result can also mean a character that cannot be converted, which no size
        // cures. The limit ends the doubling, and nothing is added to the stream.
        if (buffer.size() >= (1u << 24))
            return;
        buffer.resize(buffer.size() * 2);
    }
}

namespace
{

// An error of the script itself. It does not derive from std::exception, so ExecuteMAXScriptScript
// has a catch clause of its own for it.
struct ScriptError
{
    MSTR text;
};

// Restores a node to what it was before (undo) or after (redo) a change.
class NodeRestore : public RestoreObj
{
public:
    NodeRestore(MSTR name, std::optional<SceneNode> before, std::optional<SceneNode> after)
        : name_(std::move(name)), before_(std::move(before)), after_(std::move(after))
    {
    }
    void Restore(int) override { Apply(before_); }
    void Redo() override { Apply(after_); }
    MSTR Description() override { return L"Scene node " + name_; }

private:
    // An empty optional stands for a node that did not exist, so undoing a create and redoing a
    // delete both erase. The whole node is replaced, not single properties.
    void Apply(const std::optional<SceneNode>& node) const
    {
        if (node)
            State().nodes[name_] = *node;
        else
            State().nodes.erase(name_);
    }

    MSTR name_;
    std::optional<SceneNode> before_;
    std::optional<SceneNode> after_;
};

// Makes the change at once and records the whole node before and after it; a create has no before,
// a delete no after. While a hold is open the record joins it, so several changes can form one
// undo step. Otherwise the change becomes a step of its own under stepName.
void ChangeNode(const MSTR& name, std::optional<SceneNode> after, const MSTR& stepName)
{
    auto& nodes = State().nodes;
    const auto found = nodes.find(name);
    // Copied before the map changes, because the assignment or erase below overwrites or destroys
    // the node that found points to.
    std::optional<SceneNode> before;
    if (found != nodes.end())
        before = found->second;
    if (after)
        nodes[name] = *after;
    else
        nodes.erase(name);

    // after may be moved from only here, once the map has its copy. The record passes to theHold
    // with Put.
    auto* record = new NodeRestore(name, std::move(before), std::move(after));
    if (theHold.Holding())
    {
        theHold.Put(record);
        return;
    }
    theHold.Begin();
    theHold.Put(record);
    theHold.Accept(stepName.c_str());
}

// Cuts at line breaks and semicolons outside quotes: set A note "x;y"; delete A gives two
// statements, since the first semicolon is inside a string. Empty statements are returned too, so
// that the count in error messages includes them.
std::vector<MSTR> SplitStatements(const MSTR& script)
{
    std::vector<MSTR> statements;
    MSTR current;
    bool quoted = false;
    for (std::size_t i = 0; i < script.size(); ++i)
    {
        const wchar_t c = script[i];
        // Copies an escaped character together with its backslash, so an escaped quote does not
        // end the string here. Tokenize takes the backslash away later.
        if (quoted && c == L'\\' && i + 1 < script.size())
        {
            current += c;
            current += script[++i];
            continue;
        }
        if (c == L'"')
            quoted = !quoted;
        if (!quoted && (c == L'\n' || c == L';'))
        {
            statements.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement has no separator after it.
    statements.push_back(current);
    return statements;
}

struct Token
{
    MSTR text;
    // Tells a string such as "5" or "(" from the bare number or bracket with the same text.
    bool quoted = false;
};

// Words, quoted strings (with \" and \\), and "(", ")", "," on their own.
std::vector<Token> Tokenize(const MSTR& statement)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < statement.size())
    {
        const wchar_t c = statement[i];
        if (c == L' ' || c == L'\t' || c == L'\r')
        {
            ++i;
            continue;
        }
        if (c == L'(' || c == L')' || c == L',')
        {
            tokens.push_back(Token{MSTR(1, c), false});
            ++i;
            continue;
        }
        if (c == L'"')
        {
            Token token{L"", true};
            ++i;
            while (i < statement.size() && statement[i] != L'"')
            {
                // Drops the backslash and takes the next character as it stands, so backslash and
                // n give the letter n, not a line break.
                if (statement[i] == L'\\' && i + 1 < statement.size())
                    ++i;
                token.text += statement[i++];
            }
            if (i >= statement.size())
                throw ScriptError{L"Unterminated string"};
            ++i;
            tokens.push_back(std::move(token));
            continue;
        }
        // A word ends at a bracket, comma or quote even without a space: f(1,2) gives six tokens.
        // The characters that end it are all handled above, so a word has at least one character
        // and the outer loop always moves on.
        Token token;
        while (i < statement.size() && statement[i] != L' ' && statement[i] != L'\t' && statement[i] != L'\r' &&
               statement[i] != L'(' && statement[i] != L')' && statement[i] != L',' && statement[i] != L'"')
            token.text += statement[i++];
        tokens.push_back(std::move(token));
    }
    return tokens;
}

MSTR Trimmed(const MSTR& text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r");
    if (first == MSTR::npos)
        return {};
    const std::size_t last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

// Only an unquoted token that wcstod reads to its last character becomes a number: 12.5 does,
// while 12mm and a quoted "12.5" stay strings.
std::unique_ptr<Value> MakeArgument(const Token& token)
{
    if (!token.quoted && !token.text.empty())
    {
        wchar_t* end = nullptr;
        const double number = std::wcstod(token.text.c_str(), &end);
        if (end != nullptr && *end == L'\0')
            return std::make_unique<NumberValue>(number);
    }
    return std::make_unique<StringValue>(token.text);
}

// Accepts f(1, 2) as well as f 1 2 and makes the same two arguments of each. Spaces are gone by
// now, so a bracket after a space also opens an argument list.
void CallFunction(const std::vector<Token>& tokens)
{
    const MSTR& name = tokens[0].text;
    std::vector<std::unique_ptr<Value>> arguments;
    if (tokens.size() >= 2 && tokens[1].text == L"(" && !tokens[1].quoted)
    {
        if (tokens.back().text != L")")
            throw ScriptError{L"Missing ) after the arguments of " + name};
        // Runs from behind the opening bracket to just before the closing one. Bare commas are
        // skipped, but a quoted comma is an argument.
        for (std::size_t i = 2; i + 1 < tokens.size(); ++i)
            if (tokens[i].quoted || tokens[i].text != L",")
                arguments.push_back(MakeArgument(tokens[i]));
    }
    else
        for (std::size_t i = 1; i < tokens.size(); ++i)
            arguments.push_back(MakeArgument(tokens[i]));

    if (const Primitive* primitive = FindPrimitive(name.c_str()))
    {
        // Only lends the values to the function: arguments owns them and destroys them when this
        // call is over.
        std::vector<Value*> pointers;
        for (auto& argument : arguments)
            pointers.push_back(argument.get());
        // The function's script errors end the script; anything else would end the real host.
        const int escapedBefore = State().escapedExceptions;
        Talvor::MaxSdkDetail::CallIntoPlugin(
            [&] { primitive->Call(pointers.data(), static_cast<int>(pointers.size())); }, true);
        // A changed count means that an exception was caught on the way out of the plug-in during
        // this call. It becomes a script error, so that the run fails instead of going on.
        if (State().escapedExceptions != escapedBefore)
            throw ScriptError{L"An exception escaped from " + name};
        return;
    }
    // A known plug-in command counts as done: nothing is called here and its arguments are not
    // looked at.
    if (Talvor::MaxSdkDetail::IsPluginCommand(name))
        return;
    throw ScriptError{L"Unknown function: " + name};
}

// The reference points into the node map, so it must not be used after the node has been erased.
const SceneNode& ExistingNode(const MSTR& name)
{
    const auto found = State().nodes.find(name);
    if (found == State().nodes.end())
        throw ScriptError{L"No node named " + name};
    return found->second;
}

// Returns normally on success and throws ScriptError when a built-in word is used wrongly.
// Built-in words are tested first, so a primitive named create, for instance, is not reached from
// a script.
void RunStatement(const MSTR& statement)
{
    const std::vector<Token> tokens = Tokenize(statement);
    if (tokens.empty())
        return;
    const MSTR& word = tokens[0].text;
    if (word == L"fail")
    {
        // Cut from the statement and not joined from tokens, so spacing and quotes inside the
        // message survive: "fail shown in the pane" reports "shown in the pane".
        const MSTR rest = Trimmed(statement.substr(statement.find(L"fail") + 4));
        throw ScriptError{rest.empty() ? MSTR(L"Script failed") : rest};
    }
    if (word == L"max" && tokens.size() == 2 && (tokens[1].text == L"undo" || tokens[1].text == L"redo"))
    {
        const bool undo = tokens[1].text == L"undo";
        if (!(undo ? theHold.Undo() : theHold.Redo()))
            throw ScriptError{undo ? L"Nothing to undo" : L"Nothing to redo"};
        return;
    }
    if (word == L"python.Execute")
    {
        // The stand-in runs no Python: the text is taken as run (the script run records it).
        if (tokens.size() != 2)
            throw ScriptError{L"python.Execute needs the Python text"};
        return;
    }
    if (word == L"create")
    {
        if (tokens.size() != 3)
            throw ScriptError{L"create needs a kind and a name"};
        if (State().nodes.count(tokens[2].text) != 0)
            throw ScriptError{L"A node named " + tokens[2].text + L" exists already"};
        // For "create Box Box01" the kind is Box, the name is Box01 and the properties start
        // empty.
        ChangeNode(tokens[2].text, SceneNode{tokens[1].text, {}}, L"Create " + tokens[2].text);
        return;
    }
    if (word == L"set")
    {
        if (tokens.size() != 4)
            throw ScriptError{L"set needs a node, a property and a value"};
        // Changes a copy, so that ChangeNode still finds the old state in the map for its undo
        // record.
        SceneNode node = ExistingNode(tokens[1].text);
        node.properties[tokens[2].text] = tokens[3].text;
        ChangeNode(tokens[1].text, std::move(node), L"Modify " + tokens[1].text);
        return;
    }
    if (word == L"delete")
    {
        if (tokens.size() != 2)
            throw ScriptError{L"delete needs a node"};
        // Called only for its error; without it, deleting an unknown name would leave an undo step
        // that changes nothing.
        ExistingNode(tokens[1].text);
        ChangeNode(tokens[1].text, std::nullopt, L"Delete " + tokens[1].text);
        return;
    }
    if (word == L"fileProperties.addProperty")
    {
        if (tokens.size() != 4 || tokens[1].text != L"#custom")
            throw ScriptError{L"fileProperties.addProperty needs #custom, a name and a value"};
        auto& properties = State().customProperties;
        // A name that is already there gets its new value in place, so this statement adds no name
        // twice and the order stays as it was.
        for (auto& property : properties)
            if (property.first == tokens[2].text)
            {
                property.second = tokens[3].text;
                return;
            }
        properties.emplace_back(tokens[2].text, tokens[3].text);
        return;
    }
    CallFunction(tokens);
}

// An error that is not quiet goes to the listener. A quiet one is appended to the log file if
// logging is asked for and a path is set, and is dropped otherwise.
void ReportError(const MSTR& text, bool quietErrors, bool logQuietErrors)
{
    const MSTR line = text + L"\n";
    if (!quietErrors)
    {
        Talvor::MaxSdkDetail::PrintToListener(line);
        return;
    }
    const MSTR& path = State().errorLogPath;
    if (logQuietErrors && !path.empty())
        Talvor::AppendTextToFile(path, Talvor::WideToAnsi(line));
}

} // namespace

BOOL ExecuteMAXScriptScript(const wchar_t* script, MAXScript::ScriptSource, bool quietErrors, FPValue*,
                            bool logQuietErrors)
{
    CheckMainThread();
    Talvor::MaxSdkDetail::ThrowIfFailing(Talvor::HostCall::Scripts);
    const MSTR text = script != nullptr ? script : L"";
    // Keeps an index, not a reference, since a called function may run a script of its own and
    // make scriptRuns grow. The record is added before the first statement with succeeded false,
    // so a failed run is on record too.
    const std::size_t runIndex = State().scriptRuns.size();
    State().scriptRuns.push_back(Talvor::ScriptRun{text, quietErrors, false});

    int lineNumber = 0;
    for (const MSTR& statement : SplitStatements(text))
    {
        ++lineNumber;
        const MSTR trimmed = Trimmed(statement);
        // rfind with position 0 tests only the beginning, so a statement is skipped as a comment
        // only when it starts with the two dashes.
        if (trimmed.empty() || trimmed.rfind(L"--", 0) == 0)
            continue;
        MSTR error;
        try
        {
            RunStatement(trimmed);
            // Goes to the next statement, so the code after the catch clauses runs only for an
            // error.
            continue;
        }
        catch (const ScriptError& failure)
        {
            error = failure.text;
        }
        catch (const std::exception& failure)
        {
            error = Talvor::AnsiToWide(failure.what());
        }
        catch (...)
        {
            error = L"Unknown error";
        }
        ReportError(L"-- Error in line " + std::to_wstring(lineNumber) + L": " + error, quietErrors, logQuietErrors);
        // Nothing is rolled back: the statements before the failed one keep their effect and their
        // undo steps.
        return FALSE;
    }
    State().scriptRuns[runIndex].succeeded = true;
    return TRUE;
}

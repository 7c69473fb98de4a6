#pragma once
// The host's script engine, small: statements separated by line breaks or ';', "--" starts a comment.
//   create <kind> <name>           a new scene node
//   set <name> <property> <value>  a node's property
//   delete <name>                  removes a node
//   fail <text>                    fails with the text
//   max undo / max redo            the host's undo and redo of one step
//   fileProperties.addProperty #custom "<name>" "<value>"
//   python.Execute "<text>"        the host's Python bridge (recorded, not run)
//   <function>() / <function> <arguments...>   a registered Primitive or a command of an installed plug-in
// Scene changes put undo records while a hold is open; otherwise each makes its own step. A failing
// statement ends the script (what ran before it stays). Its error goes to the listener, or, when the
// errors are quiet and quiet errors are logged, is appended to the file named by the log-file setting.

#include "StandIns/MaxSdk/HostTypes.h"

#include <stdexcept>
#include <string>

class Value
{
public:
    virtual ~Value();
    // How the value reads in an error or in the listener.
    virtual MSTR ToString() const;
};

class OkValue : public Value
{
public:
    MSTR ToString() const override;
};

class NumberValue : public Value
{
public:
    explicit NumberValue(double value) : value_(value) {}
    double Get() const { return value_; }
    MSTR ToString() const override;

private:
    double value_;
};

class StringValue : public Value
{
public:
    explicit StringValue(MSTR text) : text_(std::move(text)) {}
    const MSTR& Get() const { return text_; }
    MSTR ToString() const override;

private:
    MSTR text_;
};

class ReferenceTarget;

// A script value that wraps a host object (not owned).
class MAXWrapper : public Value
{
public:
    explicit MAXWrapper(ReferenceTarget* object) : object_(object) {}
    ReferenceTarget* Get() const { return object_; }

private:
    ReferenceTarget* object_;
};

// The value of a function that has nothing else to return.
extern OkValue ok;

using PrimitiveFunction = Value* (*)(Value** arguments, int count);

// A global script function, registered under its name for as long as the object lives.
class Primitive
{
public:
    Primitive(const wchar_t* name, PrimitiveFunction function, int flags = 0);
    ~Primitive();
    Primitive(const Primitive&) = delete;
    Primitive& operator=(const Primitive&) = delete;

    const wchar_t* Name() const { return name_; }
    Value* Call(Value** arguments, int count) const { return function_(arguments, count); }

private:
    const wchar_t* name_;
    PrimitiveFunction function_;
};

// The registered function of that name, or null.
const Primitive* FindPrimitive(const wchar_t* name);

// A script error; its what() is the text the engine reports.
class MAXScriptException : public std::runtime_error
{
public:
    explicit MAXScriptException(const std::string& text) : std::runtime_error(text) {}
};

// Thrown by a function called with the wrong number of arguments.
class ArgCountError : public MAXScriptException
{
public:
    ArgCountError(const wchar_t* function, int expected, int given);
    const MSTR& Function() const { return function_; }
    int Expected() const { return expected_; }
    int Given() const { return given_; }

private:
    MSTR function_;
    int expected_;
    int given_;
};

namespace MAXScript
{
enum class ScriptSource
{
    NotSpecified = 0,
    Embedded = 1,
    Dynamic = 2,
};
} // namespace MAXScript

struct FPValue;

// Runs the script; TRUE when every statement succeeded. result must be null.
BOOL ExecuteMAXScriptScript(const wchar_t* script, MAXScript::ScriptSource source, bool quietErrors = false,
                            FPValue* result = nullptr, bool logQuietErrors = true);

// The listener's text output.
class CharStream
{
public:
    // printf-style formatting of wide text ("%ls" takes a wide string); the text is appended.
    void printf(const wchar_t* format, ...);
    const MSTR& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    MSTR text_;
};

class Listener
{
public:
    CharStream* edit_stream = nullptr;
};

// Null while the host has no listener window.
extern Listener* the_listener;

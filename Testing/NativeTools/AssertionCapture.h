#pragma once
// Test support: while an AssertionCapture lives, failed assertions of every thread go to a private
// handler that records them instead of logging them or showing them, and the handler that was
// current before comes back when it ends. Reports follow the handler's rules (a site is recorded for
// its first 9 hits; GetCount counts every failure).
//
//   Talvor::Testing::AssertionCapture assertions;
//   box.dim(7);
//   EXPECT_EQ(assertions.GetCount(), 1);
//   EXPECT_TRUE(assertions.HasFailure("index < 3"));

#include "NativeTools/AssertionHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor::Testing
{

struct CapturedAssertion
{
    std::string text;     // the report, e.g. "Assert failed (2): i < n, bad index", without the stack trace
    std::string file;     // the location's display file, empty when there is none
    std::string function; // the location's function, empty when there is none
    int line = 0;
};

class AssertionCapture
{
public:
    AssertionCapture();
    ~AssertionCapture();
    AssertionCapture(const AssertionCapture&) = delete;
    AssertionCapture& operator=(const AssertionCapture&) = delete;

    // Every failure reported while capturing, also those no longer recorded.
    int GetCount() const;
    // The recorded reports, oldest first.
    std::vector<CapturedAssertion> GetFailures() const;
    // True when a recorded report contains the fragment (an expression or a message, for example).
    bool HasFailure(std::string_view fragment) const;
    // Forgets everything captured so far.
    void Clear();

private:
    class Recorder;

    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<AssertionHandler> handler_;
    AssertionHandler* previous_;
};

// The text of the std::logic_error (a failed check) the call throws, or "no exception".
template <typename F>
std::string LogicErrorText(const F& call)
{
    try
    {
        call();
    }
    catch (const std::logic_error& error)
    {
        return error.what();
    }
    return "no exception";
}

// A test fixture that captures assertions for each test in assertions_.
class AssertionCaptureTest : public ::testing::Test
{
protected:
    AssertionCapture assertions_;
};

} // namespace Talvor::Testing

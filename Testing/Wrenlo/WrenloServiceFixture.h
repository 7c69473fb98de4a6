#pragma once
// A test fixture that runs the stand-in web service on a free loopback port for each test, with a
// Qt application object for the event loop (created once per process when none exists yet).

#include "StandIns/WrenloService/WrenloService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Talvor::Testing
{

// Makes sure a Qt application object exists; creates a QCoreApplication when there is none.
void EnsureQtApplication();

// Runs the event loop until condition holds or timeoutMs passes; returns the last value of condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a while, so that late or unexpected replies can arrive.
void ProcessEventsFor(int milliseconds);

class WrenloServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    WrenloService& Service() { return *service_; }
    // "http://127.0.0.1:<port>", narrow.
    std::string BaseUrl() const;

    std::unique_ptr<WrenloService> service_;
};

} // namespace Talvor::Testing

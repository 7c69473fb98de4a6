#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

namespace Talvor::Testing
{

void EnsureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt keeps referring to argc and argv as long as the application lives, hence the statics; the
    // application itself is not deleted and serves later tests.
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // One call can return early when no events are pending, so the clock decides when to stop.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void WrenloServiceFixture::SetUp()
{
    EnsureQtApplication();
    service_ = std::make_unique<WrenloService>();
    ASSERT_NE(service_->Listen(), 0) << "the stand-in service cannot listen on loopback";
}

void WrenloServiceFixture::TearDown()
{
    service_.reset();
    // Sockets of the service are deleted later; let that happen inside this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string WrenloServiceFixture::BaseUrl() const
{
    return service_->BaseUrl().toStdString();
}

} // namespace Talvor::Testing

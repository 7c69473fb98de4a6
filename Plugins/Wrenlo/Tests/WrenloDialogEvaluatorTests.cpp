// The worker that runs one piece of work on its own thread, and the history icons as resources.

#include "Plugins/Wrenlo/Private/WrenloDialogEvaluator.h"

#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

using Testing::WaitUntil;

// Starts twenty workers at once. The work must run off the main thread, the result must arrive on
// it, and worker and thread must both be destroyed afterwards without any help from the caller.
TEST(WrenloDialogEvaluatorTest, RunsEachWorkOnItsOwnThreadAndLeavesNothingBehind)
{
    QObject receiver;
    QThread* const mainThread = QThread::currentThread();
    // Several workers may count here at the same time, so this counter is atomic. The plain ones
    // below are changed in the result callback, which is expected on the main thread.
    std::atomic<int> offMainThread{0};
    int finishedOnMainThread = 0;
    int results = 0;
    // QPointer turns null when its object is destroyed, which lets the test watch the clean-up
    // without owning anything.
    std::vector<QPointer<WrenloDialogEvaluator>> evaluators;
    std::vector<QPointer<QThread>> threads;
    for (int i = 0; i < 20; ++i)
    {
        auto* evaluator = WrenloDialogEvaluator::Start(
            [&, mainThread]
            {
                if (QThread::currentThread() != mainThread)
                    ++offMainThread;
                return true;
            },
            &receiver,
            [&](bool result)
            {
                finishedOnMainThread += QThread::currentThread() == mainThread ? 1 : 0;
                results += result ? 1 : 0;
            });
        evaluators.emplace_back(evaluator);
        threads.emplace_back(evaluator->thread());
    }
    // Results are delivered through the main thread's event loop, so the test has to keep it
    // running. A callback on a wrong thread would not be counted, and the wait would fail.
    ASSERT_TRUE(WaitUntil([&] { return finishedOnMainThread == 20; }));
    EXPECT_EQ(offMainThread.load(), 20);
    EXPECT_EQ(results, 20);
    // Having the result does not mean that the worker is gone yet, so the deletion gets a wait of
    // its own.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return std::all_of(evaluators.begin(), evaluators.end(), [](const auto& e) { return e.isNull(); }) &&
                   std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t.isNull(); });
        }));
}

// An exception must not escape from the worker's thread. It is reported once as an assertion
// failure with its text, and the caller still gets a result, false, so nobody waits forever.
TEST(WrenloDialogEvaluatorTest, FailingWorkIsReportedAndFinishesWithFalse)
{
    Testing::AssertionCapture assertions;
    QObject receiver;
    std::vector<bool> results;
    QPointer<WrenloDialogEvaluator> evaluator =
        WrenloDialogEvaluator::Start([]() -> bool { throw std::runtime_error("scene is gone"); }, &receiver,
                                     [&](bool result) { results.push_back(result); });
    QPointer<QThread> thread = evaluator->thread();
    ASSERT_TRUE(WaitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>({false}));
    ASSERT_EQ(assertions.GetCount(), 1);
    const auto failure = assertions.GetFailures().at(0);
    EXPECT_NE(failure.text.find("scene is gone"), std::string::npos);
    EXPECT_EQ(failure.function, "Talvor::Plugins::Wrenlo::WrenloDialogEvaluator::doWork");
    EXPECT_TRUE(WaitUntil([&] { return evaluator.isNull() && thread.isNull(); }));
}

// The work calls doWork on its own evaluator. The inner call must return without running the work
// or sending a signal, or it would recurse without end; the later call shows that the block lasts
// only while the work runs.
TEST(WrenloDialogEvaluatorTest, DoWorkWhileTheWorkRunsReturnsAtOnce)
{
    WrenloDialogEvaluator* self = nullptr;
    int runs = 0;
    // This evaluator is built directly and called on the test's thread, so the work and its signal
    // are complete when doWork returns. The work reaches the object through a pointer that is set
    // afterwards, because the lambda is made first.
    WrenloDialogEvaluator evaluator(
        [&]
        {
            ++runs;
            self->doWork();
            return true;
        });
    self = &evaluator;
    QSignalSpy finished(&evaluator, &WrenloDialogEvaluator::workFinished);
    evaluator.doWork();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    evaluator.doWork();
    EXPECT_EQ(runs, 2);
}

// Connections made by name depend on these exact signatures, which the compiler does not check.
// Subtracting methodOffset leaves out what QObject brings along, and index 0 is the signal because
// signals are listed before slots.
TEST(WrenloDialogEvaluatorTest, OffersItsSignalAndSlotByName)
{
    const QMetaObject& meta = WrenloDialogEvaluator::staticMetaObject;
    EXPECT_STREQ(meta.className(), "Talvor::Plugins::Wrenlo::WrenloDialogEvaluator");
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 2);
    EXPECT_EQ(meta.method(meta.methodOffset()).methodSignature(), "workFinished(bool)");
    EXPECT_EQ(meta.method(meta.methodOffset() + 1).methodSignature(), "doWork()");
}

// A missing or undecodable resource gives a null image, so that is checked before the size and
// pixels are read. The pictures differ greatly in size, from 32x32 to 2000x1600, yet each must
// also yield a 16x16 pixmap.
TEST(WrenloIconsTest, TheSevenIconsAreRegisteredWithTheirSizes)
{
    const struct
    {
        const char* path;
        QSize size;
    } icons[] = {
        {":icons/script.png", {32, 32}},        {":icons/checkpoint.png", {980, 980}},
        {":icons/wait.png", {32, 32}},          {":icons/repair.png", {835, 828}},
        {":icons/error.png", {2000, 1600}},     {":icons/thumb_up.png", {32, 32}},
        {":icons/thumb_up_grey.png", {32, 32}},
    };
    for (const auto& icon : icons)
    {
        SCOPED_TRACE(icon.path);
        const QImage image(QString::fromLatin1(icon.path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), icon.size);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Transparent around the picture, drawn in the middle.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_FALSE(QIcon(QString::fromLatin1(icon.path)).pixmap(16, 16).isNull());
    }
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo

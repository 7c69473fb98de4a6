#include "Plugins/Wrenlo/Private/WrenloDialogEvaluator.h"

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/ThreadHandOver.h"

#include <QtCore/QThread>

#include <exception>
#include <utility>

namespace Talvor::Plugins::Wrenlo
{

WrenloDialogEvaluator::WrenloDialogEvaluator(std::function<bool()> work) : work_(std::move(work)) {}

WrenloDialogEvaluator::~WrenloDialogEvaluator()
{
    // Deleted on its thread once the receiver has handled the result: what finished did comes first.
    TALVOR_HAND_OVER_ACQUIRE(this);
}

WrenloDialogEvaluator* WrenloDialogEvaluator::Start(std::function<bool()> work, QObject* receiver,
                                                    std::function<void(bool)> finished)
{
    auto* evaluator = new WrenloDialogEvaluator(std::move(work));
    auto* thread = new QThread();
    evaluator->moveToThread(thread);

    // Qt's queued calls order the work, the result's handling and the deletion; the marks tell the thread
    // checker, which does not see Qt's own locks.
    QObject::connect(evaluator, &WrenloDialogEvaluator::workFinished, receiver,
                     [evaluator, thread, finished = std::move(finished)](bool result)
                     {
                         TALVOR_HAND_OVER_ACQUIRE(evaluator);
                         finished(result);
                         // The evaluator's deletion on its thread frees this function: nothing of it is read after.
                         QThread* const ending = thread;
                         TALVOR_HAND_OVER_RELEASE(evaluator);
                         ending->quit();
                     });
    // A receiver that goes away first would never quit the thread.
    QObject::connect(receiver, &QObject::destroyed, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, evaluator, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // Queued before the thread starts, so that everything done here happens before the work.
    QMetaObject::invokeMethod(evaluator, "doWork", Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    return evaluator;
}

void WrenloDialogEvaluator::doWork()
{
    if (isRunning_)
        return;
    isRunning_ = true;
    bool result = false;
    try
    {
        result = work_();
    }
    catch (const std::exception& exception)
    {
        ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), nullptr, exception.what());
    }
    catch (...)
    {
        ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), nullptr, "unknown exception");
    }
    TALVOR_HAND_OVER_RELEASE(this);
    Q_EMIT workFinished(result);
    isRunning_ = false;
}

} // namespace Talvor::Plugins::Wrenlo

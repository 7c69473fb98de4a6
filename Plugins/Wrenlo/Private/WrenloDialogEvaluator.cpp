#include "Plugins/Wrenlo/Private/WrenloDialogEvaluator.h"

#include "NativeTools/AssertionHandler.h"

#include <QtCore/QThread>

#include <exception>
#include <utility>

namespace Talvor::Plugins::Wrenlo
{

WrenloDialogEvaluator::WrenloDialogEvaluator(std::function<bool()> work) : work_(std::move(work)) {}

WrenloDialogEvaluator::~WrenloDialogEvaluator() = default;

WrenloDialogEvaluator* WrenloDialogEvaluator::Start(std::function<bool()> work, QObject* receiver,
                                                    std::function<void(bool)> finished)
{
    auto* evaluator = new WrenloDialogEvaluator(std::move(work));
    auto* thread = new QThread();
    evaluator->moveToThread(thread);

    QObject::connect(evaluator, &WrenloDialogEvaluator::workFinished, receiver,
                     [thread, finished = std::move(finished)](bool result)
                     {
                         finished(result);
                         thread->quit();
                     });
    // A receiver that goes away first would never quit the thread.
    QObject::connect(receiver, &QObject::destroyed, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, evaluator, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    thread->start(QThread::InheritPriority);
    QMetaObject::invokeMethod(evaluator, "doWork", Qt::AutoConnection);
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
    Q_EMIT workFinished(result);
    isRunning_ = false;
}

} // namespace Talvor::Plugins::Wrenlo

#pragma once
// A worker object that runs one piece of work on a thread of its own and reports the result with
// workFinished. Start creates the evaluator and its thread, runs the work there and deletes both once
// the result has been handled on the receiver's thread, so no evaluator or thread outlives its work.

#include <QtCore/QObject>

#include <functional>

namespace Talvor::Plugins::Wrenlo
{

class WrenloDialogEvaluator : public QObject
{
    Q_OBJECT

public:
    explicit WrenloDialogEvaluator(std::function<bool()> work);
    ~WrenloDialogEvaluator() override;

    // Runs the work on a new thread and hands its result to finished on the receiver's thread, queued
    // after the work. The receiver must live on a thread with an event loop. Returns the evaluator,
    // which deletes itself with its thread afterwards.
    static WrenloDialogEvaluator* Start(std::function<bool()> work, QObject* receiver,
                                        std::function<void(bool)> finished);

Q_SIGNALS:
    void workFinished(bool result);

public Q_SLOTS:
    // Runs the work once and emits its result; an exception of the work is reported as a failed
    // assertion and gives the result false. A call while the work runs returns at once.
    void doWork();

private:
    std::function<bool()> work_;
    bool isRunning_ = false;
};

} // namespace Talvor::Plugins::Wrenlo

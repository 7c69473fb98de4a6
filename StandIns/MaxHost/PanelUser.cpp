/*
 * Drives the panel through its widgets alone: each function looks them up afresh by object name
 * under the main window, so no widget pointer is kept between calls. Waiting runs the event loop
 * through ProcessEventsUntil, so the panel's own handlers go on working while the caller blocks.
 */
#include "StandIns/MaxHost/PanelUser.h"

#include "StandIns/MaxHost/StandInHost.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

namespace Talvor
{

QString PanelStatusText(QWidget* mainWindow)
{
    const auto* label =
        mainWindow != nullptr ? mainWindow->findChild<QLabel*>(QStringLiteral("checkingConnectionLabel")) : nullptr;
    return label != nullptr ? label->text() : QString();
}

bool WaitUntilPanelReady(QWidget* mainWindow, int timeoutMs)
{
    return ProcessEventsUntil([mainWindow] { return PanelStatusText(mainWindow) == QStringLiteral("Ready"); },
                              timeoutMs);
}

bool SendPanelPrompt(QWidget* mainWindow, const QString& prompt, int timeoutMs)
{
    if (mainWindow == nullptr)
        return false;
    auto* field = mainWindow->findChild<QTextEdit*>(QStringLiteral("promptTextEdit"));
    auto* button = mainWindow->findChild<QAbstractButton*>(QStringLiteral("buttonEvaluate"));
    if (field == nullptr || button == nullptr || !button->isEnabled())
        return false;
    field->setPlainText(prompt);
    // The wait below tests its condition before it runs any events, so it relies on the button
    // being hidden by the time click() returns; a button still shown would count as finished at
    // once.
    button->click();
    // The button is hidden while the chain runs and comes back when it has ended.
    return ProcessEventsUntil([button] { return !button->isHidden(); }, timeoutMs);
}

} // namespace Talvor

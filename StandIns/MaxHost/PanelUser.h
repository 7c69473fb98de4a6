#pragma once
// Plays the user at the assistant's panel inside the stand-in host: finds its widgets by their object
// names under the main window, types and clicks, and waits for the panel to finish. Main thread only.

#include <QtCore/QString>

class QWidget;

namespace Talvor
{

// The text of the panel's status line; empty when there is no panel.
QString PanelStatusText(QWidget* mainWindow);
// Waits until the status line reads "Ready"; false after timeoutMs.
bool WaitUntilPanelReady(QWidget* mainWindow, int timeoutMs);
// Types the prompt, presses "Do It" and waits until the panel is idle again; false when there is no panel,
// the button is disabled or the chain does not end within timeoutMs.
bool SendPanelPrompt(QWidget* mainWindow, const QString& prompt, int timeoutMs);

} // namespace Talvor

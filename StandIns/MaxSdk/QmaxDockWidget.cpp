/*
 * Sets up a dock widget completely in its constructor, so that an owner only has to show or place
 * it.
 */
#include "StandIns/MaxSdk/QmaxDockWidget.h"

#include <QtWidgets/QMainWindow>

namespace MaxSDK
{

QmaxDockWidget::QmaxDockWidget(int dockFlags, const QString& objectName, const QString& title, QWidget* parent,
                               Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    // QMainWindow saves and restores dock layouts by object name.
    setObjectName(objectName);
    if (dockFlags == 0)
        setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Any other parent, or none, leaves the widget undocked.
    if (auto* mainWindow = qobject_cast<QMainWindow*>(parent))
        mainWindow->addDockWidget(Qt::RightDockWidgetArea, this);
    // Hidden explicitly, so that showing the main window does not show it too.
    hide();
}

QmaxDockWidget::~QmaxDockWidget() = default;

} // namespace MaxSDK

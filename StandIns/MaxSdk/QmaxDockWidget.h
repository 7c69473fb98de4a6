#pragma once
// The host's dock widget. With the host's main window as parent it is added to the window's right dock
// area at once, hidden; the owner shows it, floats it or docks it.

#include <QtCore/QString>
#include <QtWidgets/QDockWidget>

namespace MaxSDK
{

class QmaxDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    // dockFlags 0: the widget may be docked at every side and float.
    QmaxDockWidget(int dockFlags, const QString& objectName, const QString& title, QWidget* parent = nullptr,
                   Qt::WindowFlags flags = {});
    ~QmaxDockWidget() override;
};

} // namespace MaxSDK

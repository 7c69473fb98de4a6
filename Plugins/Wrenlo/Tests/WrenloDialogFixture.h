#pragma once
// Test support for the assistant window: a QApplication on the offscreen platform, the stand-in
// service on loopback, a recording host double, and a window built against both with its settings in
// a temporary folder. Widgets are found by their object names, as the form names them.

#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include "Testing/Wrenlo/FakeHost.h"
#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QListView>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Talvor::Testing
{

// Double-clicks the view's viewport at the position, with the press and release that come before.
void DoubleClick(QAbstractItemView* view, QPoint position);

class WrenloDialogTest : public WrenloServiceFixture
{
public:
    static constexpr const char* UserKey = "user-1";

protected:
    void SetUp() override;
    void TearDown() override;

    std::wstring SettingsPath() const;
    // Writes the settings file as the user had left it.
    void WriteSettings(const std::string& content) const;
    // A shown window over the stand-in service; the host double is wired to it.
    Plugins::Wrenlo::WrenloDialog& MakeDialog();
    // Lets the host double tell the window of undo and redo moves, as the host's undo records do; null
    // stops it.
    void TellWindow(Plugins::Wrenlo::WrenloDialog* dialog);
    // Types the user key into the settings field, starts the checks and waits for "Ready" and the
    // contexts list.
    void Connect();
    // Makes the context with that key current by double-clicking its row and waits for its history.
    void OpenContext(const QString& key);

    template <typename T>
    T* Find(const char* objectName) const
    {
        return dialog_->findChild<T*>(QString::fromLatin1(objectName));
    }
    QListView* History() const { return Find<QListView>("messagesListView"); }
    QListView* Contexts() const { return Find<QListView>("contextsListView"); }
    QString StatusText() const;
    QString StatusStyle() const;
    QString PromptText() const;
    int HistoryRows() const { return History()->model()->rowCount(); }
    QRect HistoryRow(int row) const;
    QRect ContextRow(int row) const;
    // Adds a context of the test user to the service; returns its key.
    QString AddContext(std::vector<ServiceMessage> messages, const QString& label = QStringLiteral("Scene"));
    // "Boxes": three prompts ("make a box", "make a ball", "make a cone"), each answered by one script.
    QString AddThreeEntryContext();
    // The service's id of the context's message at that index.
    int MessageId(const QString& key, int index) const;
    // A timer tick of the connection check.
    void Tick();
    // Runs the event loop until every request sent so far has been answered and handled.
    void Settle(int milliseconds = 150);

    FakeHost host_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Plugins::Wrenlo::WrenloDialog> dialog_;
};

} // namespace Talvor::Testing

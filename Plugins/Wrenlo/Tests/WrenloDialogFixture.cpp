/*
 * Builds the assistant window over the test service and a host double, and drives it with the
 * clicks, keys and timer calls that the tests need. SetUp prepares the service, the folder and the
 * user; MakeDialog or Connect then creates the window, and OpenContext needs the list that Connect
 * has waited for. The host double holds callbacks with a plain pointer to the window, so they are
 * removed before a window is destroyed.
 */
#include "Plugins/Wrenlo/Tests/WrenloDialogFixture.h"

#include "NativeTools/TextConversions.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>

namespace Talvor::Testing
{

// The callbacks do not keep the window alive: call this with null before destroying it, or a later
// undo would reach a dead object. An undo is passed on with any id, but a redo with -1 is dropped.
void WrenloDialogTest::TellWindow(Plugins::Wrenlo::WrenloDialog* dialog)
{
    if (dialog == nullptr)
    {
        host_.undone = nullptr;
        host_.redone = nullptr;
        return;
    }
    host_.undone = [dialog](std::int32_t id) { dialog->OnHostUndo(id); };
    host_.redone = [dialog](std::int32_t id)
    {
        if (id != -1)
            dialog->OnHostRedo(id);
    };
}

// The base class comes first because the user is added to the service it provides.
void WrenloDialogTest::SetUp()
{
    WrenloServiceFixture::SetUp();
    folder_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder_->isValid());
    Service().AddUser(QString::fromLatin1(UserKey), 10.0);
}

// The order matters: callbacks go first, then the window, then objects waiting for deleteLater,
// which no running event loop would remove here. The service goes last, so that it outlives
// everything that may still talk to it.
void WrenloDialogTest::TearDown()
{
    TellWindow(nullptr);
    dialog_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WrenloServiceFixture::TearDown();
}

std::wstring WrenloDialogTest::SettingsPath() const
{
    return Utf8ToUtf16(folder_->filePath(QStringLiteral("Wrenlo.ini")).toStdString());
}

// Uses the same file name as SettingsPath, so a window from MakeDialog is given this file. Opening
// it for writing discards what it held before.
void WrenloDialogTest::WriteSettings(const std::string& content) const
{
    QFile file(folder_->filePath(QStringLiteral("Wrenlo.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
}

Plugins::Wrenlo::WrenloDialog& WrenloDialogTest::MakeDialog()
{
    TellWindow(nullptr);
    // The old window is destroyed before the new one is built. Assigning alone would build the new
    // one first, and for a moment two windows would share one settings file.
    dialog_.reset();
    dialog_ = std::make_unique<Plugins::Wrenlo::WrenloDialog>(host_.Callbacks(), SettingsPath(), nullptr, BaseUrl());
    TellWindow(dialog_.get());
    dialog_->show();
    return *dialog_;
}

void WrenloDialogTest::Connect()
{
    if (!dialog_)
        MakeDialog();
    auto* keyField = Find<QLineEdit>("userKeyLineEdit");
    // A key that came from the settings is kept; typing into a filled field would add to it.
    if (keyField->text().isEmpty())
        QTest::keyClicks(keyField, QString::fromLatin1(UserKey));
    dialog_->Initialize();
    ASSERT_TRUE(WaitUntil([this] { return StatusText() == QLatin1String("Ready"); })) << StatusText().toStdString();
    Settle();
}

// The row is the key's position in the service's list, so the window has to show its contexts in
// that order. The history is complete when it has one row more than there are prompts (type 0):
// three prompts give 4 rows.
void WrenloDialogTest::OpenContext(const QString& key)
{
    const auto keys = Service().ContextKeys(QString::fromLatin1(UserKey));
    const int row = static_cast<int>(keys.indexOf(key));
    ASSERT_GE(row, 0);
    const auto* context = Service().FindContext(key);
    ASSERT_NE(context, nullptr);
    const int entries = static_cast<int>(
        std::count_if(context->messages.begin(), context->messages.end(), [](const auto& m) { return m.type == 0; }));
    DoubleClick(Contexts(), ContextRow(row).center());
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == entries + 1; }));
    Settle();
}

QString WrenloDialogTest::StatusText() const
{
    return Find<QLabel>("checkingConnectionLabel")->text();
}

QString WrenloDialogTest::StatusStyle() const
{
    return Find<QLabel>("checkingConnectionLabel")->styleSheet();
}

QString WrenloDialogTest::PromptText() const
{
    return Find<QTextEdit>("promptTextEdit")->toPlainText();
}

// The rectangle is in viewport coordinates, which are the ones DoubleClick expects.
QRect WrenloDialogTest::HistoryRow(int row) const
{
    return History()->visualRect(History()->model()->index(row, 0));
}

QRect WrenloDialogTest::ContextRow(int row) const
{
    return Contexts()->visualRect(Contexts()->model()->index(row, 0));
}

void DoubleClick(QAbstractItemView* view, QPoint position)
{
    // A view sees a double click as press, release, double click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, position);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, position);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, position);
}

QString WrenloDialogTest::AddContext(std::vector<ServiceMessage> messages, const QString& label)
{
    return Service().AddContext(QString::fromLatin1(UserKey), label, std::move(messages));
}

QString WrenloDialogTest::AddThreeEntryContext()
{
    return AddContext({{0, "make a box", -1},
                       {1, "box()", -1},
                       {0, "make a ball", -1},
                       {1, "ball()", -1},
                       {0, "make a cone", -1},
                       {1, "cone()", -1}},
                      QStringLiteral("Boxes"));
}

// The index counts messages, not entries: in the "Boxes" context, index 2 is "make a ball". The
// key must belong to a context that the service knows.
int WrenloDialogTest::MessageId(const QString& key, int index) const
{
    return service_->FindContext(key)->messages.at(index).id;
}

// The slot is looked up by its name at run time, so this text has to follow when the slot is
// renamed.
void WrenloDialogTest::Tick()
{
    QMetaObject::invokeMethod(dialog_.get(), "onTimerTimeout");
}

// This waits for a fixed time, not for a condition; replies that are delayed on purpose need a
// longer time or a WaitUntil.
void WrenloDialogTest::Settle(int milliseconds)
{
    ProcessEventsFor(milliseconds);
}

} // namespace Talvor::Testing

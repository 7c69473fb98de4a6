// The assistant window against the stand-in service: form, connection checks, the prompt chain's busy
// look, status line, balance and top-up, settings, host notifications and the docked behaviour.

#include "Plugins/Wrenlo/Tests/WrenloDialogFixture.h"

#include "NativeTools/Log/LogLevel.h"
#include "Testing/NativeTools/LogCapture.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QDesktopServices>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>

#include <stdexcept>

namespace Talvor::Testing
{
namespace
{

using Plugins::Wrenlo::WrenloDialog;

// Captures the pages that the window hands to the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // The handler is called by method name, so Open must stay a slot known to the meta-object
    // system. Just the http scheme is caught here; a page with another scheme would not land in
    // urls.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    // The registration is global to the process, so it is withdrawn before the next test runs.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> urls;

public Q_SLOTS:
    void Open(const QUrl& url) { urls.append(url); }
};

// Adds shorthand for the window's widgets and two composite checks of its look. A typical test
// connects, arranges the service's answer, sends a prompt, waits for the idle look and then
// compares the status line with the requests and host calls recorded meanwhile.
class WrenloWindowTest : public WrenloDialogTest
{
protected:
    QPushButton* DoIt() const { return Find<QPushButton>("buttonEvaluate"); }
    QTextEdit* Prompt() const { return Find<QTextEdit>("promptTextEdit"); }
    QProgressBar* Progress() const { return Find<QProgressBar>("progressBar"); }
    QPushButton* NewButton() const { return Find<QPushButton>("deleteHistoryButton"); }
    // The top-up button doubles as the balance display, so its caption is what the tests compare.
    QString Balance() const { return Find<QPushButton>("topUpButton")->text(); }

    // Replaces whatever the field holds. The key press is handled before keyClick returns, so
    // callers can check the busy look straight afterwards.
    void SendPrompt(const QString& text)
    {
        Prompt()->setPlainText(text);
        QTest::keyClick(Prompt(), Qt::Key_Return);
    }
    // isVisible is true only when the ancestors are shown too, so this needs a shown window with
    // the command tab in front.
    bool IsBusyLook() const
    {
        return Progress()->isVisible() && !DoIt()->isVisible() && !History()->isEnabled() && !Contexts()->isEnabled() &&
               !NewButton()->isEnabled();
    }
    // Not the exact opposite of IsBusyLook: "+ New" is left out because it stays disabled in an
    // idle window whose context has no messages.
    bool IsIdleLook() const
    {
        return !Progress()->isVisible() && DoIt()->isVisible() && History()->isEnabled() && Contexts()->isEnabled();
    }
    int RequestCount(const char* path) const
    {
        return static_cast<int>(service_->RequestsTo(QString::fromLatin1(path)).size());
    }
};

TEST_F(WrenloWindowTest, FormIsLaidOutAsDesigned)
{
    // Built directly and neither shown nor initialized, so everything below describes the state
    // that the constructor leaves.
    WrenloDialog dialog(host_.Callbacks(), SettingsPath(), nullptr, BaseUrl());
    EXPECT_EQ(dialog.objectName(), "WrenloDialog");
    EXPECT_EQ(dialog.windowTitle(), "Wrenlo");
    EXPECT_EQ(dialog.size(), QSize(438, 404));

    const auto find = [&](const char* name) { return dialog.findChild<QWidget*>(QString::fromLatin1(name)); };
    const struct
    {
        const char* name;
        const char* className;
        const char* text;
    } widgets[] = {
        {"tabWidget", "QTabWidget", nullptr},
        {"commandsAndHistoryTab", "QWidget", nullptr},
        {"groupBox_4", "QGroupBox", "Strategies"},
        {"deleteHistoryButton", "QPushButton", "+ New"},
        {"contextsListView", "QListView", nullptr},
        {"groupBox_3", "QGroupBox", "Commands"},
        {"messagesListView", "QListView", nullptr},
        {"promptTextEdit", "QTextEdit", "Create a teapot"},
        {"buttonEvaluate", "QPushButton", "Do It"},
        {"progressBar", "QProgressBar", nullptr},
        {"checkingConnectionLabel", "QLabel", "Checking connection..."},
        {"settingsTab", "QWidget", nullptr},
        {"groupBox_2", "QGroupBox", "Account"},
        {"label_4", "QLabel", "User Key:"},
        {"userKeyLineEdit", "QLineEdit", ""},
        {"label_5", "QLabel", "Top Up:"},
        {"topUpButton", "QPushButton", "$0.0 remaining"},
        {"groupBox", "QGroupBox", "Functionality"},
        {"label", "QLabel", "Intelligence Quality:"},
        {"intelligenceComboBox", "QComboBox", nullptr},
        {"label_2", "QLabel", "Fix Attempts:"},
        {"fixAttemptsSpinBox", "QSpinBox", nullptr},
        {"label_3", "QLabel", "Max. History Size:"},
        {"maxHistorySpinBox", "QSpinBox", nullptr},
    };
    for (const auto& expected : widgets)
    {
        SCOPED_TRACE(expected.name);
        QWidget* widget = find(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), expected.className);
        // A null text means that no text is compared; an empty one is compared, so the user key
        // field must really start out empty.
        if (!expected.text)
            continue;
        QString text;
        if (auto* button = qobject_cast<QPushButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            text = box->title();
        else if (auto* edit = qobject_cast<QTextEdit*>(widget))
            text = edit->toPlainText();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text();
        EXPECT_EQ(text, QString::fromUtf8(expected.text));
    }

    auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), "Command Execution");
    EXPECT_EQ(tabs->tabText(1), "Settings");

    const struct
    {
        const char* name;
        int spacing;
        QMargins margins;
    } layouts[] = {
        {"verticalLayout", 2, {2, 2, 2, 2}}, {"horizontalLayout", 2, {2, 2, 2, 2}}, {"tabVBoxLayout3", 2, {0, 2, 0, 2}},
        {"tabVBoxLayout1", 2, {0, 2, 0, 2}}, {"tabVBoxLayout2", 4, {4, 4, 4, 4}},
    };
    for (const auto& expected : layouts)
    {
        SCOPED_TRACE(expected.name);
        auto* layout = dialog.findChild<QLayout*>(QString::fromLatin1(expected.name));
        ASSERT_NE(layout, nullptr);
        // Spacing and margins are compared by layout name, so renaming a layout breaks the test
        // just as changing its numbers does.
        EXPECT_EQ(layout->spacing(), expected.spacing);
        EXPECT_EQ(layout->contentsMargins(), expected.margins);
    }

    auto* key = dialog.findChild<QLineEdit*>("userKeyLineEdit");
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->toolTip(),
              "Required user key provided to you by Talvor. You can request one on our Discord channel.");
    auto* quality = dialog.findChild<QComboBox*>("intelligenceComboBox");
    // An assertion that stops the test, since the item texts below are read by index.
    ASSERT_EQ(quality->count(), 3);
    EXPECT_EQ(quality->itemText(0), "Cheap (less intelligent)");
    EXPECT_EQ(quality->itemText(1), "Medium");
    EXPECT_EQ(quality->itemText(2), "Best");
    EXPECT_EQ(quality->currentIndex(), 2);
    // The spin box shows the number of fixes that the core allows.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("fixAttemptsSpinBox")->value(), 5);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("maxHistorySpinBox")->maximum(), 9999);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("maxHistorySpinBox")->value(), 50);

    auto* prompt = dialog.findChild<QTextEdit*>("promptTextEdit");
    auto* doIt = dialog.findChild<QPushButton*>("buttonEvaluate");
    auto* progress = dialog.findChild<QProgressBar*>("progressBar");
    // No check has confirmed the connection yet, so the prompt, "Do It" and "+ New" all start
    // disabled.
    EXPECT_FALSE(prompt->isEnabled());
    EXPECT_FALSE(prompt->acceptRichText());
    EXPECT_FALSE(doIt->isEnabled());
    EXPECT_TRUE(doIt->isDefault());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("deleteHistoryButton")->isEnabled());
    // isHidden rather than isVisible: in a window never shown isVisible is false for every child,
    // while isHidden tells whether this widget itself was hidden.
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(progress->maximum(), 10);
    EXPECT_FALSE(progress->isTextVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("checkingConnectionLabel")->textFormat(), Qt::PlainText);

    auto* history = dialog.findChild<QListView*>("messagesListView");
    auto* historySplitter = qobject_cast<QSplitter*>(history->parentWidget());
    ASSERT_NE(historySplitter, nullptr);
    EXPECT_EQ(historySplitter->orientation(), Qt::Vertical);
    // Index 1 is the second pane, so in the vertical splitter the prompt stands below the history.
    EXPECT_EQ(historySplitter->widget(1), prompt);
    auto* listsSplitter = qobject_cast<QSplitter*>(find("groupBox_4")->parentWidget());
    ASSERT_NE(listsSplitter, nullptr);
    EXPECT_EQ(listsSplitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(listsSplitter->widget(1), find("groupBox_3"));
    EXPECT_TRUE(history->testAttribute(Qt::WA_AlwaysShowToolTips));
    EXPECT_TRUE(history->viewport()->hasMouseTracking());
    EXPECT_EQ(dialog.findChild<QListView*>("contextsListView")->selectionMode(), QAbstractItemView::MultiSelection);

    // The host bridge reaches the window's methods by name.
    const QMetaObject* meta = dialog.metaObject();
    EXPECT_STREQ(meta->className(), "Talvor::Plugins::Wrenlo::WrenloDialog");
    const char* const methods[] = {
        "OnButtonCloseClicked()",
        "OnButtonEvaluateClicked()",
        "OnButtonDeleteHistoryClicked()",
        "OnButtonTopUpClicked()",
        "onEnterPressed()",
        "onTimerTimeout()",
        "checkConnectionFinished()",
        "OnUserKeyTextChanged(QString)",
        "OnModelQualityChanged(int)",
        "Initialize()",
    };
    // Subtracting the offset leaves out the methods inherited from QDialog and its bases. A new
    // signal, slot or invokable method in the window therefore needs an entry in the list.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), static_cast<int>(std::size(methods)));
    // The order matters as well: the meta-object lists slots before plain invokable methods, which
    // puts Initialize() last.
    for (int i = 0; i < static_cast<int>(std::size(methods)); ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), methods[i]);
    // Initialize is an invokable method and not a slot; it can still be called by name.
    EXPECT_EQ(meta->method(meta->indexOfMethod("Initialize()")).methodType(), QMetaMethod::Method);
}

TEST_F(WrenloWindowTest, ChecksWaitForAKeyThenValidateOnceThenCheckHealth)
{
    MakeDialog();
    dialog_->Initialize();
    EXPECT_EQ(StatusText(), "Please enter your user key in Settings tab");
    EXPECT_EQ(StatusStyle(), "QLabel { color : red; }");
    Tick();
    Settle();
    // Without a key neither Initialize nor the following round sends anything to the service.
    EXPECT_TRUE(Service().Requests().empty());
    EXPECT_FALSE(Prompt()->isEnabled());

    QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), QString::fromLatin1(UserKey));
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Ready"; }));
    EXPECT_EQ(StatusStyle(), "");
    EXPECT_TRUE(Prompt()->isEnabled());
    EXPECT_TRUE(DoIt()->isEnabled());
    EXPECT_EQ(Balance(), "$10.00 remaining");
    EXPECT_EQ(RequestCount("/validate_keys"), 1);

    // Replaces "Ready" first, so that a second "Ready" from the rounds below would be noticed.
    dialog_->SetStatus("Something else");
    Tick();
    Settle();
    Tick();
    Settle();
    // The key check stays at one request while the two further rounds each ask /health, which
    // gives 2.
    EXPECT_EQ(RequestCount("/validate_keys"), 1);
    EXPECT_EQ(RequestCount("/health"), 2);
    // "Ready" is shown once in the window's life.
    EXPECT_EQ(StatusText(), "Something else");
}

TEST_F(WrenloWindowTest, FailedChecksCountAttemptsFromOneAfterEachSuccess)
{
    ServiceFault failure;
    failure.status = 500;
    // Each injected fault is used up by one request. Two of them fail the first two key checks and
    // let the third through, hence the count of 3 below.
    Service().InjectFault("/validate_keys", failure);
    Service().InjectFault("/validate_keys", failure);
    MakeDialog();
    QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), QString::fromLatin1(UserKey));
    dialog_->Initialize();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Checking connection (attempt 1)..."; }))
        << StatusText().toStdString();
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Checking connection (attempt 2)..."; }));
    EXPECT_FALSE(Prompt()->isEnabled());
    EXPECT_FALSE(DoIt()->isEnabled());
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Ready"; }));
    EXPECT_EQ(RequestCount("/validate_keys"), 3);

    // The failure comes after a success, so the counter starts again at attempt 1 instead of going
    // on to 3.
    Service().InjectFault("/health", failure);
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Checking connection (attempt 1)..."; }));
    EXPECT_FALSE(DoIt()->isEnabled());
    // Back from the outage, the window says so.
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Ready"; }));
    EXPECT_TRUE(DoIt()->isEnabled());
}

TEST_F(WrenloWindowTest, AKeyCheckAnswerThatIsNotTheServicesIsAFailedCheck)
{
    // The third body is valid JSON and even has a balance, yet it must not pass for a key check
    // answer.
    for (const QByteArray& body : {QByteArray(), QByteArray("<html>proxy</html>"), QByteArray(R"({"balance":5})")})
    {
        SCOPED_TRACE(body.toStdString());
        Service().InjectFault("/validate_keys", ServiceFault::Body(body));
        MakeDialog();
        // The key typed in the first pass is saved, so the windows of later passes open with it.
        // Typing again would append it to itself and make a key that the service does not know.
        if (Find<QLineEdit>("userKeyLineEdit")->text().isEmpty())
            QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), QString::fromLatin1(UserKey));
        dialog_->Initialize();
        ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Checking connection (attempt 1)..."; }))
            << StatusText().toStdString();
        EXPECT_FALSE(DoIt()->isEnabled());
        // "$ remaining" is what the button would show if an empty balance were taken from the bad
        // answer.
        EXPECT_NE(Balance(), "$ remaining");
        // The next tick checks the keys again.
        const int checks = RequestCount("/validate_keys");
        Tick();
        ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Ready"; }));
        // Compared with the count before the tick, because the service's record also holds the
        // requests of earlier passes.
        EXPECT_EQ(RequestCount("/validate_keys"), checks + 1);
        EXPECT_EQ(Balance(), "$10.00 remaining");
    }
}

TEST_F(WrenloWindowTest, RefusedKeyShowsTheCoresReasonInPlaceOfTheAttempt)
{
    MakeDialog();
    QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), "nobody");
    dialog_->Initialize();
    // The service knows no user "nobody". It did answer, so the line gives its reason and no
    // attempt number.
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "User or context key not found"; }))
        << StatusText().toStdString();
    EXPECT_EQ(StatusStyle(), "QLabel { color : red; }");
    EXPECT_FALSE(DoIt()->isEnabled());
}

TEST_F(WrenloWindowTest, InitializeTwiceStartsOneTimerAndOneCheck)
{
    MakeDialog();
    QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), QString::fromLatin1(UserKey));
    dialog_->Initialize();
    dialog_->Initialize();
    // A third call arrives through the event loop by name and runs during Settle, after the two
    // direct ones.
    QMetaObject::invokeMethod(dialog_.get(), "Initialize", Qt::QueuedConnection);
    Settle();
    EXPECT_EQ(RequestCount("/validate_keys"), 1);
    // Timers that belong to child widgets are left out; the window's own may include idle ones, so
    // the active ones are counted.
    const auto timers = dialog_->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    const auto active = std::count_if(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
    EXPECT_EQ(active, 1);
    const auto checkTimer = std::find_if(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
    ASSERT_NE(checkTimer, timers.end());
    // In milliseconds: the repeating check comes every ten seconds.
    EXPECT_EQ((*checkTimer)->interval(), 10'000);
    EXPECT_FALSE((*checkTimer)->isSingleShot());
}

TEST_F(WrenloWindowTest, OnePressRunsOneChainWithTheBusyLookUntilItEnds)
{
    Connect();
    ServiceFault slow;
    // Holds the answer back long enough for the busy look and the extra presses to be checked
    // while the chain is still running.
    slow.delayMs = 400;
    Service().InjectFault("/run", slow);

    // Shift+Enter only breaks the line.
    Prompt()->setPlainText("make a box");
    // Setting the text puts the cursor at the start, and the line break is expected at the end.
    Prompt()->moveCursor(QTextCursor::End);
    QTest::keyClick(Prompt(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(PromptText(), "make a box\n");
    Prompt()->setPlainText("make a box");
    QTest::keyClick(Prompt(), Qt::Key_Return);
    EXPECT_EQ(PromptText(), "");
    EXPECT_EQ(StatusText(), "Working, please wait...");
    EXPECT_TRUE(IsBusyLook());
    EXPECT_EQ(Progress()->value(), 1);
    EXPECT_EQ(host_.featuresCount, 1);

    // Further presses while the chain runs start nothing.
    Prompt()->setPlainText("make another box");
    QTest::keyClick(Prompt(), Qt::Key_Enter, Qt::KeypadModifier);
    QMetaObject::invokeMethod(dialog_.get(), "OnButtonEvaluateClicked");
    QMetaObject::invokeMethod(dialog_.get(), "onEnterPressed");
    // A press that had been taken would have emptied the field, as the first one did.
    EXPECT_EQ(PromptText(), "make another box");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    // Gives a wrongly started second chain time to send its request before the requests are
    // counted.
    Settle();
    EXPECT_EQ(RequestCount("/run"), 1);
    EXPECT_EQ(service_->RequestsTo("/run")[0].Json().value("msg").toString(), "make a box");
    EXPECT_EQ(service_->RequestsTo("/run")[0].Json().value("features").toObject().value("host").toString(), "stand-in");
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].script, L"-- script for: make a box");
    EXPECT_EQ(StatusText(), "Success (if result is OK, please press \"like\")");
    // One run costs 0.25, so the starting balance of 10.00 becomes 9.75.
    EXPECT_EQ(Balance(), "$9.75 remaining");
    EXPECT_EQ(Progress()->value(), 10);
    EXPECT_TRUE(NewButton()->isEnabled());
    // The base state row plus the one new entry.
    EXPECT_EQ(HistoryRows(), 2);
}

TEST_F(WrenloWindowTest, FixRequestsKeepTheWindowBusyAndShowTheWarning)
{
    Connect();
    // The service answers the first request with bad() and, after that one failure, the next with
    // box().
    Service().SetAnswer("make a box", "box()", 1, "bad()");
    host_.failingScripts[L"bad()"] = L"unknown function bad";
    // Faults are used in order, so this one without any settings lets the first run pass normally
    // and leaves the delay below for the fix request.
    Service().InjectFault("/run", ServiceFault{});
    ServiceFault slow;
    slow.delayMs = 400;
    Service().InjectFault("/run", slow);

    SendPrompt("make a box");
    // The first script has now failed in the host and the fix request is being held back, so the
    // state between the two can be inspected.
    ASSERT_TRUE(WaitUntil([&] { return host_.runs.size() == 1; }));
    EXPECT_EQ(Progress()->value(), 5);
    EXPECT_TRUE(IsBusyLook());
    EXPECT_EQ(StatusText(), "AI script had errors, fixing... (attempt 1)");
    EXPECT_EQ(StatusStyle(), "QLabel { color : yellow; }");

    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    ASSERT_EQ(host_.runs.size(), 2u);
    EXPECT_EQ(host_.runs[1].script, L"box()");
    // The fixed script runs under the same message id as the failed one: both belong to one
    // history entry.
    EXPECT_EQ(host_.runs[0].messageId, host_.runs[1].messageId);
    EXPECT_EQ(StatusText(), "Success (if result is OK, please press \"like\")");
    EXPECT_EQ(RequestCount("/run"), 2);
}

TEST_F(WrenloWindowTest, QualityChoiceGoesWithTheNextPromptAndIsNotKept)
{
    Connect();
    Find<QComboBox>("intelligenceComboBox")->setCurrentIndex(0);
    SendPrompt("make a box");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    ASSERT_EQ(RequestCount("/run"), 1);
    // The default of -1 matters: the expected value is 0, which toInt() would also give if "model"
    // were missing from the request.
    EXPECT_EQ(service_->RequestsTo("/run")[0].Json().value("model").toInt(-1), 0);

    // A new window over the same settings goes back to "Best" at index 2, although the user key is
    // kept.
    MakeDialog();
    EXPECT_EQ(Find<QComboBox>("intelligenceComboBox")->currentIndex(), 2);
}

TEST_F(WrenloWindowTest, SavedKeyIsShownMaskedAndConstructionWritesNothing)
{
    MakeDialog();
    QTest::keyClicks(Find<QLineEdit>("userKeyLineEdit"), QString::fromLatin1(UserKey));
    QFile settings(folder_->filePath("Wrenlo.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Kept to compare byte for byte after the second window has been built, which shows that
    // filling the key field from the settings does not write them again.
    const QByteArray saved = settings.readAll();
    settings.close();
    EXPECT_FALSE(saved.contains(UserKey)) << "the key is kept protected";

    MakeDialog();
    auto* keyField = Find<QLineEdit>("userKeyLineEdit");
    EXPECT_EQ(keyField->text(), QString::fromLatin1(UserKey));
    EXPECT_EQ(keyField->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), saved);
}

TEST_F(WrenloWindowTest, TopUpOpensThePageForTheKeyInTheField)
{
    UrlCatcher browser;
    Connect();
    auto* keyField = Find<QLineEdit>("userKeyLineEdit");
    // Each character would break a query put together by plain joining: & would start a second
    // parameter, # a fragment, and the space and the accented letter need encoding.
    keyField->setText(QString::fromUtf8("a&b c#d\xc3\xa9"));
    QTest::mouseClick(Find<QPushButton>("topUpButton"), Qt::LeftButton);
    ASSERT_EQ(browser.urls.size(), 1);
    const QUrl page = browser.urls[0];
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), QString::fromStdString(BaseUrl()) + "/top_up");
    // The key travels as one query value whatever it contains.
    EXPECT_EQ(QUrlQuery(page).queryItemValue("user_key", QUrl::FullyDecoded), QString::fromUtf8("a&b c#d\xc3\xa9"));
    // One item and an empty fragment show that neither & nor # split the key.
    EXPECT_EQ(QUrlQuery(page).queryItems().size(), 1);
    EXPECT_EQ(page.fragment(), "");

    // The page, which carries the key, is not opened over plain http to another machine.
    WrenloDialog elsewhere(host_.Callbacks(), L"", nullptr, "http://service.example");
    elsewhere.findChild<QLineEdit*>("userKeyLineEdit")->setText("a");
    QTest::mouseClick(elsewhere.findChild<QPushButton*>("topUpButton"), Qt::LeftButton);
    // The catcher takes every http address, so an opened page would have raised the count to 2.
    EXPECT_EQ(browser.urls.size(), 1);
}

TEST_F(WrenloWindowTest, HostUndoAndRedoMoveTheHistoryWithoutRunningAnything)
{
    const QString key = AddThreeEntryContext();
    Connect();
    OpenContext(key);

    // Prompts are messages 0, 2 and 4 and their scripts 1, 3 and 5. Undoing message 4 makes entry
    // 1 current, and the field offers the prompt that comes next, "make a cone".
    dialog_->OnHostUndo(MessageId(key, 4));
    EXPECT_EQ(PromptText(), "make a cone");
    dialog_->OnHostUndo(MessageId(key, 2));
    EXPECT_EQ(PromptText(), "make a ball");
    dialog_->OnHostUndo(MessageId(key, 0));
    EXPECT_EQ(PromptText(), "make a box");
    dialog_->OnHostRedo(MessageId(key, 1)); // a script message of entry 0 finds the entry too
    EXPECT_EQ(PromptText(), "make a ball");
    // Entry 2 is the last one, so no prompt follows it and the field is emptied.
    dialog_->OnHostRedo(MessageId(key, 4));
    EXPECT_EQ(PromptText(), "");
    dialog_->SetPromptText("typed");
    // An id that belongs to no entry changes nothing, so the typed text stays.
    dialog_->OnHostUndo(99999);
    EXPECT_EQ(PromptText(), "typed");
    // The host has already changed its scene when it sends these notifications; running or undoing
    // anything in reply would apply the step twice.
    EXPECT_TRUE(host_.runs.empty());
    EXPECT_TRUE(host_.UndoIds().empty());
}

TEST_F(WrenloWindowTest, NewContextKeepsItsButtonDisabledUntilAPromptAddsMessages)
{
    // The saved current context is loaded by the first check, which enables "+ New".
    const QString key = AddThreeEntryContext();
    // Written before the window reads its settings, so that it starts with both the key and a
    // current context.
    WriteSettings(std::string("USER_KEY=") + UserKey + "\nCONTEXT_KEY=" + key.toStdString() + "\n");
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == 4; }));
    EXPECT_TRUE(NewButton()->isEnabled());

    QTest::mouseClick(NewButton(), Qt::LeftButton);
    // The new context has no messages, so there is nothing to start afresh from until a prompt has
    // been answered.
    EXPECT_FALSE(NewButton()->isEnabled());
    EXPECT_EQ(HistoryRows(), 1);
    SendPrompt("make a torus");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    EXPECT_TRUE(NewButton()->isEnabled());
    EXPECT_EQ(HistoryRows(), 2);
    // The context has no key yet; leaving the field out of the request is what makes the service
    // create one.
    EXPECT_FALSE(service_->RequestsTo("/run")[0].Json().contains("context_key"));
    // The new context heads the list.
    ASSERT_EQ(Contexts()->model()->rowCount(), 2);
    EXPECT_EQ(Contexts()->model()->index(0, 0).data().toString(), "make a torus");
}

TEST_F(WrenloWindowTest, EscapeNeverHidesThePanelInsideADockAndReturnPressesDoIt)
{
    // Built and docked before it is shown, as the host bridge does.
    dialog_ = std::make_unique<WrenloDialog>(host_.Callbacks(), SettingsPath(), nullptr, BaseUrl());
    QMainWindow host;
    auto* dock = new QDockWidget("Wrenlo", &host);
    // The dock becomes the window's Qt parent while dialog_ still owns it, which is why the parent
    // has to be cleared again further down.
    dock->setWidget(dialog_.get());
    host.addDockWidget(Qt::RightDockWidgetArea, dock);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Connect();

    auto* keyField = Find<QLineEdit>("userKeyLineEdit");
    // Escape goes once to a child field and once to the window itself, since either way could end
    // in the dialog's reject.
    QTest::keyClick(keyField, Qt::Key_Escape);
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog_->isVisible());

    // Return in a line edit reaches the dialog's default button. The prompt was not touched, so
    // its initial text "Create a teapot" is what gets sent.
    QTest::keyClick(keyField, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return RequestCount("/run") == 1; }));
    EXPECT_EQ(service_->RequestsTo("/run")[0].Json().value("msg").toString(), "Create a teapot");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    // Must come before host goes out of scope: the dock would otherwise delete the window, and
    // dialog_ would delete it a second time. Changing the parent also hides the window, so it is
    // shown again below.
    dialog_->setParent(nullptr);

    // A free-standing window still closes on Escape.
    dialog_->show();
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(WrenloWindowTest, StatusLinesAreLoggedAtTheirLevelsFromTheirCallSites)
{
    MakeDialog();
    {
        // The capture lasts as long as its block, so the next one can start with another threshold
        // and no lines of this one.
        const Talvor::Testing::LogCapture log(Log::LogLevels::Info);
        dialog_->SetStatus("all fine");
        dialog_->SetWarning("careful");
        dialog_->SetError("broken");
        const struct
        {
            Log::LogLevel level;
            const wchar_t* message;
            const char* function;
        } expected[] = {
            {Log::LogLevels::Info, L"all fine", "Talvor::Plugins::Wrenlo::WrenloDialog::SetStatus"},
            {Log::LogLevels::Warning, L"careful", "Talvor::Plugins::Wrenlo::WrenloDialog::SetWarning"},
            {Log::LogLevels::Error, L"broken", "Talvor::Plugins::Wrenlo::WrenloDialog::SetError"},
        };
        const auto lines = log.Records();
        // Exactly one line for each call; the loop below relies on equal sizes when it indexes
        // both lists.
        ASSERT_EQ(lines.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].level, expected[i].level);
            EXPECT_EQ(lines[i].message, expected[i].message);
            // The function name is that of the setter called, so the log tells the three apart
            // even where the texts are alike.
            EXPECT_EQ(lines[i].function, expected[i].function);
            EXPECT_EQ(lines[i].thisValue, 1u);
        }
        EXPECT_EQ(StatusText(), "broken");
    }
    {
        // A line below the logger's threshold is not made at all.
        const Talvor::Testing::LogCapture log(Log::LogLevels::Error);
        dialog_->SetStatus("quiet");
        dialog_->SetWarning("quiet");
        EXPECT_TRUE(log.Records().empty());
        // The label follows each call whatever the logger's threshold is.
        EXPECT_EQ(StatusText(), "quiet");
    }
}

TEST_F(WrenloWindowTest, ASecondPressWhileBusyOnlyLogsThatWorkIsUnderWay)
{
    Connect();
    ServiceFault slow;
    slow.delayMs = 300;
    Service().InjectFault("/run", slow);
    SendPrompt("make a box");
    // Started after the prompt was sent, so the lines logged for the first press are not among the
    // records.
    const Talvor::Testing::LogCapture log(Log::LogLevels::Info);
    QMetaObject::invokeMethod(dialog_.get(), "OnButtonEvaluateClicked");
    const auto lines = log.Records();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::LogLevels::Info);
    EXPECT_EQ(lines[0].message, L"Already working, don't start another chain");
    // The refused press must not replace the running chain's status line.
    EXPECT_EQ(StatusText(), "Working, please wait...");
    // Lets the delayed chain end before the test takes the window down.
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
}

TEST_F(WrenloWindowTest, AFailingHostCallEndsTheBusyLookWithItsText)
{
    Connect(); // saves the key for the window below
    TellWindow(nullptr);
    auto callbacks = host_.Callbacks();
    // The return type is spelt out because a lambda that just throws would be deduced to return
    // void and would not fit the callback.
    callbacks.GetFeatures = []() -> std::unordered_map<std::string, std::string>
    { throw std::runtime_error("scene is locked"); };
    dialog_ = std::make_unique<WrenloDialog>(std::move(callbacks), SettingsPath(), nullptr, BaseUrl());
    dialog_->show();
    dialog_->Initialize();
    ASSERT_TRUE(WaitUntil([&] { return DoIt()->isEnabled(); }));
    SendPrompt("make a box");
    // No waiting here: the features are collected while the key press is handled, so the exception
    // has already ended the chain when SendPrompt returns.
    EXPECT_TRUE(IsIdleLook());
    EXPECT_EQ(StatusText(), "scene is locked");
    EXPECT_EQ(StatusStyle(), "QLabel { color : red; }");
    Settle();
    // The features are part of the request, so the failure comes before anything is sent or
    // charged.
    EXPECT_EQ(RequestCount("/run"), 0);
}

TEST_F(WrenloWindowTest, ARunWhoseConnectionDropsIsSentOnceAndShownAsAFailedRun)
{
    Connect();
    ServiceFault dropped;
    dropped.drop = true;
    Service().InjectFault("/run", dropped);
    SendPrompt("make a box");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    // The service took the request before the connection dropped: it is charged once and never again.
    EXPECT_EQ(RequestCount("/run"), 1);
    // 10 less one run of 0.25. These values are exact in binary, so comparing doubles for equality
    // works.
    EXPECT_EQ(Service().Balance(QString::fromLatin1(UserKey)), 9.75);
    EXPECT_EQ(StatusText(), "Prompt didn't result in a command");
    EXPECT_TRUE(host_.runs.empty());

    // A second prompt shows that the dropped run left the window usable; with it the count reaches
    // 2.
    SendPrompt("make a ball");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    EXPECT_EQ(RequestCount("/run"), 2);
    EXPECT_EQ(StatusText(), "Success (if result is OK, please press \"like\")");
}

TEST_F(WrenloWindowTest, RequestsFollowNoRedirectToAnotherOrigin)
{
    WrenloService elsewhere;
    ASSERT_NE(elsewhere.Listen(), 0);
    // The other service knows the same user and has a script for the prompt, so a redirect that
    // was followed would succeed and show up as a host run.
    elsewhere.AddUser(QString::fromLatin1(UserKey), 10.0);
    elsewhere.SetAnswer("make a box", "delete everything");
    Connect();

    Service().InjectFault("/run", ServiceFault::Redirect((elsewhere.BaseUrl() + "/run").toUtf8()));
    SendPrompt("make a box");
    ASSERT_TRUE(WaitUntil([&] { return IsIdleLook(); }));
    EXPECT_EQ(StatusText(), "Prompt didn't result in a command");
    EXPECT_TRUE(host_.runs.empty());

    // The health check is redirected too, and the unfollowed redirect counts as a failed check
    // instead of a healthy service.
    Service().InjectFault("/health", ServiceFault::Redirect((elsewhere.BaseUrl() + "/health").toUtf8()));
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Checking connection (attempt 1)..."; }));
    // Checked last, so it covers both the run and the health request.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(WrenloWindowTest, CloseSlotAsksTheHostToHideThePanel)
{
    MakeDialog();
    QMetaObject::invokeMethod(dialog_.get(), "OnButtonCloseClicked");
    // The window does not just hide itself: the host owns the panel around it and is asked through
    // its callback, once for each call.
    EXPECT_EQ(host_.hideCount, 1);
}

} // namespace
} // namespace Talvor::Testing

#include "WrenloDialogTests.moc"

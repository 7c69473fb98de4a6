// The window's history and contexts lists against the stand-in service: row fills, the icons of each
// entry shape with their tool tips, presses on icons (code viewer, marking), double-click moves
// (directly or through the background worker) and the contexts list's click, double click and menu.

#include "Plugins/Wrenlo/Tests/WrenloDialogFixture.h"

#include "NativeTools/ConfigFile.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolTip>

#include <functional>

namespace Talvor::Testing
{
namespace
{

const char* const ScriptTip = "Click here to see the script executed by this command";
const char* const MarkTip = "Was the result good? Let us know so we can improve the AI to be even better.";
const char* const UnmarkTip = "Un-verify this result if you changed your mind";
const char* const ProblemTip = "This entry has errors in its scripts that were never resolved. It will be skipped.";
const char* const IntermediateTip = "Click here to see other/intermediate scripts executed by this command";
const char* const CheckpointTip = "This entry has an undo/redo checkpoint state in the scene. It won't be executed "
                                  "directly, instead existing states will be restored.";
const char* const NoTip = "(no icon)";

// Runs action on the next modal dialog or popup menu that opens while trigger runs.
void WithNextModal(const std::function<void(QWidget*)>& action, const std::function<void()>& trigger)
{
    bool handled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         QWidget* widget = QApplication::activePopupWidget();
                         if (!widget)
                             widget = QApplication::activeModalWidget();
                         if (!widget || handled)
                             return;
                         handled = true;
                         action(widget);
                     });
    poll.start(10);
    trigger();
    poll.stop();
    EXPECT_TRUE(handled) << "no modal window opened";
}

class WrenloListsTest : public WrenloDialogTest
{
protected:
    QTextEdit* Prompt() const { return Find<QTextEdit>("promptTextEdit"); }

    // The centre of the n-th icon square from the right of a history row.
    QPoint IconCentre(int row, int n) const
    {
        const QRect rect = HistoryRow(row);
        return QPoint(rect.right() - 20 * n - 20 + 8, rect.top() + (rect.height() - 16) / 2 + 8);
    }
    // The tool tip that hovering at the position shows; NoTip where no icon is.
    QString ToolTipAt(QPoint position)
    {
        QToolTip::showText(QPoint(0, 0), QString::fromLatin1(NoTip));
        // A move to where the pointer already is would not be delivered.
        QTest::mouseMove(History()->viewport(), QPoint(1, 1));
        QTest::mouseMove(History()->viewport(), position);
        return QToolTip::text();
    }
    // The tool tips of a row's icons from the right, up to the first square without one.
    QStringList IconTips(int row)
    {
        QStringList tips;
        for (int n = 0; n < 6; ++n)
        {
            const QString tip = ToolTipAt(IconCentre(row, n));
            if (tip == QLatin1String(NoTip))
                break;
            tips.append(tip);
        }
        return tips;
    }
    QImage Grab(QAbstractItemView* view) const
    {
        QCoreApplication::processEvents();
        return view->viewport()->grab().toImage();
    }
    static bool HasRed(const QImage& image, QRect square)
    {
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    }
    static int DarkPixels(const QImage& image, QRect square)
    {
        int count = 0;
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
                count += image.pixelColor(x, y).lightness() < 60 ? 1 : 0;
        return count;
    }
    QRect IconSquare(int row, int n) const { return QRect(IconCentre(row, n) - QPoint(8, 8), QSize(16, 16)); }
    QColor FillOf(int row) const { return Grab(History()).pixelColor(1, HistoryRow(row).center().y()); }
    // Saves the widget, in the dark colours of the host's interface, into the build folder.
    void SaveScreenshot(QWidget* widget, const QString& name) const
    {
        QPalette dark = widget->palette();
        dark.setColor(QPalette::Window, QColor(68, 68, 68));
        dark.setColor(QPalette::Base, QColor(43, 43, 43));
        dark.setColor(QPalette::Button, QColor(68, 68, 68));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, QColor(220, 220, 220));
        widget->setPalette(dark);
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name));
    }
};

TEST_F(WrenloListsTest, EachEntryShapeShowsItsIconsFromTheRight)
{
    const QString key = AddContext({{0, "single success", -1},
                                    {1, "a()", -1},
                                    {0, "marked correct", -1},
                                    {3, "b()", -1},
                                    {0, "fixed after an error", -1},
                                    {1, "bad()", -1},
                                    {2, "oops", -1},
                                    {1, "good()", -1},
                                    {0, "never fixed", -1},
                                    {1, "bad()", -1},
                                    {2, "oops", -1},
                                    {0, "no answer yet", -1}});
    Connect();
    OpenContext(key);
    ASSERT_EQ(HistoryRows(), 6);

    const struct
    {
        int row;
        QStringList tips;
    } rows[] = {
        {0, {}},
        {1, {MarkTip, ScriptTip}},
        {2, {UnmarkTip, ScriptTip}},
        {3, {MarkTip, ScriptTip, IntermediateTip}},
        {4, {ProblemTip, ScriptTip, ProblemTip}},
        {5, {}},
    };
    for (const auto& expected : rows)
    {
        SCOPED_TRACE(expected.row);
        EXPECT_EQ(IconTips(expected.row), expected.tips);
    }
    // The problem icon is the red warning when the last message is an error, else the black wrench.
    const QImage picture = Grab(History());
    EXPECT_TRUE(HasRed(picture, IconSquare(4, 0)));
    EXPECT_TRUE(HasRed(picture, IconSquare(4, 2)));
    EXPECT_FALSE(HasRed(picture, IconSquare(3, 2)));
    EXPECT_GT(DarkPixels(picture, IconSquare(3, 2)), 10);
    // Presses on those icons are taken and do nothing: no viewer, no request, no selection.
    Settle();
    const std::size_t requests = service_->Requests().size();
    for (const auto& [row, n] : {std::pair{3, 2}, std::pair{4, 0}, std::pair{4, 2}})
        QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(row, n));
    Settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(service_->Requests().size(), requests);
    EXPECT_FALSE(History()->selectionModel()->hasSelection());

    // A checkpoint adds its icon at the left of the others.
    dialog_->OnCheckpointChanged(MessageId(key, 0), true);
    EXPECT_EQ(IconTips(1), QStringList({MarkTip, ScriptTip, CheckpointTip}));
    dialog_->OnCheckpointChanged(MessageId(key, 0), false);
    EXPECT_EQ(IconTips(1), QStringList({MarkTip, ScriptTip}));
}

TEST_F(WrenloListsTest, RowFillsFollowTheCurrentEntry)
{
    const QString empty = AddContext({}, "Empty");
    const QString key = AddThreeEntryContext();
    Connect();
    // An empty context shows only the base state, current.
    DoubleClick(Contexts(), ContextRow(static_cast<int>(Service().ContextKeys(UserKey).indexOf(empty))).center());
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == 1; }));
    Settle();
    EXPECT_EQ(History()->model()->index(0, 0).data().toString(), "<base state>");
    EXPECT_EQ(FillOf(0), QColor(Qt::darkYellow));

    OpenContext(key);
    // After loading, the last entry is current; earlier rows have no fill.
    const QColor background = FillOf(1);
    EXPECT_NE(background, QColor(Qt::darkYellow));
    EXPECT_NE(background, QColor(Qt::darkGray));
    EXPECT_EQ(FillOf(0), background);
    EXPECT_EQ(FillOf(3), QColor(Qt::darkYellow));

    dialog_->OnHostUndo(MessageId(key, 2));
    EXPECT_EQ(FillOf(1), QColor(Qt::darkYellow));
    EXPECT_EQ(FillOf(2), QColor(Qt::darkGray));
    EXPECT_EQ(FillOf(3), QColor(Qt::darkGray));

    // The current context is dark green across the list, other even rows grey.
    const int currentRow = static_cast<int>(Service().ContextKeys(UserKey).indexOf(key));
    const QImage contexts = Grab(Contexts());
    EXPECT_EQ(contexts.pixelColor(1, ContextRow(currentRow).center().y()), QColor(Qt::darkGreen));
    EXPECT_EQ(contexts.pixelColor(Contexts()->viewport()->width() - 2, ContextRow(currentRow).center().y()),
              QColor(Qt::darkGreen));
    EXPECT_EQ(contexts.pixelColor(1, ContextRow(1 - currentRow).center().y()),
              1 - currentRow == 0 ? QColor(70, 70, 70) : contexts.pixelColor(1, ContextRow(1).bottom() + 5));
}

TEST_F(WrenloListsTest, BusyHistoryShowsTheWaitIconOnTheLastRow)
{
    const QString key = AddThreeEntryContext();
    Connect();
    OpenContext(key);
    ServiceFault slow;
    slow.delayMs = 500;
    Service().InjectFault("/run", slow);
    Prompt()->setPlainText("make a torus");
    QTest::keyClick(Prompt(), Qt::Key_Return);
    ASSERT_EQ(HistoryRows(), 5);
    const QImage busy = Grab(History());
    EXPECT_GT(DarkPixels(busy, IconSquare(4, 0)), 10);
    EXPECT_EQ(DarkPixels(busy, IconSquare(4, 1)), 0);
    // The rows are painted the standard way: no state fills.
    EXPECT_NE(busy.pixelColor(1, HistoryRow(3).center().y()), QColor(Qt::darkYellow));
    ASSERT_TRUE(WaitUntil([&] { return History()->isEnabled(); }));
    Settle();
    EXPECT_EQ(IconTips(4), QStringList({MarkTip, ScriptTip}));
}

TEST_F(WrenloListsTest, ScriptIconOpensTheCodeOfThatEntryOnly)
{
    const QString key = AddContext({{0, "make a box", -1},
                                    {1, "<b>box</b>()", -1},
                                    {2, "no such function", -1},
                                    {1, "box2()", -1},
                                    {0, "make a ball", -1},
                                    {1, "ball()", -1}});
    Connect();
    OpenContext(key);
    const struct
    {
        Qt::Key key;
        bool accepted;
    } closings[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}};
    for (const auto& closing : closings)
    {
        SCOPED_TRACE(closing.key);
        QString title;
        QString text;
        bool readOnly = false;
        bool stillOpen = true;
        WithNextModal(
            [&](QWidget* viewer)
            {
                title = viewer->windowTitle();
                auto* field = viewer->findChild<QTextEdit*>("textEdit");
                text = field->toPlainText();
                readOnly = field->isReadOnly();
                QTest::keyClick(field, closing.key);
                stillOpen = viewer->isVisible();
            },
            [&] { QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(1, 1)); });
        EXPECT_EQ(title, "Wrenlo entry code");
        // Scripts are shown as they are, markup included.
        EXPECT_EQ(text, "<b>box</b>()\n-- Error: /* no such function */\nbox2()\n");
        EXPECT_TRUE(readOnly);
        EXPECT_FALSE(stillOpen);
    }
}

TEST_F(WrenloListsTest, ThumbsMarkAndUnmarkTheLastScriptOneRequestAtATime)
{
    const QString key = AddContext({{0, "make a box", -1}, {1, "box()", -1}});
    Connect();
    OpenContext(key);
    ASSERT_EQ(ToolTipAt(IconCentre(1, 0)), MarkTip);
    QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(1, 0));
    QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(1, 0));
    ASSERT_TRUE(WaitUntil([&] { return ToolTipAt(IconCentre(1, 0)) == UnmarkTip; }));
    auto requests = service_->RequestsTo("/mark_correct");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValue("message_id").toInt(), MessageId(key, 1));
    EXPECT_EQ(requests[0].QueryValue("verify"), "true");

    QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(1, 0));
    ASSERT_TRUE(WaitUntil([&] { return ToolTipAt(IconCentre(1, 0)) == MarkTip; }));
    requests = service_->RequestsTo("/mark_correct");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].QueryValue("verify"), "false");
    // The press is taken by the icon: the row is not selected.
    EXPECT_FALSE(History()->selectionModel()->hasSelection());
}

TEST_F(WrenloListsTest, DoubleClicksMoveDirectlyOrThroughCheckpointsInTheBackground)
{
    const QString key = AddThreeEntryContext();
    Connect();
    OpenContext(key);
    const auto textOf = [&](int row) { return QPoint(10, HistoryRow(row).center().y()); };

    // Back to entry 0 without checkpoints: only the index moves, at once.
    DoubleClick(History(), textOf(1));
    EXPECT_EQ(PromptText(), "make a ball");
    EXPECT_TRUE(host_.UndoIds().empty());
    EXPECT_EQ(host_.redrawCount, 1);
    EXPECT_EQ(FillOf(1), QColor(Qt::darkYellow));

    // Forward to the last entry replays the scripts after the current one, in order, at once.
    DoubleClick(History(), textOf(3));
    ASSERT_EQ(host_.runs.size(), 2u);
    EXPECT_EQ(host_.runs[0].script, L"ball()");
    EXPECT_EQ(host_.runs[0].messageId, MessageId(key, 2));
    EXPECT_FALSE(host_.runs[0].attemptFlag);
    EXPECT_EQ(host_.runs[1].script, L"cone()");
    EXPECT_EQ(PromptText(), "");
    EXPECT_EQ(host_.redrawCount, 2);

    // With checkpoints the move runs in the background: the double click returns first, a second one
    // meanwhile is ignored, and the host moves on the main thread.
    dialog_->OnCheckpointChanged(MessageId(key, 2), true);
    dialog_->OnCheckpointChanged(MessageId(key, 4), true);
    DoubleClick(History(), textOf(1));
    EXPECT_TRUE(host_.UndoIds().empty());
    DoubleClick(History(), textOf(2));
    ASSERT_TRUE(WaitUntil([&] { return host_.redrawCount == 3; }));
    Settle();
    EXPECT_EQ(host_.UndoIds(), std::vector<int>({MessageId(key, 2)}));
    EXPECT_EQ(PromptText(), "make a ball");
    EXPECT_EQ(FillOf(1), QColor(Qt::darkYellow));
    EXPECT_EQ(host_.redrawCount, 3);
    EXPECT_FALSE(host_.calledOffMainThread);
    EXPECT_EQ(host_.runs.size(), 2u);

    // Once it has finished the next move is taken.
    DoubleClick(History(), textOf(2));
    ASSERT_TRUE(WaitUntil([&] { return host_.redrawCount == 4; }));
    EXPECT_EQ(host_.RedoIds(), std::vector<int>({MessageId(key, 2)}));
    EXPECT_EQ(PromptText(), "make a cone");
    EXPECT_FALSE(host_.calledOffMainThread);

    // Back to the base state through the first entry, which has no checkpoint: nothing runs.
    DoubleClick(History(), textOf(0));
    EXPECT_EQ(PromptText(), "make a box");
    EXPECT_EQ(host_.runs.size(), 2u);
}

TEST_F(WrenloListsTest, ChoosingAnEntryRunsOnlyScriptsThatTheServiceSentToBeRun)
{
    Connect();
    const auto send = [&](const QString& prompt)
    {
        Prompt()->setPlainText(prompt);
        QTest::keyClick(Prompt(), Qt::Key_Return);
        // A fix loop takes seven requests.
        EXPECT_TRUE(WaitUntil([&] { return History()->isEnabled(); }, 20000));
    };
    const auto choose = [&](int row) { DoubleClick(History(), QPoint(10, HistoryRow(row).center().y())); };
    Service().SetAnswer("make a box", "box()");
    send("make a box");

    const QString user = QString::fromLatin1(UserKey);
    const struct
    {
        const char* prompt;
        std::function<void()> arrange;
        const char* status;
    } cases[] = {
        {"make a ball", [&] { Service().AddUser(user, 0.0); }, "No credit remaining. Please top up."},
        {"make a cone",
         [&] {
             Service().InjectFault("/run", ServiceFault::Overriding({{"result", ""}}));
         },
         "Prompt didn't result in a command"},
        // Six failing runs, then the final report, whose answer is a script that must never run.
        {"break the box",
         [&]
         {
             Service().SetAnswer("break the box", "fixed()", 6, "bad()");
             host_.failingScripts[L"bad()"] = L"unknown function bad";
         },
         "Command failed, adjust your prompt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prompt);
        c.arrange();
        send(c.prompt);
        Service().AddUser(user, 10.0);
        ASSERT_EQ(StatusText(), c.status);
        const int rows = HistoryRows();
        ASSERT_GE(rows, 3);

        // Back to the base state and forward to the new entry: the earlier script runs again, the new
        // entry's answer does not.
        host_.runs.clear();
        dialog_->SetStatus("before the replay");
        choose(0);
        choose(rows - 1);
        ASSERT_EQ(FillOf(rows - 1), QColor(Qt::darkYellow));
        std::vector<std::wstring> scripts;
        for (const auto& run : host_.runs)
            scripts.push_back(run.script);
        EXPECT_EQ(scripts, std::vector<std::wstring>({L"box()"}));
        EXPECT_EQ(StatusText(), "before the replay");
    }
}

TEST_F(WrenloListsTest, MarkingAnEntryWithoutAScriptNeverMakesOneOfItsMessagesAScript)
{
    const QString key = AddContext({{0, "make a box", -1},
                                    {1, "bad()", -1},
                                    {2, "unknown function bad", -1},
                                    {0, "make a ball", -1},
                                    {1, "ERR_NO_CREDIT", -1},
                                    {0, "make a cone", -1},
                                    {1, "cone()", -1},
                                    {0, "make nothing", -1},
                                    {1, "", -1}});
    Connect();
    OpenContext(key);
    // An answer that is no script to run can be neither marked nor run.
    EXPECT_EQ(IconTips(4), QStringList({ProblemTip, ScriptTip}));
    // The window offers no mark for the first two entries, so the window's core is asked directly with
    // the ids of their last messages; the service accepts the marks. One mark is under way at a time, so
    // once the real script's mark shows, the others have been answered.
    const auto mark = [&](int message)
    {
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                dialog_->MarkCorrect(MessageId(key, message), true);
                return Service().FindContext(key)->messages[message].type == 3;
            }));
    };
    mark(2);
    mark(4);
    mark(6);
    ASSERT_TRUE(WaitUntil([&] { return ToolTipAt(IconCentre(3, 0)) == UnmarkTip; }));
    EXPECT_EQ(IconTips(1), QStringList({ProblemTip, ScriptTip, ProblemTip}));
    EXPECT_EQ(IconTips(2), QStringList({ProblemTip, ScriptTip}));

    DoubleClick(History(), QPoint(10, HistoryRow(0).center().y()));
    DoubleClick(History(), QPoint(10, HistoryRow(4).center().y()));
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].script, L"cone()");
}

TEST_F(WrenloListsTest, BackgroundMoveOvertakenByANewContextLeavesTheHostAlone)
{
    const QString key = AddThreeEntryContext();
    Connect();
    OpenContext(key);
    dialog_->OnCheckpointChanged(MessageId(key, 0), true);
    dialog_->OnCheckpointChanged(MessageId(key, 2), true);
    // The move to entry 0 waits for its turn; "+ New" is handled first.
    DoubleClick(History(), QPoint(10, HistoryRow(1).center().y()));
    QMetaObject::invokeMethod(dialog_.get(), "OnButtonDeleteHistoryClicked");
    ASSERT_TRUE(WaitUntil([&] { return host_.redrawCount == 1; }));
    Settle();
    EXPECT_TRUE(host_.UndoIds().empty());
    EXPECT_TRUE(host_.RedoIds().empty());
    EXPECT_TRUE(host_.runs.empty());
    EXPECT_EQ(HistoryRows(), 1);
}

TEST_F(WrenloListsTest, BaseStateOfAnEmptyContextCanBeDoubleClicked)
{
    Connect();
    ASSERT_EQ(HistoryRows(), 1);
    DoubleClick(History(), QPoint(10, HistoryRow(0).center().y()));
    EXPECT_EQ(PromptText(), "");
    EXPECT_EQ(host_.redrawCount, 1);
}

TEST_F(WrenloListsTest, ContextsListTakesClicksDoubleClicksAndDeleteFromItsMenu)
{
    const QString older = AddThreeEntryContext();
    const QString newer = AddContext({{0, "make a torus", -1}, {1, "torus()", -1}}, "Torus");
    Connect();
    ASSERT_EQ(Contexts()->model()->rowCount(), 2);
    EXPECT_EQ(Contexts()->model()->index(0, 0).data().toString(), "Torus");
    EXPECT_EQ(Contexts()->model()->index(1, 0).data().toString(), "Boxes");

    QTest::mouseClick(Contexts()->viewport(), Qt::LeftButton, Qt::NoModifier, ContextRow(1).center());
    Settle();
    EXPECT_FALSE(Contexts()->selectionModel()->hasSelection());
    EXPECT_TRUE(service_->RequestsTo("/get_context").empty());
    EXPECT_EQ(HistoryRows(), 1);

    DoubleClick(Contexts(), ContextRow(1).center());
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == 4; }));
    EXPECT_EQ(service_->RequestsTo("/get_context").back().QueryValue("context_key"), older);

    QStringList menuItems;
    WithNextModal(
        [&](QWidget* popup)
        {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                menuItems.append(action->text());
            menu->actions().value(0)->trigger();
            menu->close();
        },
        [&] { QTest::mouseClick(Contexts()->viewport(), Qt::RightButton, Qt::NoModifier, ContextRow(0).center()); });
    EXPECT_EQ(menuItems, QStringList({"Delete"}));
    ASSERT_TRUE(WaitUntil([&] { return Contexts()->model()->rowCount() == 1; }));
    EXPECT_EQ(service_->RequestsTo("/delete_contexts").back().QueryValue("context_keys"), newer);
    EXPECT_EQ(Contexts()->model()->index(0, 0).data().toString(), "Boxes");
    // The current context was not the deleted one.
    EXPECT_EQ(HistoryRows(), 4);
}

TEST_F(WrenloListsTest, FailedLoadsMarksAndDeletesAreShownAndTheSavedContextStaysUntilALoadSucceeds)
{
    const QString older = AddThreeEntryContext();
    const QString newer = AddContext({{0, "make a torus", -1}, {1, "torus()", -1}}, "Torus");
    const auto savedKey = [&]
    {
        std::string key;
        ConfigFile(SettingsPath()).GetValue("CONTEXT_KEY", key);
        return QString::fromStdString(key);
    };
    Connect();
    OpenContext(older);
    ASSERT_EQ(savedKey(), older);

    Service().InjectFault("/get_context", ServiceFault::Status(500, R"({"message":"Database is down"})"));
    DoubleClick(Contexts(), ContextRow(0).center());
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Loading the history failed: Database is down"; }))
        << StatusText().toStdString();
    EXPECT_EQ(StatusStyle(), "QLabel { color : red; }");
    EXPECT_EQ(savedKey(), older);
    // Choosing it again loads it again; once it has come, it is the saved one.
    DoubleClick(Contexts(), ContextRow(0).center());
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == 2; }));
    EXPECT_EQ(savedKey(), newer);

    Service().InjectFault("/mark_correct", ServiceFault::Overriding({{"error_string", "Message is locked"}}));
    QTest::mouseClick(History()->viewport(), Qt::LeftButton, Qt::NoModifier, IconCentre(1, 0));
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Marking the result failed: Message is locked"; }))
        << StatusText().toStdString();
    EXPECT_EQ(ToolTipAt(IconCentre(1, 0)), MarkTip);

    Service().InjectFault("/delete_contexts", ServiceFault::Status(500));
    WithNextModal(
        [&](QWidget* popup)
        {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            menu->actions().value(0)->trigger();
            menu->close();
        },
        [&] { QTest::mouseClick(Contexts()->viewport(), Qt::RightButton, Qt::NoModifier, ContextRow(1).center()); });
    ASSERT_TRUE(WaitUntil([&] { return StatusText() == "Deleting the history failed: service error"; }))
        << StatusText().toStdString();
    EXPECT_EQ(Contexts()->model()->rowCount(), 2);
}

TEST_F(WrenloListsTest, ContextsListShowsOnlyListedContextsAndLoadsTheListLater)
{
    const QString key = AddThreeEntryContext();
    WriteSettings(std::string("USER_KEY=") + UserKey + "\nCONTEXT_KEY=" + key.toStdString() + "\n");
    ServiceFault failure;
    failure.status = 500;
    Service().InjectFault("/get_contexts", failure);
    Connect();
    // The saved context is loaded and known, but the list has not come: no rows stand for it.
    ASSERT_TRUE(WaitUntil([&] { return HistoryRows() == 4; }));
    EXPECT_EQ(Contexts()->model()->rowCount(), 0);

    Tick();
    ASSERT_TRUE(WaitUntil([&] { return Contexts()->model()->rowCount() == 1; }));
    EXPECT_EQ(service_->RequestsTo("/get_contexts").size(), 2u);
}

TEST_F(WrenloListsTest, ScreenshotsOfThePanelAfterARequestAndOfALongHistory)
{
    const QString key = AddContext({{0, "make a box", -1},
                                    {1, "box()", -1},
                                    {0, "make a ball and put it on the box, then colour both of them blue", -1},
                                    {3, "ball()", -1},
                                    {0, "make a cone", -1},
                                    {1, "bad()", -1},
                                    {2, "oops", -1},
                                    {1, "cone()", -1},
                                    {0, "make a torus", -1},
                                    {1, "bad()", -1},
                                    {2, "oops", -1}});
    Connect();
    OpenContext(key);
    dialog_->resize(520, 640);
    Prompt()->setPlainText("make a sphere");
    QTest::keyClick(Prompt(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return History()->isEnabled(); }));
    Settle();
    SaveScreenshot(dialog_.get(), "panel-after-request.png");

    dialog_->OnCheckpointChanged(MessageId(key, 0), true);
    dialog_->OnHostUndo(MessageId(key, 8));
    Settle();
    SaveScreenshot(History(), "history-several-entries.png");
    EXPECT_EQ(IconTips(2), QStringList({UnmarkTip, ScriptTip}));
    EXPECT_EQ(IconTips(1), QStringList({MarkTip, ScriptTip, CheckpointTip}));
}

} // namespace
} // namespace Talvor::Testing

// The application and the host main widget live as long as their process, so each host is a process of
// its own (HostMainWidgetScenarios); the message boxes are asked here. Runs under an X server of its own.
#include "Plugins/Autodesk/Max/MaxQtApplication.h"

#include <CoreInterface.h>
#include <MaxSdkControl.h>
#include <WindowsShims.h>

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;

// Starts a separate program once per host situation and compares what it prints with the expected
// lines, then checks the message box functions inside the test process. The box tests share one
// SDK control object: a test sets quiet mode, queues answers or leaves the box to a timer, calls
// the function and then reads the recorded calls. Because that object is shared, its state is
// reset around each box test.
TEST(HostMainWidgetTest, EachHostGetsItsApplicationAndMainWidgetOnceAndEndsCleanly)
{
    // The scenario name is the child's only argument, and the lines are its whole expected output
    // in order.
    struct Case
    {
        const char* scenario;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"host-qt-main-window",
         {"same-application=1", "adopted=1", "not-wrapped=1", "same-widget=1", "looked-again=1",
          "replacement-alive=1"}},
        {"native-main-window",
         {"no-application-before=1", "made-application=1", "one-empty-argument=1", "same-application=1", "wrapped=1",
          "native-parent=1", "inside=1", "same-widget=1"}},
        {"host-quits", {"wrapped=1", "deleted-at-quit=1"}},
        {"host-ends-without-quitting", {"wrapped=1"}},
        {"core-application", {"no-application=1", "still-the-host-application=1", "no-widget=1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        QProcess host;
        // QStringLiteral accepts only a string literal, so the build has to define the program
        // path as a quoted string.
        host.start(QStringLiteral(TALVOR_HOST_SCENARIOS_PROGRAM), {QString::fromUtf8(c.scenario)});
        // Allows two minutes per scenario. On a timeout the ASSERT ends the whole test, and the
        // QProcess destructor kills a child that is still running.
        ASSERT_TRUE(host.waitForFinished(120000));
        const std::string output = host.readAllStandardOutput().toStdString();
        // Error output is not compared; it is only attached to the failure messages.
        const std::string errors = host.readAllStandardError().toStdString();
        // A widget destroyed after its application would end the process by a signal here.
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors;
        // The exit code means something only after a normal exit, so the exit status is checked
        // first.
        EXPECT_EQ(host.exitCode(), 0) << errors;
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        // Comparing the whole text also catches missing, extra or reordered lines, and a last line
        // without its newline.
        EXPECT_EQ(output, expected) << errors;
    }
}

class MessageBoxTest : public ::testing::Test
{
protected:
    // Quiet mode, queued answers and recorded calls would otherwise carry over from one test to
    // the next.
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }
};

TEST_F(MessageBoxTest, QuietModeShowsNothingAndAnswersForTheUser)
{
    GetMaxSdkControl().SetQuietMode(true);
    // In quiet mode the return value is 1, the value of IDOK, so callers see an accepted box.
    EXPECT_EQ(ShowMessageBox("text"), 1);
    // The second argument is the answer given when nobody can be asked, and quiet mode hands it
    // straight back.
    EXPECT_TRUE(AskYesNo(L"question", true));
    EXPECT_FALSE(AskYesNo(L"question", false));
    EXPECT_TRUE(GetMaxSdkControl().MessageBoxCalls().empty());
}

TEST_F(MessageBoxTest, BoxesShowOverTheHostMainWindowAndReturnTheirAnswer)
{
    const HWND mainWindow = GetCOREInterface()->GetMAXHWnd();
    // Answers are used up in call order, one for each of the four calls below.
    GetMaxSdkControl().AnswerMessageBoxes({IDOK, IDOK, IDYES, IDNO});
    EXPECT_EQ(ShowMessageBox("Saved."), IDOK);
    EXPECT_EQ(ShowMessageBox("Saved.", "Export"), IDOK);
    // Both questions pass the opposite of the queued answer as their default, so a default
    // returned by mistake would fail.
    EXPECT_TRUE(AskYesNo(L"Replace?", false));
    EXPECT_FALSE(AskYesNo(L"Replace?", true));

    const std::vector<Talvor::MessageBoxCall>& calls = GetMaxSdkControl().MessageBoxCalls();
    ASSERT_EQ(calls.size(), 4u);
    for (const Talvor::MessageBoxCall& call : calls)
        EXPECT_EQ(call.owner, mainWindow);
    EXPECT_EQ(calls[0].text, L"Saved.");
    EXPECT_EQ(calls[0].caption, L"Filoma");
    EXPECT_EQ(calls[0].type, MB_OK);
    // Narrow text goes through the narrow call and a wide question through the wide one, though
    // the log keeps both as wide strings.
    EXPECT_FALSE(calls[0].wide);
    EXPECT_EQ(calls[1].caption, L"Export");
    EXPECT_EQ(calls[2].text, L"Replace?");
    EXPECT_EQ(calls[2].caption, L"Filoma");
    EXPECT_EQ(calls[2].type, MB_YESNO);
    EXPECT_TRUE(calls[2].wide);
}

TEST_F(MessageBoxTest, AQuestionNobodyScriptedIsShownForThePersonToAnswer)
{
    bool answered = false;
    QString title;
    QTimer answering;
    // AskYesNo blocks until the box closes, so the click has to come from a timer that fires
    // inside the box's own event loop.
    QObject::connect(&answering, &QTimer::timeout,
                     [&]
                     {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         // Ticks before the box is up find no modal message box and simply wait
                         // for the next one, 10 ms later. The flag keeps a later tick from
                         // clicking again.
                         if (box == nullptr || answered)
                             return;
                         title = box->windowTitle();
                         answered = true;
                         box->button(QMessageBox::Yes)->click();
                     });
    answering.start(10);
    // The default is false, so a true result can only come from the click on Yes.
    EXPECT_TRUE(AskYesNo(L"Keep the changes?", false));
    ASSERT_TRUE(answered);
    EXPECT_EQ(title, QStringLiteral("Filoma"));
    ASSERT_EQ(GetMaxSdkControl().MessageBoxCalls().size(), 1u);
    EXPECT_EQ(GetMaxSdkControl().MessageBoxCalls()[0].text, L"Keep the changes?");
}

} // namespace

/*
 * Tests the host without a plug-in: refused loading, the pane as observer of the listener, and
 * characters that need two UTF-16 units. The shared SDK state outlives a single test, so the
 * fixture resets it before the test body makes its host. The engine's fail statement serves to
 * send a known text to the listener, which is why those runs are expected to return false.
 */
#include "StandIns/MaxHost/StandInHost.h"

#include "StandIns/MaxSdk/MaxScript.h"
#include "StandIns/MaxSdk/MaxSdkControl.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

namespace Talvor
{
namespace
{

class StandInHostTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
};

TEST_F(StandInHostTest, AModuleThatCannotBeLoadedOrHasNoEntryIsRefusedWithAReason)
{
    StandInHost host;
    std::string error;
    EXPECT_FALSE(host.LoadPlugin(L"/nonexistent/Plugin.dlo", error));
    EXPECT_FALSE(error.empty());
    // A refused load must leave the host as if none had been tried.
    EXPECT_EQ(host.PluginDescription(), L"");
    EXPECT_FALSE(host.UsePluginService("http://127.0.0.1:1"));
}

TEST_F(StandInHostTest, TheListenerPaneShowsWhatReachesTheListenerAndTheWindowIsTheHostsMainWindow)
{
    StandInHost host;
    EXPECT_EQ(GetMaxSdkControl().MainWindow(), host.MainWindow());
    EXPECT_FALSE(host.RunScript(L"fail shown in the pane"));
    EXPECT_TRUE(host.ListenerPane()->toPlainText().contains(QStringLiteral("shown in the pane")));
    EXPECT_FALSE(host.DockPanel(QStringLiteral("no-such-panel")));
}

TEST_F(StandInHostTest, TheListenerPaneShowsCharactersOutsideTheBasicPlaneWhole)
{
    StandInHost host;
    // U+1F600 and U+2603 as the host holds them: UTF-16 units, the first as a surrogate pair.
    EXPECT_FALSE(host.RunScript(L"fail grin \xD83D\xDE00 snowman \x2603"));
    // The expected text ends with the line break that ReportError adds after the message.
    EXPECT_TRUE(host.ListenerPane()->toPlainText().contains(QString::fromUtf16(u"grin \U0001F600 snowman \u2603\n")))
        << host.ListenerPane()->toPlainText().toStdString();
}

} // namespace
} // namespace Talvor

// The prompt field's filter (Enter sends, Shift+Enter breaks the line, placeholder) and the code viewer.

#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

// Sends synthetic keys to real widgets to check how Enter is handled in the prompt field and how
// the code viewer closes. The field tests share a fixture that wires the filter to a shown text
// edit, then judge the result by the emitted signal, the remaining text and the rendered pixels.
// The viewer test needs no fixture and builds a new dialog for each key.
class PromptFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt delivers key events to the text edit itself but paint events to its viewport, so the
        // filter has to sit on both.
        field_.installEventFilter(&filter_);
        field_.viewport()->installEventFilter(&filter_);
        field_.resize(300, 120);
        field_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field_));
    }

    // Dark pixels in the part of the first line where only the placeholder's later words stand.
    int PlaceholderPixels()
    {
        QCoreApplication::processEvents();
        const QImage image = field_.viewport()->grab().toImage();
        int count = 0;
        // Counting starts at x = 40, so a typed "x" at the left edge falls outside the area and
        // the count drops to 0 once the placeholder is gone.
        for (int y = 0; y < 20; ++y)
            for (int x = 40; x < 140; ++x)
                count += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        return count;
    }

    // Declared before the field, so it is destroyed after it and outlives the widget it filters.
    PromptTextEditEventFilter filter_;
    QTextEdit field_;
};

TEST_F(PromptFieldTest, EnterSendsAndShiftEnterBreaksTheLine)
{
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Return, Qt::ShiftModifier, false},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers.toInt());
        // A new spy for each case starts its count at zero.
        QSignalSpy sent(&filter_, &PromptTextEditEventFilter::enterPressed);
        field_.setPlainText("make a box");
        // setPlainText leaves the cursor at the start; without this move the line break of
        // Shift+Enter would land before the text and the "make a box\n" comparison would fail.
        field_.moveCursor(QTextCursor::End);
        QTest::keyClick(&field_, c.key, c.modifiers);
        EXPECT_EQ(sent.count(), c.sends ? 1 : 0);
        EXPECT_EQ(field_.toPlainText(), c.sends ? QString("make a box") : QString("make a box\n"));
    }
    // Other keys reach the field.
    QSignalSpy sent(&filter_, &PromptTextEditEventFilter::enterPressed);
    QTest::keyClicks(&field_, "x");
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(field_.toPlainText().endsWith('x'));
}

TEST_F(PromptFieldTest, EmptyFieldShowsThePlaceholderUntilSomethingIsTyped)
{
    field_.clear();
    EXPECT_GT(PlaceholderPixels(), 20);
    QTest::keyClicks(&field_, "x");
    EXPECT_EQ(PlaceholderPixels(), 0);
    field_.clear();
    EXPECT_GT(PlaceholderPixels(), 20);
}

TEST(ShowCodeDialogTest, ShowsTheTextReadOnlyAndClosesOnEnterOrEscape)
{
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result; // -1 while open
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
        {Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted},
        {Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
        {Qt::Key_A, Qt::NoModifier, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        ShowCodeDialog viewer("<i>box</i>()\n-- Error: /* bad */\n", nullptr);
        EXPECT_EQ(viewer.windowTitle(), "Wrenlo entry code");
        EXPECT_EQ(viewer.objectName(), "ShowCodeDialog");
        auto* text = viewer.findChild<QTextEdit*>("textEdit");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->toPlainText(), "<i>box</i>()\n-- Error: /* bad */\n");
        EXPECT_EQ(viewer.findChild<QLabel*>("label")->text(), "Press Enter to close");
        viewer.show();
        QSignalSpy finished(&viewer, &QDialog::finished);
        QTest::keyClick(text, c.key, c.modifiers);
        // Checked for each key, so the A case also proves that a printable key neither edits the
        // script nor closes the viewer.
        EXPECT_EQ(text->toPlainText(), "<i>box</i>()\n-- Error: /* bad */\n");
        if (c.result < 0)
        {
            EXPECT_TRUE(viewer.isVisible());
            EXPECT_EQ(finished.count(), 0);
        }
        else
        {
            EXPECT_FALSE(viewer.isVisible());
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(finished[0][0].toInt(), c.result);
        }
    }
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo

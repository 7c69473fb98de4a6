// The window's two lists: the read-only models over the core and the delegates that paint the rows
// and handle the mouse.

#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include "Plugins/Wrenlo/Private/WrenloDialogEvaluator.h"
#include "ui_WrenloDialog.h"

#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/ThreadHandOver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{

namespace
{

// Icons are squares of 16 pixels set every 20 pixels, which leaves a gap of 4 between two
// neighbours. paint also reserves one whole step between the text and the leftmost icon.
constexpr int IconSize = 16;
constexpr int IconStep = 20;

// The values are indexes into IconToolTips, and editorEvent shows tips up to CheckpointIcon. A new
// kind therefore needs its text at the same position, and one added at the end also needs that
// upper bound moved.
enum IconKind
{
    WaitIcon = 0,
    ScriptIcon = 1,
    MarkableIcon = 2,
    MarkedIcon = 3,
    ProblemIcon = 4,
    IntermediateScriptsIcon = 5,
    CheckpointIcon = 6,
};

const char* const IconToolTips[] = {
    "Please wait, command is executing",
    "Click here to see the script executed by this command",
    "Was the result good? Let us know so we can improve the AI to be even better.",
    "Un-verify this result if you changed your mind",
    "This entry has errors in its scripts that were never resolved. It will be skipped.",
    "Click here to see other/intermediate scripts executed by this command",
    ("This entry has an undo/redo checkpoint state in the scene. It won't be executed directly, instead existing "
     "states will be restored."),
};

struct HistoryIcons
{
    QIcon script{QStringLiteral(":icons/script.png")};
    QIcon checkpoint{QStringLiteral(":icons/checkpoint.png")};
    QIcon wait{QStringLiteral(":icons/wait.png")};
    QIcon repair{QStringLiteral(":icons/repair.png")};
    QIcon error{QStringLiteral(":icons/error.png")};
    QIcon thumbUp{QStringLiteral(":icons/thumb_up.png")};
    QIcon thumbUpGrey{QStringLiteral(":icons/thumb_up_grey.png")};
};

// The icons are loaded by the first paint that needs them and then kept. A global object would be
// built before main has created the application object that Qt's image classes rely on.
const HistoryIcons& GetHistoryIcons()
{
    static const HistoryIcons icons;
    return icons;
}

// Cuts the fraction off, where QPointF::toPoint would round: x 10.7 becomes 10, not 11.
QPoint Truncated(QPointF position)
{
    return QPoint(static_cast<int>(position.x()), static_cast<int>(position.y()));
}

bool IsScript(Message::Type type)
{
    return type == Message::Type::Code || type == Message::Type::VerifiedCode;
}

} // namespace

// History model

WrenloDialog::MessageModel::MessageModel(Wrenlo* wrenlo, QObject* parent) : QAbstractListModel(parent), wrenlo_(wrenlo)
{
}

WrenloDialog::MessageModel::~MessageModel() = default;

// Row 0 stands for the state before the first entry, so row r shows entry r - 1 and a history
// without entries still has one row. A valid parent has no children, which keeps the list flat.
int WrenloDialog::MessageModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return wrenlo_->GetEntries().size() + 1;
}

QVariant WrenloDialog::MessageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (index.row() == 0)
        return QStringLiteral("<base state>");
    // The entries are read from the core on each call, so a view that asks for an old row before
    // Reset has run may be past the end; it then gets an empty value.
    const auto entries = wrenlo_->GetEntries();
    const int entryIndex = index.row() - 1;
    if (entryIndex >= entries.size())
        return {};
    return WideStringToQString(entries[entryIndex].prompt);
}

// The model stores no rows of its own, so the bare begin and end pair is enough: attached views
// drop their indexes and ask rowCount and data again. It has to be called after a change of the
// core, or the views keep the old row count.
void WrenloDialog::MessageModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// Contexts model

WrenloDialog::ContextsModel::ContextsModel(Wrenlo* wrenlo, QObject* parent)
    : QAbstractListModel(parent), wrenlo_(wrenlo)
{
}

WrenloDialog::ContextsModel::~ContextsModel() = default;

int WrenloDialog::ContextsModel::rowCount(const QModelIndex& parent) const
{
    // The rows are the listed keys: the core may hold contexts that the list does not name.
    if (parent.isValid())
        return 0;
    return wrenlo_->GetContextKeys().size();
}

QVariant WrenloDialog::ContextsModel::data(const QModelIndex& index, int role) const
{
    const auto keys = wrenlo_->GetContextKeys();
    if (!index.isValid() || index.row() >= keys.size() || role != Qt::DisplayRole)
        return {};
    // A key can be listed without a loaded context. The lookup with find then gives an empty row
    // and, unlike operator[], adds nothing to the core's map.
    const auto found = wrenlo_->contexts_.find(keys[index.row()]);
    if (found == wrenlo_->contexts_.end())
        return {};
    return WideStringToQString(found->second.label);
}

void WrenloDialog::ContextsModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// History delegate

WrenloDialog::MessageDelegate::MessageDelegate(WrenloDialog* parent) : QStyledItemDelegate(parent) {}

WrenloDialog::MessageDelegate::~MessageDelegate() = default;

// The constructor accepts only a WrenloDialog as parent, and the other methods use the result
// without a null check. The delegate must therefore stay a child of its window.
WrenloDialog* WrenloDialog::MessageDelegate::Window() const
{
    return dynamic_cast<WrenloDialog*>(parent());
}

// Paints a row in three steps: background, icons from the right edge inwards, then the text in the
// space left. The icon rectangles are stored in iconHits_, where editorEvent looks up clicks and
// tool tips, so a row reacts to the icons of its last paint. With the list disabled the base class
// draws background and text, and only the icons are added on top.
void WrenloDialog::MessageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    WrenloDialog* window = Window();
    Wrenlo& wrenlo = window->wrenlo_;
    const auto entries = wrenlo.GetEntries();
    // Row 0 becomes -1, the same value the core uses when no entry is applied, so the base state
    // row is highlighted as current without a special case.
    const int entryIndex = index.row() - 1;
    const int current = wrenlo.currentEntryIndex_;
    const int last = entries.size() - 1;
    const bool listEnabled = window->ui_->messagesListView->isEnabled();

    if (listEnabled)
    {
        painter->save();
        // The first match wins, so the entry being generated is green even if it is also current.
        // With four entries, current 1 and no command running, entry 0 keeps its background, 1 is
        // yellow, 2 and 3 are grey. Without entries last is -1, and the base state row is the one
        // that turns green while busy.
        if (window->isBusy_ && entryIndex == last)
            painter->fillRect(option.rect, Qt::darkGreen);
        else if (entryIndex > current)
            painter->fillRect(option.rect, Qt::darkGray);
        else if (entryIndex == current)
            painter->fillRect(option.rect, Qt::darkYellow);
    }
    else
    {
        QStyledItemDelegate::paint(painter, option, index);
    }

    QList<IconHit>& hits = iconHits_[index];
    // Emptied before the checks below, so a row that no longer gets icons also loses its clickable
    // areas. The text width further down depends on the count as well.
    hits.clear();
    const auto messages = wrenlo.GetCurrentContextMessages();
    // Keeps out the base state row and an entry whose prompt does not lie in the current messages.
    // The block below indexes entries and messages by these values without checking them again.
    const bool hasIcons = entryIndex >= 0 && entryIndex < entries.size() && !messages.empty() &&
                          entries[entryIndex].userMessageIndex >= 0 &&
                          entries[entryIndex].userMessageIndex < messages.size();
    if (hasIcons)
    {
        const HistoryIcons& icons = GetHistoryIcons();
        const auto paintIcon = [&](const QIcon& icon, int kind)
        {
            // The number of icons already placed gives the next slot. With a right edge of 299 the
            // first icon starts at 299 - 20 = 279 and the second at 259; in a row 24 high each
            // sits 4 pixels below the top.
            const int n = static_cast<int>(hits.size());
            const QRect square(option.rect.right() - IconStep * n - IconStep,
                               option.rect.top() + (option.rect.height() - IconSize) / 2, IconSize, IconSize);
            icon.paint(painter, square, Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
            hits.append(IconHit{square, kind});
        };
        const Entry& entry = entries[entryIndex];
        const auto& following = entry.followingMessageIndices;
        // The newest answer decides the state of the whole entry, so a script that follows an
        // error counts as resolved. User serves as the value for an entry without an answer.
        const Message::Type lastType = following.empty() ? Message::Type::User : messages[following.back()].type;
        // The wait icon takes the place of the mark and script icons, so neither can be clicked on
        // an entry whose command is still running.
        if (window->isBusy_ && entryIndex == last)
        {
            paintIcon(icons.wait, WaitIcon);
        }
        else if (!following.empty())
        {
            // An answer that is no script to run (a refusal, an empty one) can be neither marked nor run.
            if (lastType != Message::Type::Error && wrenlo.FindEntryScript(entryIndex) == -1)
                paintIcon(icons.error, ProblemIcon);
            else if (lastType == Message::Type::Code)
                paintIcon(icons.thumbUpGrey, MarkableIcon);
            else if (lastType == Message::Type::Error)
                paintIcon(icons.error, ProblemIcon);
            else if (lastType == Message::Type::VerifiedCode)
                paintIcon(icons.thumbUp, MarkedIcon);
            // Entries that ended in an error get this icon too, so their scripts and error texts
            // can still be read through ShowCode.
            paintIcon(icons.script, ScriptIcon);
        }
        // The extra icon of an entry that ran several scripts: unresolved, or repaired, whose tool tip
        // tells of the intermediate scripts (the entry is not skipped).
        if (following.size() >= 2)
        {
            if (lastType == Message::Type::Error)
                paintIcon(icons.error, ProblemIcon);
            else
                paintIcon(icons.repair, IntermediateScriptsIcon);
        }
        if (messages[entry.userMessageIndex].checkpoint)
            paintIcon(icons.checkpoint, CheckpointIcon);
    }

    if (listEnabled)
    {
        painter->setPen(index.row() == 0 || entryIndex > current ? Qt::lightGray : Qt::white);
        QRect textRect = option.rect.adjusted(4, 0, -4, 0);
        // Leaves one step free beyond the icons. In a row from x 0 to 299 with two icons the width
        // is 299 - 40 - 20 = 239, so the text covers 4 to 242 and the inner icon starts at 259.
        // Longer prompts are cut with an ellipsis.
        textRect.setWidth(option.rect.right() - IconStep * static_cast<int>(hits.size()) - IconStep);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        // Matches the save at the top of the method; both depend on the same stored listEnabled
        // value, so the painter's state stack stays balanced.
        painter->restore();
    }
}

// Takes the width from the option instead of the text, so a long prompt does not ask for a wider
// row; paint shortens it.
QSize WrenloDialog::MessageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(option.rect.width(), QStyledItemDelegate::sizeHint(option, index).height());
}

bool WrenloDialog::MessageDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    WrenloDialog* window = Window();
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        // value returns a copy and gives an empty list for a row that was never painted, without
        // adding an entry to iconHits_. The press then goes to the base class like one beside the
        // icons.
        const QList<IconHit> hits = iconHits_.value(index);
        const auto hit =
            std::find_if(hits.begin(), hits.end(), [&](const IconHit& h) { return h.rect.contains(position); });
        if (hit == hits.end())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const int kind = hit->kind;
        const int entryIndex = index.row() - 1;
        window->Guarded(
            [this, window, kind, entryIndex]
            {
                if (kind == ScriptIcon)
                {
                    ShowCode(entryIndex);
                }
                else if (kind == MarkableIcon || kind == MarkedIcon)
                {
                    // Read again from the core at the time of the click, since the history can
                    // have changed since the row was painted. The index is checked once more for
                    // the same reason.
                    const auto entries = window->wrenlo_.GetEntries();
                    const auto messages = window->wrenlo_.GetCurrentContextMessages();
                    if (entryIndex < 0 || entryIndex >= entries.size() ||
                        entries[entryIndex].followingMessageIndices.empty())
                        return;
                    // The last answer is the message whose type chose the thumb icon in paint. A
                    // click on the grey thumb passes true to set the mark, one on the coloured
                    // thumb passes false to take it back.
                    const Message& answer = messages[entries[entryIndex].followingMessageIndices.back()];
                    window->MarkCorrect(answer.id, kind == MarkableIcon);
                }
            });
        // A press on an icon is used up here even if its kind has no action, such as the wait or
        // checkpoint icon, so it does not reach the base class.
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Passes the row, not the entry index; SelectEntry does the subtraction, so row 0 leads
        // back to the base state.
        SelectEntry(index.row());
        return true;
    case QEvent::MouseMove:
    {
        const auto* mouseEvent = static_cast<QMouseEvent*>(event);
        const QPoint position = mouseEvent->position().toPoint();
        for (const IconHit& hit : iconHits_.value(index))
        {
            // The range check protects the access to IconToolTips, which has exactly one text for
            // each kind from 0 to CheckpointIcon.
            if (hit.rect.contains(position) && hit.kind >= 0 && hit.kind <= CheckpointIcon)
            {
                QToolTip::showText(Truncated(mouseEvent->globalPosition()), QString::fromUtf8(IconToolTips[hit.kind]),
                                   nullptr, QRect());
                break;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    default:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

void WrenloDialog::MessageDelegate::ShowCode(int entryIndex) const
{
    WrenloDialog* window = Window();
    const auto entries = window->wrenlo_.GetEntries();
    const auto messages = window->wrenlo_.GetCurrentContextMessages();
    if (entryIndex < 0 || entryIndex >= entries.size())
        return;
    std::wstring code;
    for (const int messageIndex : entries[entryIndex].followingMessageIndices)
    {
        const Message& message = messages[messageIndex];
        if (IsScript(message.type))
            code += message.body;
        else if (message.type == Message::Type::Error)
            code += L"-- Error: /* " + message.body + L" */";
        code += L'\n';
    }
    ShowCodeDialog dialog(WideStringToQString(code), window);
    // Runs a nested event loop until the dialog closes. The text was put together before, so
    // changes of the history in the meantime do not affect it.
    dialog.exec();
}

// Chooses between two ways to move. Pure undo and redo goes through StartBackgroundMove and ends
// later; a move that may replay scripts runs here at once. Both end in FinishEntrySelection, which
// reads selectedEntryIndex_, and the check of historyMoveInFlight_ keeps a second double click
// from changing that value before the first move is done.
void WrenloDialog::MessageDelegate::SelectEntry(int row)
{
    WrenloDialog* window = Window();
    // One move at a time: a double click while a background move is pending is ignored.
    if (window->historyMoveInFlight_)
        return;
    window->Guarded(
        [this, window, row]
        {
            Wrenlo& wrenlo = window->wrenlo_;
            selectedEntryIndex_ = row - 1;
            // A move to the current entry does nothing, and there may be no entry after it to look at.
            const bool onlyCheckpoints =
                selectedEntryIndex_ != wrenlo.currentEntryIndex_ && wrenlo.IsOnlyUndoRedoCommands(selectedEntryIndex_);
            if (onlyCheckpoints)
            {
                StartBackgroundMove();
                return;
            }
            // With true the core makes the host undo, redo or run scripts to reach the entry;
            // false would change only the index.
            wrenlo.SetCurrentEntryIndex(selectedEntryIndex_, true);
            FinishEntrySelection();
        });
}

void WrenloDialog::MessageDelegate::StartBackgroundMove()
{
    // The worker only waits: the host's undo and redo, their notifications back into the window and
    // every change of the core happen on the main thread, where the move is queued after this event.
    const QPointer<WrenloDialog> window = Window();
    // The target and the context key are copied now, because the move runs after this method has
    // returned and has to compare the key with the one current at that time.
    const int target = selectedEntryIndex_;
    const std::string contextKey = window->wrenlo_.contextKey_;
    // Shared by the two lambdas below: the move writes it on the main thread, and the worker reads
    // it after the blocking call has returned, so the two accesses cannot overlap.
    auto failure = std::make_shared<std::exception_ptr>();
    auto move = [window, target, contextKey, failure]() -> bool
    {
        // Events handled before the move's turn may have changed the context ("+ New", a refused key);
        // the index then names an entry of another history, and the host is not moved.
        if (!window || window->wrenlo_.contextKey_ != contextKey)
            return false;
        // An exception must not escape into Qt's event loop, which would be its caller here. It is
        // stored, then thrown again on the worker, where the evaluator turns it into a reported
        // failure.
        try
        {
            window->wrenlo_.SetCurrentEntryIndex(target, true);
            return true;
        }
        catch (...)
        {
            *failure = std::current_exception();
            return false;
        }
    };
    auto work = [move = std::move(move), failure]() -> bool
    {
        // The result comes back through the call itself, so that its hand-over to this thread is marked.
        bool moved = false;
        const HandOverJoin join;
        // The blocking connection holds the worker until the main thread has run the task, which
        // is why moved and move can be captured by reference. The same call made from the main
        // thread would wait for itself forever, so work has to run on the evaluator's thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), HandOverTask([&moved, &move] { moved = move(); }, join),
                                  Qt::BlockingQueuedConnection);
        join.Joined();
        if (*failure)
            std::rethrow_exception(*failure);
        return moved;
    };

    // Set before the worker starts and cleared only in the finished callback. Until then
    // SelectEntry ignores double clicks, and the contexts list does not switch to another context.
    window->historyMoveInFlight_ = true;
    WrenloDialogEvaluator::Start(std::move(work), this,
                                 [this](bool)
                                 {
                                     // Cleared before the refresh, so a failure in
                                     // FinishEntrySelection cannot leave both lists locked. The
                                     // result is ignored: the view is refreshed after a refused or
                                     // failed move as well.
                                     Window()->historyMoveInFlight_ = false;
                                     Window()->Guarded([this] { FinishEntrySelection(); });
                                 });
}

// Common last step of the direct and the background move. The model is reset at the end because
// the colours in paint depend on the core's current index, which has just changed.
void WrenloDialog::MessageDelegate::FinishEntrySelection()
{
    WrenloDialog* window = Window();
    window->ShowPromptOfEntryAfter(selectedEntryIndex_);
    if (window->wrenlo_.hostCallbacks_.Redraw)
        window->wrenlo_.hostCallbacks_.Redraw();
    window->messageModel_->Reset();
}

// Contexts delegate

WrenloDialog::ContextDelegate::ContextDelegate(WrenloDialog* parent) : QStyledItemDelegate(parent) {}

WrenloDialog::ContextDelegate::~ContextDelegate() = default;

WrenloDialog* WrenloDialog::ContextDelegate::Window() const
{
    return dynamic_cast<WrenloDialog*>(parent());
}

// Draws only the background itself and leaves the text to the base class, which therefore has to
// come last. As in the history, the state of messagesListView decides whether the colours are
// shown.
void WrenloDialog::ContextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    WrenloDialog* window = Window();
    if (window->ui_->messagesListView->isEnabled())
    {
        painter->save();
        const auto keys = window->wrenlo_.GetContextKeys();
        const auto found = std::find(keys.begin(), keys.end(), window->wrenlo_.contextKey_);
        // The current key need not be in the list; -1 then matches no row and none is highlighted.
        const int currentRow = found == keys.end() ? -1 : static_cast<int>(found - keys.begin());
        QRect rect = option.rect;
        // Widened to the whole list, so the colour does not stop at the end of a narrower item.
        rect.setWidth(window->ui_->contextsListView->width());
        if (index.row() == currentRow)
            painter->fillRect(rect, Qt::darkGreen);
        else if (index.row() % 2 == 0)
            painter->fillRect(rect, QColor(70, 70, 70, 255));
        painter->restore();
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize WrenloDialog::ContextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(option.rect.width(), QStyledItemDelegate::sizeHint(option, index).height());
}

bool WrenloDialog::ContextDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    WrenloDialog* window = Window();
    const auto keys = window->wrenlo_.GetContextKeys();
    const int row = index.row();
    const bool listedRow = row >= 0 && row < keys.size();
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    {
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (mouseEvent->button() == Qt::RightButton && listedRow)
        {
            // A copy of the key, since deleting changes the list it comes from. The action's
            // lambda keeps its own copy, and the inner lambda refers to that one.
            const std::vector<std::string> selected{keys[row]};
            QMenu menu;
            QAction* deleteAction = menu.addAction(QStringLiteral("Delete"));
            connect(deleteAction, &QAction::triggered, this,
                    [window, selected]
                    {
                        window->Guarded(
                            [window, &selected]
                            {
                                window->wrenlo_.DeleteHistories(Span<const std::string>(selected),
                                                                [window](bool deleted)
                                                                {
                                                                    // The rows are refreshed whether or not the deletion
                                                                    // succeeded, so the list shows what the core holds
                                                                    // now; only a failure also shows a status.
                                                                    window->contextsModel_->Reset();
                                                                    if (!deleted)
                                                                        window->ShowCoreStatus();
                                                                });
                            });
                    });
            // Blocks until the menu closes, so the menu can live on the stack and the triggered
            // handler runs while it still exists.
            menu.exec(Truncated(mouseEvent->globalPosition()));
            event->accept();
        }
        // A click never changes the list's selection.
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // A switch during a background move would change the context key, and the queued move
        // would then be dropped, so the double click is ignored until the move has finished.
        if (listedRow && !window->historyMoveInFlight_)
        {
            const std::string key = keys[row];
            // The lambda refers to the local key, so it has to run before Guarded returns. The key
            // itself is a copy and does not depend on the core's list during the switch.
            window->Guarded(
                [window, &key]
                {
                    window->wrenlo_.SetCurrentContextKey(key, true,
                                                         [window](bool loaded)
                                                         {
                                                             if (!loaded)
                                                                 window->ShowCoreStatus();
                                                         });
                });
        }
        return true;
    default:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

} // namespace Talvor::Plugins::Wrenlo

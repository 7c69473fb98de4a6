#pragma once
// The assistant's window, placed by the host bridge in a dock widget: prompt field, status line,
// balance, contexts and history lists, settings. It owns the conversation core and reaches the host
// only through the core's HostCallbacks; everything here runs on the main thread. The list models never
// signal fine-grained changes: every change of the core's data is followed by a full model reset.

#include "Plugins/Wrenlo/Private/QtTextConversions.h"
#include "Plugins/Wrenlo/Private/Wrenlo.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

// The forms, compiled from WrenloDialog.ui and ShowCodeDialog.ui.
namespace Ui
{
class WrenloDialog;
class ShowCodeDialog;
} // namespace Ui

namespace Talvor::Plugins::Wrenlo
{

class PromptTextEditEventFilter;

class WrenloDialog : public QDialog
{
    Q_OBJECT
    // True while a history move runs in the background: until it has finished, a double click on the
    // history is ignored and no prompt chain starts.
    Q_PROPERTY(bool historyMoveInFlight READ IsHistoryMoveInFlight)

public:
    class MessageModel;
    class ContextsModel;
    class MessageDelegate;
    class ContextDelegate;

    // The core reads the saved keys from the settings file (an empty path reads and writes nothing).
    // An empty service address leaves the core its built-in one.
    WrenloDialog(HostCallbacks hostCallbacks, std::wstring_view settingsFilePath, QWidget* parent = nullptr,
                 std::string_view serviceAddress = {});
    ~WrenloDialog() override;

    // Starts the connection checks (a check now, then one every ten seconds); later calls do nothing.
    Q_INVOKABLE void Initialize();

    bool IsHistoryMoveInFlight() const;

    // The host undid or redid the checkpoint of that message: the history follows without running anything.
    void OnHostUndo(int messageId);
    void OnHostRedo(int messageId);
    // A checkpoint record of that message was created (alive) or deleted.
    void OnCheckpointChanged(int messageId, bool alive);

    // The status line shows the text as plain text, normal, red or yellow, and the text is logged.
    void SetStatus(const QString& text);
    void SetError(const QString& text);
    void SetWarning(const QString& text);

    // Asks the service to mark (verify) or unmark the script of that message; ignored while a request is pending.
    void MarkCorrect(int messageId, bool verify);

    QString GetPromptText() const;
    void SetPromptText(QString text);
    void FocusPromptText();
    QString GetUserKeyText() const;
    // Disables "+ New" when the current context has no messages, enables it when it has and allow is set.
    void UpdateDeleteHistoryButton(bool allow);
    // False, with the inputs disabled and the key message shown, when no user key is set.
    bool HasUserKey();

protected:
    // Inside a dock the panel must not hide itself (Escape); a free-standing window closes as usual.
    void reject() override;

private Q_SLOTS:
    void OnButtonCloseClicked() const;
    void OnButtonEvaluateClicked();
    void OnButtonDeleteHistoryClicked();
    void OnButtonTopUpClicked() const;
    void onEnterPressed();
    void onTimerTimeout();
    void checkConnectionFinished();
    void OnUserKeyTextChanged(const QString& value);
    void OnModelQualityChanged(int value);

private:
    void CheckConnection();
    void OnProgress(int value);
    void ShowCoreStatus();
    void UpdateBalance();
    void OnHostUndoRedo(int messageId, bool undone);
    void SetBusyLook(bool busy);
    void ShowPromptOfEntryAfter(int entryIndex);
    void ShowStatus(const QString& text, const char* styleSheet);
    // Runs a slot's work; an exception is logged and shown instead of reaching Qt's event loop.
    void Guarded(const std::function<void()>& work) noexcept;

    bool isBusy_ = false;
    bool isConnected_ = false;
    int failedCheckCount_ = 0;
    std::unique_ptr<Ui::WrenloDialog> ui_;
    QTimer* connectionTimer_ = nullptr;
    MessageModel* messageModel_ = nullptr;
    ContextsModel* contextsModel_ = nullptr;
    Wrenlo wrenlo_;
    bool isInitializing_ = false;
    bool keysValidated_ = false;
    bool readyShown_ = false;
    bool markCorrectInFlight_ = false;
    bool checkInFlight_ = false;
    bool contextsLoaded_ = false;
    // A history move runs on a worker; until it has finished no other move or prompt chain starts.
    bool historyMoveInFlight_ = false;
    std::unique_ptr<PromptTextEditEventFilter> promptFilter_;
};

// The history of the current context: row 0 is "<base state>", row r the prompt of entry r - 1.
class WrenloDialog::MessageModel : public QAbstractListModel
{
public:
    MessageModel(Wrenlo* wrenlo, QObject* parent);
    ~MessageModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Reset();

private:
    Wrenlo* wrenlo_;
};

// The listed contexts in the core's display order, shown by their labels.
class WrenloDialog::ContextsModel : public QAbstractListModel
{
public:
    ContextsModel(Wrenlo* wrenlo, QObject* parent);
    ~ContextsModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Reset();

private:
    Wrenlo* wrenlo_;
};

// Paints the history rows with their state icons and handles presses on the icons, tool tips and the
// double click that moves the current entry. Its parent must be the window.
class WrenloDialog::MessageDelegate : public QStyledItemDelegate
{
public:
    struct IconHit
    {
        QRect rect;
        int kind = 0;
    };

    explicit MessageDelegate(WrenloDialog* parent);
    ~MessageDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Ends a move of the current entry: prompt field, host redraw, history refresh.
    void FinishEntrySelection();

private:
    WrenloDialog* Window() const;
    void ShowCode(int entryIndex) const;
    void SelectEntry(int row);
    void StartBackgroundMove();

    mutable QMap<QModelIndex, QList<IconHit>> iconHits_;
    int selectedEntryIndex_ = -1;
};

// Paints the context rows and handles double click (make current) and the right-click "Delete" menu.
// Its parent must be the window.
class WrenloDialog::ContextDelegate : public QStyledItemDelegate
{
public:
    explicit ContextDelegate(WrenloDialog* parent);
    ~ContextDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    WrenloDialog* Window() const;
};

// The prompt field's filter: Return or Enter without Shift emits enterPressed instead of reaching the
// field; an empty field shows a placeholder. Install it on the field and on the field's viewport.
class PromptTextEditEventFilter : public QObject
{
    Q_OBJECT

public:
    PromptTextEditEventFilter();
    ~PromptTextEditEventFilter() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void enterPressed();
};

// The modal viewer of one history entry's scripts and errors; Return or Enter closes it.
class ShowCodeDialog : public QDialog
{
    Q_OBJECT

public:
    ShowCodeDialog(const QString& text, QWidget* parent);
    ~ShowCodeDialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::ShowCodeDialog> ui_;
};

} // namespace Talvor::Plugins::Wrenlo

/*
 * Runs the chat window on top of the core held in wrenlo_: user actions, timer ticks and host undo
 * or redo notices become calls on the core, and its state is copied back to the widgets and list
 * models. Initialize starts a repeating connection check; one that succeeds enables the prompt and
 * loads the conversations still lacking. A sent prompt enters GenerateCommand, and the progress
 * values that come back through OnProgress hold and then end the busy look. The in-flight and busy
 * flags keep requests of one kind from overlapping. ShowCoreStatus moves the core's status text to
 * the label, and Guarded turns exceptions into red text there.
 */
#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include "Plugins/Wrenlo/Private/ServiceProtocol.h"
#include "ui_ShowCodeDialog.h"
#include "ui_WrenloDialog.h"

#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/TextConversions.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtNetwork/QHostAddress>
#include <QtWidgets/QSplitter>

#include <exception>
#include <utility>

namespace Talvor::Plugins::Wrenlo
{

namespace
{

// The timer ticks every ten seconds whether or not the last reply has come; CheckConnection drops
// a tick while a check is still waiting.
constexpr int ConnectionCheckIntervalMs = 10'000;
// OnProgress treats this value and above as the end of a chain; lower values keep the busy look.
constexpr int ProgressDone = 10;

// The quality names, in the order of the core's model numbers.
const QStringList& ModelQualityNames()
{
    // The position is the value: OnModelQualityChanged stores the combo box index in model_ as it
    // is, and the core's initial 2 selects "Best". Reordering or inserting a name changes which
    // model number a choice sends.
    static const QStringList names{QStringLiteral("Cheap (less intelligent)"), QStringLiteral("Medium"),
                                   QStringLiteral("Best")};
    return names;
}

// Only a page of an https service is opened; plain http is accepted for a service on this machine.
bool IsTrustedPageUrl(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // "localhost" is a name, which QHostAddress does not resolve, so it is compared as text;
    // numeric IPv4 and IPv6 loopback hosts are recognised by isLoopback. Any other host over http
    // is refused.
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

// Builds the widgets, the core and the models but leaves the timer stopped, so connection checks
// begin only with Initialize. An empty serviceAddress selects the core's default endpoint.
WrenloDialog::WrenloDialog(HostCallbacks hostCallbacks, std::wstring_view settingsFilePath, QWidget* parent,
                           std::string_view serviceAddress)
    : QDialog(parent), ui_(std::make_unique<Ui::WrenloDialog>()), connectionTimer_(new QTimer(this)),
      wrenlo_(settingsFilePath,
              serviceAddress.empty() ? std::string(Wrenlo::DefaultServerUrl) : std::string(serviceAddress))
{
    ui_->setupUi(this);
    ui_->promptTextEdit->setPlainText(QStringLiteral("Create a teapot"));
    ui_->progressBar->hide();
    // Service texts are shown as they are, never interpreted as markup.
    ui_->checkingConnectionLabel->setTextFormat(Qt::PlainText);
    ui_->fixAttemptsSpinBox->setValue(wrenlo_.maxFixAttempts_);

    // Adding a widget to a splitter takes it out of its place in the designed layout, so each
    // splitter is then inserted at position 0 to fill the gap. The sizes act as proportions: 100
    // to 300 gives the message list about a quarter of the height.
    auto* historySplitter = new QSplitter(Qt::Vertical, this);
    historySplitter->addWidget(ui_->messagesListView);
    historySplitter->addWidget(ui_->promptTextEdit);
    historySplitter->setSizes({100, 300});
    ui_->tabVBoxLayout1->insertWidget(0, historySplitter);
    auto* listsSplitter = new QSplitter(Qt::Horizontal, this);
    listsSplitter->addWidget(ui_->groupBox_4);
    listsSplitter->addWidget(ui_->groupBox_3);
    listsSplitter->setSizes({100, 400});
    ui_->horizontalLayout->insertWidget(0, listsSplitter);
    // Moving the buttons' group into the splitter resets the dialog's default button.
    ui_->buttonEvaluate->setDefault(true);
    ui_->messagesListView->setAttribute(Qt::WA_AlwaysShowToolTips);

    messageModel_ = new MessageModel(&wrenlo_, this);
    contextsModel_ = new ContextsModel(&wrenlo_, this);
    // Set only after both models exist, because the callback uses their pointers without a check.
    // The core calls it from InvalidateEntries.
    wrenlo_.changedCallback_ = [this]
    {
        messageModel_->Reset();
        contextsModel_->Reset();
    };

    wrenlo_.hostCallbacks_ = std::move(hostCallbacks);

    ui_->messagesListView->setModel(messageModel_);
    ui_->messagesListView->setItemDelegate(new MessageDelegate(this));
    // Without tracking, the viewport gets mouse moves only while a button is held down.
    ui_->messagesListView->viewport()->setMouseTracking(true);
    ui_->contextsListView->setModel(contextsModel_);
    ui_->contextsListView->setItemDelegate(new ContextDelegate(this));

    // One filter watches two objects because a text edit receives its keys itself but is painted
    // on its viewport. The filter belongs to promptFilter_, not to the widgets.
    promptFilter_ = std::make_unique<PromptTextEditEventFilter>();
    ui_->promptTextEdit->installEventFilter(promptFilter_.get());
    ui_->promptTextEdit->viewport()->installEventFilter(promptFilter_.get());
    connect(promptFilter_.get(), &PromptTextEditEventFilter::enterPressed, this,
            &WrenloDialog::OnButtonEvaluateClicked);
    connect(connectionTimer_, &QTimer::timeout, this, [this] { Guarded([this] { CheckConnection(); }); });

    // Filling the widgets must not look like user input. The first item added to an empty combo
    // box becomes current, and if that reached OnModelQualityChanged, model_ would drop from 2 to
    // 0 before setCurrentIndex reads it. The user key would likewise be handed back to the core
    // that supplied it.
    isInitializing_ = true;
    ui_->intelligenceComboBox->addItems(ModelQualityNames());
    ui_->intelligenceComboBox->setCurrentIndex(wrenlo_.model_);
    ui_->tabWidget->setCurrentIndex(0);
    ui_->deleteHistoryButton->setEnabled(false);
    if (!wrenlo_.userKey_.empty())
        ui_->userKeyLineEdit->setText(WideStringToQString(wrenlo_.userKey_));
    isInitializing_ = false;
}

WrenloDialog::~WrenloDialog()
{
    // The filter goes before the widgets it watches.
    ui_->promptTextEdit->removeEventFilter(promptFilter_.get());
    ui_->promptTextEdit->viewport()->removeEventFilter(promptFilter_.get());
}

// Runs work before returning, so a lambda given here may capture locals by reference. Callbacks
// that work passes on to the core run later, outside this guard, and need their own. The inner try
// is there because reporting can throw as well, and an exception leaving a noexcept function ends
// the process.
void WrenloDialog::Guarded(const std::function<void()>& work) noexcept
{
    try
    {
        work();
    }
    catch (const std::exception& exception)
    {
        try
        {
            TALVOR_LOG_ERROR("Unexpected failure: {}", exception.what());
            SetError(QString::fromUtf8(exception.what()));
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
        TALVOR_LOG_ERROR("Unexpected failure");
    }
}

// An active timer marks the dialog as initialised, so repeated calls do nothing. The first check
// is sent at once instead of after the first ten seconds.
void WrenloDialog::Initialize()
{
    if (connectionTimer_->isActive())
        return;
    connectionTimer_->start(ConnectionCheckIntervalMs);
    Guarded([this] { CheckConnection(); });
}

bool WrenloDialog::IsHistoryMoveInFlight() const
{
    return historyMoveInFlight_;
}

// Escape leads here. When the dialog is embedded in another widget it is not a window, and hiding
// it would leave a hole in its host, so the request is ignored.
void WrenloDialog::reject()
{
    if (isWindow())
        QDialog::reject();
}

void WrenloDialog::OnButtonCloseClicked() const
{
    if (wrenlo_.hostCallbacks_.HideDialog)
        wrenlo_.hostCallbacks_.HideDialog();
}

// Serves the button and the Enter key alike. Enter still works while the button is hidden, so the
// busy test here is what keeps a second chain from starting.
void WrenloDialog::OnButtonEvaluateClicked()
{
    if (isBusy_ || historyMoveInFlight_)
    {
        TALVOR_LOG_INFO("Already working, don't start another chain");
        return;
    }
    Guarded(
        [this]
        {
            SetStatus(QStringLiteral("Working, please wait..."));
            std::wstring prompt = QStringToWideString(ui_->promptTextEdit->toPlainText());
            ui_->promptTextEdit->clear();

            ui_->progressBar->setValue(1);
            SetBusyLook(true);
            ShowCoreStatus();
            messageModel_->Reset();

            try
            {
                auto& getFeatures = wrenlo_.hostCallbacks_.GetFeatures;
                // The whole map is replaced for each prompt, so entries from an earlier one do not
                // linger; without a host callback it becomes empty.
                wrenlo_.features_ = getFeatures ? getFeatures() : std::unordered_map<std::string, std::string>();
                // Returns before the chain is finished; the remaining steps arrive through
                // OnProgress. The three false flags mark a new user prompt: not a fix, not a
                // no-op, not an error report.
                wrenlo_.GenerateCommand(
                    std::move(prompt), [this](std::int32_t value) { OnProgress(value); }, false, false, false);
            }
            catch (...)
            {
                // The chain did not start, so no progress will end the busy look.
                if (isBusy_)
                    OnProgress(ProgressDone);
                // Guarded shows the exception text after OnProgress has shown the core's status,
                // so the exception is what stays visible.
                throw;
            }
            ShowCoreStatus();
            messageModel_->Reset();
        });
}

// Calls StartNewContext and sends no DeleteHistories request. The button state is then taken from
// the messages of whatever context is current.
void WrenloDialog::OnButtonDeleteHistoryClicked()
{
    Guarded(
        [this]
        {
            wrenlo_.StartNewContext();
            ui_->deleteHistoryButton->setEnabled(!wrenlo_.GetCurrentContextMessages().empty());
        });
}

void WrenloDialog::OnButtonTopUpClicked() const
{
    // The key is the account's credential: it is encoded as one query value and never logged.
    const std::string key = ui_->userKeyLineEdit->text().toUtf8().toStdString();
    const std::string address = wrenlo_.ServerUrl() + "/top_up?user_key=" + EncodeUrlValue(key);
    const QUrl url(QString::fromUtf8(address), QUrl::TolerantMode);
    // The address starts with the service address given to the constructor, so this test keeps the
    // key from going over plain http to another machine.
    if (!IsTrustedPageUrl(url))
    {
        TALVOR_LOG_WARNING("The top-up page is only opened over https");
        return;
    }
    QDesktopServices::openUrl(url);
}

void WrenloDialog::onEnterPressed()
{
    OnButtonEvaluateClicked();
}

void WrenloDialog::onTimerTimeout()
{
    Guarded([this] { CheckConnection(); });
}

// Lets one check run at a time. Without a user key nothing is sent; input is disabled and the
// reminder is shown again at each tick until a key is set. Key validation is requested until a
// check has succeeded with a key present.
void WrenloDialog::CheckConnection()
{
    if (checkInFlight_)
        return;
    if (wrenlo_.userKey_.empty())
    {
        ui_->promptTextEdit->setEnabled(false);
        ui_->buttonEvaluate->setEnabled(false);
        SetError(QStringLiteral("Please enter your user key in Settings tab"));
        return;
    }
    checkInFlight_ = true;
    // Taken when the check is sent, to number the failures in a row: the first failure after a
    // good connection sets the count to 1, the next one finds false here and makes it 2.
    const bool wasConnected = isConnected_;
    wrenlo_.CheckConnection(
        [this, wasConnected](bool connected)
        {
            isConnected_ = connected;
            if (!connected)
                failedCheckCount_ = wasConnected ? 1 : failedCheckCount_ + 1;
            checkConnectionFinished();
        },
        !keysValidated_);
}

void WrenloDialog::checkConnectionFinished()
{
    if (!checkInFlight_)
        return;
    // Cleared before the guarded work, so an exception in that work cannot block all later checks.
    checkInFlight_ = false;
    Guarded(
        [this]
        {
            if (!isConnected_)
            {
                ui_->promptTextEdit->setEnabled(false);
                ui_->buttonEvaluate->setEnabled(false);
                SetStatus(QStringLiteral("Checking connection (attempt %1)...").arg(failedCheckCount_));
                // A reason left by the core replaces the attempt text just set; with no message
                // there, the attempt text stays.
                ShowCoreStatus();
                // The first successful check after this one says so again.
                readyShown_ = false;
                return;
            }
            ui_->promptTextEdit->setEnabled(true);
            ui_->buttonEvaluate->setEnabled(true);
            if (!readyShown_)
            {
                // While a chain runs, its own status stays.
                if (!isBusy_)
                    SetStatus(QStringLiteral("Ready"));
                readyShown_ = true;
            }
            // The key may have been emptied while the reply was on its way; keysValidated_ is then
            // left as it was.
            if (!wrenlo_.userKey_.empty())
            {
                keysValidated_ = true;
                UpdateBalance();
            }
            if (wrenlo_.GetCurrentContextMessages().empty() && !wrenlo_.contextKey_.empty())
            {
                // Reached when a context key is known but its messages are not, as after a start
                // with a saved key. A failed load leaves the messages empty, so the next
                // successful check tries again.
                wrenlo_.LoadCurrentContextFromServer(
                    [this](bool loaded)
                    {
                        if (loaded)
                            ui_->deleteHistoryButton->setEnabled(!wrenlo_.GetCurrentContextMessages().empty());
                        else
                            ShowCoreStatus();
                    });
            }
            // A context loaded on its own (the saved current one) does not stand for the list.
            if (!contextsLoaded_ && wrenlo_.GetContextKeys().empty())
            {
                wrenlo_.LoadContextsFromServer(
                    [this](bool loaded)
                    {
                        if (!loaded)
                            return;
                        contextsModel_->Reset();
                        ui_->deleteHistoryButton->setEnabled(!wrenlo_.GetCurrentContextMessages().empty());
                        // Set only on success: a failed load can be repeated by a later check,
                        // while an account with an empty list is not asked again every ten
                        // seconds.
                        contextsLoaded_ = true;
                    });
            }
        });
}

void WrenloDialog::OnUserKeyTextChanged(const QString& value)
{
    if (isInitializing_)
        return;
    Guarded([this, &value] { wrenlo_.SetUserKey(QStringToWideString(value)); });
}

void WrenloDialog::OnModelQualityChanged(int value)
{
    if (isInitializing_)
        return;
    wrenlo_.model_ = value;
}

// The progress bar and the evaluate button take turns. Both lists are disabled so that the user
// cannot pick another entry or context in them during a chain; the prompt field is left alone, so
// the next prompt can be typed meanwhile.
void WrenloDialog::SetBusyLook(bool busy)
{
    isBusy_ = busy;
    ui_->progressBar->setVisible(busy);
    ui_->buttonEvaluate->setVisible(!busy);
    ui_->messagesListView->setEnabled(!busy);
    ui_->contextsListView->setEnabled(!busy);
    ui_->deleteHistoryButton->setEnabled(!busy && !wrenlo_.GetCurrentContextMessages().empty());
}

// Has its own guard because the core calls it long after the click handler has returned. A value
// of 7 keeps the busy look; 10 ends it and refreshes the balance. A chain that failed to start is
// ended through here too.
void WrenloDialog::OnProgress(int value)
{
    Guarded(
        [this, value]
        {
            ui_->progressBar->setValue(value);
            if (value >= ProgressDone)
            {
                SetBusyLook(false);
                UpdateBalance();
            }
            else
            {
                SetBusyLook(true);
            }
            ShowCoreStatus();
            messageModel_->Reset();
        });
}

void WrenloDialog::ShowStatus(const QString& text, const char* styleSheet)
{
    ui_->checkingConnectionLabel->setText(text);
    ui_->checkingConnectionLabel->setStyleSheet(QString::fromLatin1(styleSheet));
}

void WrenloDialog::SetStatus(const QString& text)
{
    // The empty style sheet removes the red or yellow of an earlier message.
    ShowStatus(text, "");
    TALVOR_LOG_INFO(L"{}", QStringToWideString(text));
}

void WrenloDialog::SetError(const QString& text)
{
    ShowStatus(text, "QLabel { color : red; }");
    TALVOR_LOG_ERROR(L"{}", QStringToWideString(text));
}

void WrenloDialog::SetWarning(const QString& text)
{
    ShowStatus(text, "QLabel { color : yellow; }");
    TALVOR_LOG_WARNING(L"{}", QStringToWideString(text));
}

// Shows a core message once and consumes it. Were it left in place, the next call would put it
// over newer text such as "Working, please wait...". An empty message changes nothing.
void WrenloDialog::ShowCoreStatus()
{
    CoreStatus& status = wrenlo_.status_;
    if (status.message.empty())
        return;
    const QString text = QString::fromStdString(status.message);
    switch (status.level)
    {
    case CoreStatusLevel::Success:
        SetStatus(text);
        break;
    case CoreStatusLevel::Error:
        SetError(text);
        break;
    case CoreStatusLevel::Warning:
        SetWarning(text);
        break;
    }
    status.message.clear();
    // Error is the resting level, so a later message stored without a level appears in red.
    status.level = CoreStatusLevel::Error;
}

void WrenloDialog::UpdateBalance()
{
    ui_->topUpButton->setText(QStringLiteral("$%1 remaining").arg(WideStringToQString(wrenlo_.balance_)));
}

void WrenloDialog::OnHostUndo(int messageId)
{
    Guarded([this, messageId] { OnHostUndoRedo(messageId, true); });
}

void WrenloDialog::OnHostRedo(int messageId)
{
    Guarded([this, messageId] { OnHostUndoRedo(messageId, false); });
}

void WrenloDialog::OnHostUndoRedo(int messageId, bool undone)
{
    const int entryIndex = wrenlo_.FindEntryIndexOfMessage(messageId);
    // The host can report a message that belongs to no entry of the current context; the position
    // and the prompt field then stay as they are.
    if (entryIndex == -1)
        return;
    // Undoing entry 3 makes entry 2 current, and redoing it makes 3 current again; undoing entry 0
    // gives -1, the lowest value the core accepts. Execute is false because the host has already
    // made the move.
    wrenlo_.SetCurrentEntryIndex(undone ? entryIndex - 1 : entryIndex, false);
    messageModel_->Reset();
    ShowPromptOfEntryAfter(wrenlo_.currentEntryIndex_);
}

// Offers the prompt that would come next from this position: after entry 3 is undone, entry 2 is
// current and the prompt of entry 3 returns to the field. At the last entry nothing follows and
// the field is cleared. Either way, text typed there is replaced.
void WrenloDialog::ShowPromptOfEntryAfter(int entryIndex)
{
    const auto entries = wrenlo_.GetEntries();
    if (entryIndex + 1 >= 0 && entryIndex + 1 < entries.size())
        ui_->promptTextEdit->setPlainText(WideStringToQString(entries[entryIndex + 1].prompt));
    else
        ui_->promptTextEdit->clear();
}

void WrenloDialog::OnCheckpointChanged(int messageId, bool alive)
{
    Guarded(
        [this, messageId, alive]
        {
            wrenlo_.SetMessageCheckpoint(messageId, alive);
            messageModel_->Reset();
            ui_->messagesListView->viewport()->update();
        });
}

// A call made while another mark is waiting is dropped without notice. The core throws when no
// context with messages is current; the flag is then released, since no callback will do it, and
// the exception goes on to the caller, who must handle it.
void WrenloDialog::MarkCorrect(int messageId, bool verify)
{
    if (markCorrectInFlight_)
        return;
    markCorrectInFlight_ = true;
    try
    {
        wrenlo_.MarkCorrect(
            messageId,
            [this](bool marked)
            {
                markCorrectInFlight_ = false;
                if (!marked)
                    ShowCoreStatus();
            },
            verify);
    }
    catch (...)
    {
        markCorrectInFlight_ = false;
        throw;
    }
}

QString WrenloDialog::GetPromptText() const
{
    return ui_->promptTextEdit->toPlainText();
}

void WrenloDialog::SetPromptText(QString text)
{
    ui_->promptTextEdit->setPlainText(text);
}

void WrenloDialog::FocusPromptText()
{
    ui_->promptTextEdit->setFocus();
}

QString WrenloDialog::GetUserKeyText() const
{
    return ui_->userKeyLineEdit->text();
}

// Allow can only switch the button on: with messages present, false leaves it as it is. Without
// messages it is switched off whatever allow says.
void WrenloDialog::UpdateDeleteHistoryButton(bool allow)
{
    const bool hasMessages = !wrenlo_.GetCurrentContextMessages().empty();
    if (!hasMessages)
        ui_->deleteHistoryButton->setEnabled(false);
    else if (allow)
        ui_->deleteHistoryButton->setEnabled(true);
}

// More than a query: without a key it also disables input and shows the reminder. The next
// successful connection check enables input again.
bool WrenloDialog::HasUserKey()
{
    if (!wrenlo_.userKey_.empty())
        return true;
    ui_->promptTextEdit->setEnabled(false);
    ui_->buttonEvaluate->setEnabled(false);
    SetError(QStringLiteral("Please enter your user key in Settings tab"));
    return false;
}

PromptTextEditEventFilter::PromptTextEditEventFilter() = default;

PromptTextEditEventFilter::~PromptTextEditEventFilter() = default;

bool PromptTextEditEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
    {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const bool isEnter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
        // Return and keypad Enter send the prompt, and returning true keeps the line break out of
        // the text. With Shift held the event passes on, and the field inserts a new line.
        if (isEnter && !keyEvent->modifiers().testFlag(Qt::ShiftModifier))
        {
            Q_EMIT enterPressed();
            return true;
        }
    }
    else if (event->type() == QEvent::Paint)
    {
        auto* viewport = qobject_cast<QWidget*>(watched);
        // Paint events of the text edit itself also come through here. Its parent is no text edit,
        // so the cast gives null and they pass on; only the viewport's own event leads to the
        // hint.
        auto* field = viewport ? qobject_cast<QTextEdit*>(viewport->parentWidget()) : nullptr;
        if (field && field->viewport() == viewport && field->toPlainText().isEmpty())
        {
            QPainter painter(viewport);
            painter.setPen(Qt::black);
            painter.drawText(QRect(QPoint(0, 0), field->size()), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("What shall I do next?"));
            // The field's own painting, caret included, is skipped while the hint is shown.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

ShowCodeDialog::ShowCodeDialog(const QString& text, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ShowCodeDialog>())
{
    ui_->setupUi(this);
    setWindowTitle(tr("Wrenlo entry code"));
    // Plain text keeps angle brackets in the code visible instead of reading them as markup.
    ui_->textEdit->setPlainText(text);
}

ShowCodeDialog::~ShowCodeDialog() = default;

// Gets the keys that the focused child has not accepted. Enter closes the dialog as accepted
// whichever button is the default; other keys, Escape among them, keep their usual dialog meaning.
void ShowCodeDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace Talvor::Plugins::Wrenlo

/*
 * Builds a window with two tabs: one shows the contexts list beside the history list, prompt
 * field, run button, progress bar and status label, the other the account and functionality
 * settings. setupUi creates the widgets and gives them their starting values, calls retranslateUi
 * for the visible texts and connects five widget signals to slots of the dialog last. So the texts
 * find their widgets and tabs in place, and no starting value reaches a slot. From then on control
 * flows from the widgets through these signals, and the code that holds this object works on the
 * widgets through the public pointers.
 */
#pragma once
// The assistant window's form: the widget tree, its texts (translation context "WrenloDialog") and the
// form's own signal connections. setupUi builds everything on the given dialog; the widgets are owned
// by Qt's parent chain, this object only keeps pointers to them.

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace Talvor::Plugins::Wrenlo
{

// Destroying this object leaves the widgets alive, because it has no destructor and its pointers
// own nothing.
class WrenloDialogUi
{
public:
    // All pointers are null until setupUi has run and dangle once the dialog has been destroyed,
    // so they may be used only in between.
    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* commandsAndHistoryTab = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    // The number suffixes don't follow the screen order: groupBox_4 holds the contexts, groupBox_3
    // the history and prompt, groupBox_2 the account and groupBox the functionality settings.
    QGroupBox* groupBox_4 = nullptr;
    QVBoxLayout* tabVBoxLayout3 = nullptr;
    QPushButton* deleteHistoryButton = nullptr;
    QListView* contextsListView = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QVBoxLayout* tabVBoxLayout1 = nullptr;
    QListView* messagesListView = nullptr;
    QTextEdit* promptTextEdit = nullptr;
    QPushButton* buttonEvaluate = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* checkingConnectionLabel = nullptr;
    QWidget* settingsTab = nullptr;
    QVBoxLayout* tabVBoxLayout2 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QFormLayout* formLayout_3 = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* userKeyLineEdit = nullptr;
    QLabel* label_5 = nullptr;
    QPushButton* topUpButton = nullptr;
    QGroupBox* groupBox = nullptr;
    QFormLayout* formLayout_2 = nullptr;
    QLabel* label = nullptr;
    QComboBox* intelligenceComboBox = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* fixAttemptsSpinBox = nullptr;
    QLabel* label_3 = nullptr;
    QSpinBox* maxHistorySpinBox = nullptr;

    // The dialog must offer the slots that the form connects by signature.
    void setupUi(QDialog* dialog)
    {
        // A name that the caller has already given stays, so lookups and style sheet rules that
        // use it keep working.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("WrenloDialog");
        dialog->resize(438, 404);
        dialog->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));

        // Passing the dialog to the constructor installs this as the dialog's top layout, so the
        // tab widget added at the end follows every resize.
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(2);
        verticalLayout->setContentsMargins(2, 2, 2, 2);
        tabWidget = new QTabWidget(dialog);
        tabWidget->setObjectName("tabWidget");

        // Created without a parent: until addTab hands the page to the tab widget, nothing owns
        // it.
        commandsAndHistoryTab = new QWidget();
        commandsAndHistoryTab->setObjectName("commandsAndHistoryTab");
        horizontalLayout = new QHBoxLayout(commandsAndHistoryTab);
        horizontalLayout->setObjectName("horizontalLayout");
        horizontalLayout->setSpacing(2);
        horizontalLayout->setContentsMargins(2, 2, 2, 2);

        groupBox_4 = new QGroupBox(commandsAndHistoryTab);
        groupBox_4->setObjectName("groupBox_4");
        tabVBoxLayout3 = new QVBoxLayout(groupBox_4);
        tabVBoxLayout3->setObjectName("tabVBoxLayout3");
        tabVBoxLayout3->setSpacing(2);
        tabVBoxLayout3->setContentsMargins(0, 2, 0, 2);
        deleteHistoryButton = new QPushButton(groupBox_4);
        deleteHistoryButton->setObjectName("deleteHistoryButton");
        tabVBoxLayout3->addWidget(deleteHistoryButton);
        contextsListView = new QListView(groupBox_4);
        contextsListView->setObjectName("contextsListView");
        contextsListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Each click toggles one row and leaves the others as they are, so several contexts can be
        // selected at once. The history list keeps Qt's default of a single selection.
        contextsListView->setSelectionMode(QAbstractItemView::MultiSelection);
        // Lays the rows out again when the view's width changes; otherwise wrapped rows would keep
        // positions worked out for the old width.
        contextsListView->setResizeMode(QListView::Adjust);
        contextsListView->setWordWrap(true);
        tabVBoxLayout3->addWidget(contextsListView);
        horizontalLayout->addWidget(groupBox_4);

        groupBox_3 = new QGroupBox(commandsAndHistoryTab);
        groupBox_3->setObjectName("groupBox_3");
        tabVBoxLayout1 = new QVBoxLayout(groupBox_3);
        tabVBoxLayout1->setObjectName("tabVBoxLayout1");
        tabVBoxLayout1->setSpacing(2);
        tabVBoxLayout1->setContentsMargins(0, 2, 0, 2);
        messagesListView = new QListView(groupBox_3);
        messagesListView->setObjectName("messagesListView");
        messagesListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        messagesListView->setResizeMode(QListView::Adjust);
        tabVBoxLayout1->addWidget(messagesListView);
        promptTextEdit = new QTextEdit(groupBox_3);
        promptTextEdit->setObjectName("promptTextEdit");
        // The prompt field and the run button start disabled, so nothing can be entered or run
        // until the dialog enables them.
        promptTextEdit->setEnabled(false);
        // With a vertical policy of Preferred, the field leaves spare height to the history list
        // above, which is Expanding by default.
        promptTextEdit->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
        // Pasted text loses its formatting, so the field holds only plain text.
        promptTextEdit->setAcceptRichText(false);
        tabVBoxLayout1->addWidget(promptTextEdit);
        buttonEvaluate = new QPushButton(groupBox_3);
        buttonEvaluate->setObjectName("buttonEvaluate");
        buttonEvaluate->setEnabled(false);
        // Return in a child that doesn't consume the key clicks this button, provided it is
        // visible and enabled. Another push button that has the focus takes over the default role
        // meanwhile.
        buttonEvaluate->setDefault(true);
        tabVBoxLayout1->addWidget(buttonEvaluate);
        progressBar = new QProgressBar(groupBox_3);
        progressBar->setObjectName("progressBar");
        // The minimum stays at Qt's 0, so the range is 0 to 10 and the starting value of 1 fills a
        // tenth of the bar.
        progressBar->setMaximum(10);
        progressBar->setValue(1);
        progressBar->setTextVisible(false);
        tabVBoxLayout1->addWidget(progressBar);
        checkingConnectionLabel = new QLabel(groupBox_3);
        checkingConnectionLabel->setObjectName("checkingConnectionLabel");
        // The fixed vertical policy holds the label at the height its text asks for, so spare
        // height goes to the widgets above it.
        checkingConnectionLabel->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
        checkingConnectionLabel->setAlignment(Qt::AlignCenter);
        tabVBoxLayout1->addWidget(checkingConnectionLabel);
        horizontalLayout->addWidget(groupBox_3);
        // Makes the tab widget the owner of the page. The title stays empty until retranslateUi
        // sets it.
        tabWidget->addTab(commandsAndHistoryTab, QString());

        settingsTab = new QWidget();
        settingsTab->setObjectName("settingsTab");
        tabVBoxLayout2 = new QVBoxLayout(settingsTab);
        tabVBoxLayout2->setObjectName("tabVBoxLayout2");
        tabVBoxLayout2->setSpacing(4);
        tabVBoxLayout2->setContentsMargins(4, 4, 4, 4);

        groupBox_2 = new QGroupBox(settingsTab);
        groupBox_2->setObjectName("groupBox_2");
        formLayout_3 = new QFormLayout(groupBox_2);
        formLayout_3->setObjectName("formLayout_3");
        label_4 = new QLabel(groupBox_2);
        label_4->setObjectName("label_4");
        // Rows are numbered by hand, with label and field sharing a number. QFormLayout refuses a
        // widget for an occupied cell, so a row inserted in between means renumbering those after
        // it.
        formLayout_3->setWidget(0, QFormLayout::LabelRole, label_4);
        userKeyLineEdit = new QLineEdit(groupBox_2);
        userKeyLineEdit->setObjectName("userKeyLineEdit");
        // Hides the characters on screen only: text() and the textChanged signal still deliver the
        // real key.
        userKeyLineEdit->setEchoMode(QLineEdit::Password);
        formLayout_3->setWidget(0, QFormLayout::FieldRole, userKeyLineEdit);
        label_5 = new QLabel(groupBox_2);
        label_5->setObjectName("label_5");
        formLayout_3->setWidget(1, QFormLayout::LabelRole, label_5);
        topUpButton = new QPushButton(groupBox_2);
        topUpButton->setObjectName("topUpButton");
        formLayout_3->setWidget(1, QFormLayout::FieldRole, topUpButton);
        tabVBoxLayout2->addWidget(groupBox_2);

        groupBox = new QGroupBox(settingsTab);
        groupBox->setObjectName("groupBox");
        // Expanding lets this group take the spare height of the page, so the account group above
        // stays compact.
        groupBox->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
        formLayout_2 = new QFormLayout(groupBox);
        formLayout_2->setObjectName("formLayout_2");
        label = new QLabel(groupBox);
        label->setObjectName("label");
        formLayout_2->setWidget(0, QFormLayout::LabelRole, label);
        // Has no items yet, so its current index is -1. The first item added after setupUi moves
        // the index to 0 and thereby calls OnModelQualityChanged, unless signals are blocked.
        intelligenceComboBox = new QComboBox(groupBox);
        intelligenceComboBox->setObjectName("intelligenceComboBox");
        formLayout_2->setWidget(0, QFormLayout::FieldRole, intelligenceComboBox);
        label_2 = new QLabel(groupBox);
        label_2->setObjectName("label_2");
        formLayout_2->setWidget(1, QFormLayout::LabelRole, label_2);
        fixAttemptsSpinBox = new QSpinBox(groupBox);
        fixAttemptsSpinBox->setObjectName("fixAttemptsSpinBox");
        // Fits Qt's default range of 0 to 99, which also limits what the user can enter here.
        fixAttemptsSpinBox->setValue(3);
        formLayout_2->setWidget(1, QFormLayout::FieldRole, fixAttemptsSpinBox);
        label_3 = new QLabel(groupBox);
        label_3->setObjectName("label_3");
        formLayout_2->setWidget(2, QFormLayout::LabelRole, label_3);
        maxHistorySpinBox = new QSpinBox(groupBox);
        maxHistorySpinBox->setObjectName("maxHistorySpinBox");
        // Set before the value, because a spin box clamps to its current range: with the default
        // maximum of 99, a starting value of 200 would become 99.
        maxHistorySpinBox->setMaximum(9999);
        maxHistorySpinBox->setValue(50);
        formLayout_2->setWidget(2, QFormLayout::FieldRole, maxHistorySpinBox);
        tabVBoxLayout2->addWidget(groupBox);
        tabWidget->addTab(settingsTab, QString());

        verticalLayout->addWidget(tabWidget);

        // Must follow both addTab calls, since the tab titles are set by looking up the index of
        // each page.
        retranslateUi(dialog);
        // The signatures are matched as text at run time, because a plain QDialog pointer doesn't
        // know these slots. Renaming a slot still compiles, but the connection then fails with
        // just a logged warning and the widget does nothing. Private slots work too, and a const
        // QString& parameter matches QString.
        QObject::connect(buttonEvaluate, SIGNAL(clicked()), dialog, SLOT(OnButtonEvaluateClicked()));
        QObject::connect(deleteHistoryButton, SIGNAL(clicked()), dialog, SLOT(OnButtonDeleteHistoryClicked()));
        QObject::connect(userKeyLineEdit, SIGNAL(textChanged(QString)), dialog, SLOT(OnUserKeyTextChanged(QString)));
        QObject::connect(topUpButton, SIGNAL(clicked()), dialog, SLOT(OnButtonTopUpClicked()));
        QObject::connect(intelligenceComboBox, SIGNAL(currentIndexChanged(int)), dialog,
                         SLOT(OnModelQualityChanged(int)));

        tabWidget->setCurrentIndex(0);
        // Looks for slots named on_, object name, underscore, signal. The slots connected above
        // don't have that form, so none of them is connected twice.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Can run again after a language change, but it also puts back the starting texts of the
    // status label and the top-up button, so the current status and balance must then be shown
    // again. A text without a translation appears as written here.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("WrenloDialog", "Wrenlo"));
        groupBox_4->setTitle(QCoreApplication::translate("WrenloDialog", "Strategies"));
        // The object name and the slot speak of deleting history, while the user sees "+ New".
        deleteHistoryButton->setText(QCoreApplication::translate("WrenloDialog", "+ New"));
        groupBox_3->setTitle(QCoreApplication::translate("WrenloDialog", "Commands"));
        buttonEvaluate->setText(QCoreApplication::translate("WrenloDialog", "Do It"));
        checkingConnectionLabel->setText(QCoreApplication::translate("WrenloDialog", "Checking connection..."));
        // indexOf finds the page wherever it stands, so the titles stay right if the tabs change
        // order.
        tabWidget->setTabText(tabWidget->indexOf(commandsAndHistoryTab),
                              QCoreApplication::translate("WrenloDialog", "Command Execution"));
        groupBox_2->setTitle(QCoreApplication::translate("WrenloDialog", "Account"));
        label_4->setText(QCoreApplication::translate("WrenloDialog", "User Key:"));
        userKeyLineEdit->setToolTip(QCoreApplication::translate(
            "WrenloDialog",
            "Required user key provided to you by Talvor. You can request one on our Discord channel."));
        label_5->setText(QCoreApplication::translate("WrenloDialog", "Top Up:"));
        // A placeholder until a real balance is written over it; the button shows the amount and
        // opens the top-up when clicked.
        topUpButton->setText(QCoreApplication::translate("WrenloDialog", "$0.0 remaining"));
        groupBox->setTitle(QCoreApplication::translate("WrenloDialog", "Functionality"));
        label->setText(QCoreApplication::translate("WrenloDialog", "Intelligence Quality:"));
        label_2->setText(QCoreApplication::translate("WrenloDialog", "Fix Attempts:"));
        label_3->setText(QCoreApplication::translate("WrenloDialog", "Max. History Size:"));
        tabWidget->setTabText(tabWidget->indexOf(settingsTab), QCoreApplication::translate("WrenloDialog", "Settings"));
    }
};

} // namespace Talvor::Plugins::Wrenlo

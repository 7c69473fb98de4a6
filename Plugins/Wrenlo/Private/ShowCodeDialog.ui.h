/*
 * Builds the viewer's widgets into a dialog that the caller supplies. setupUi creates and names
 * the layout, the text field and the label, then calls retranslateUi for the visible texts;
 * retranslateUi creates nothing and can be called again alone when the language changes.
 */
#pragma once
// The code viewer's form: a read-only text field above the hint "Press Enter to close" (translation
// context "ShowCodeDialog"). The widgets are owned by Qt's parent chain.

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace Talvor::Plugins::Wrenlo
{

class ShowCodeDialogUi
{
public:
    // The three pointers are null until setupUi has run, so retranslateUi, which writes through
    // label, needs that call first.
    QVBoxLayout* verticalLayout = nullptr;
    QTextEdit* textEdit = nullptr;
    QLabel* label = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("ShowCodeDialog");
        dialog->resize(438, 404);
        dialog->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(2);
        verticalLayout->setContentsMargins(2, 2, 2, 2);
        textEdit = new QTextEdit(dialog);
        textEdit->setObjectName("textEdit");
        textEdit->setReadOnly(true);
        verticalLayout->addWidget(textEdit);
        label = new QLabel(dialog);
        label->setObjectName("label");
        label->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(label);

        retranslateUi(dialog);
        // connectSlotsByName finds child widgets by object name, so it comes after the names are
        // set.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("ShowCodeDialog", "Wrenlo"));
        label->setText(QCoreApplication::translate("ShowCodeDialog", "Press Enter to close"));
    }
};

} // namespace Talvor::Plugins::Wrenlo

/*
 * Shows the USB debugging steps as four tabs, one per Android version range, taken from the fixed
 * table in tabs(). Each tab has a button and a page of step labels. A button switches pages by
 * passing its 1-based number as a string to setCurrentIndex, which also disables the current tab's
 * button. languageChanged fills in every text, so the constructor makes the widgets first and
 * calls it last.
 */
#include "EnableUsbDebuggingViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

// Built once, on the first call, and then shared; a tab's step count sets how many labels its page
// gets.
const std::array<EnableUsbDebuggingViewController::Tab, 4> &EnableUsbDebuggingViewController::tabs()
{
    static const std::array<Tab, 4> table = {{
        {"For Android 2.3 or earlier",
         {"1. Enter \"Settings\"", "2. Applications", "3. \"Developer\"", "4. \"USB debugging\""}},
        {"For Android 3.0 to 4.1", {"1. Enter \"Settings\"", "2. Applications", "3. \"Developer\""}},
        {"For Android 4.2 to 5.2",
         {"1. Enter \"Settings\" > \"About Phone\"",
          "2. Tab \"Build Number\" rapid succession > 7 time in rapid succession > \"Back\"", "3. \"Developer\"",
          "4. \"USB debugging\""}},
        {"For Android 6.0 or newer",
         {"1. Enter \"Settings\" > \"About Phone\"", "2. Click the \"Software info\" option",
          "3. Tab \"Builder number\" 7 time in rapid succession > \"Back\"", "4. \"Developer options\"",
          "5. Turn on \"Developer options\" > \"USB debugging\""}},
    }};
    return table;
}

EnableUsbDebuggingViewController::EnableUsbDebuggingViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("EnableUsbDebuggingView"));
    title_ = SvStyle::heading(QStringLiteral("usbDebuggingTitle"));
    title_->setAlignment(Qt::AlignCenter);

    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(8);
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("usbDebuggingTabs"));
    // Tabs are named by a 1-based number, so i = 0 gives "1". The name is used in the object names
    // and captured by the button's click handler.
    for (size_t i = 0; i < tabs().size(); i++) {
        const QString tab = QString::number(i + 1);
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("tabButton_") + tab);
        button->setProperty("role", QStringLiteral("tab"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, tab] { setCurrentIndex(tab); });
        buttons_[i] = button;
        tabRow->addWidget(button, 1);

        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tab_") + tab);
        auto *steps = new QVBoxLayout(page);
        steps->setContentsMargins(24, 20, 24, 20);
        steps->setSpacing(14);
        // One label per step, kept in stepLabels_ so languageChanged can set their text.
        for (qsizetype s = 0; s < tabs()[i].steps.size(); s++) {
            QLabel *step = SvStyle::text(QStringLiteral("step_%1_%2").arg(tab).arg(s + 1));
            stepLabels_[i].append(step);
            steps->addWidget(step);
        }
        steps->addStretch(1);
        pages_->addWidget(page);
    }
    pages_->setStyleSheet(QStringLiteral(
        "QStackedWidget#usbDebuggingTabs { background: #F7F9F5; border: 1px solid #E1E7DC; border-radius: 6px; }"));

    QVBoxLayout *column = SvStyle::centredColumn(this, 900);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addLayout(tabRow);
    column->addWidget(pages_);
    pages_->setMinimumHeight(250);
    // Starting on tab 1 also disables its button.
    setCurrentIndex(QStringLiteral("1"));
    languageChanged();
}

// Takes a 1-based number as a string, so "4" shows page 3. Text that is not a number, or out of
// range such as "0" or "5", is ignored. Every button except the current one is enabled.
void EnableUsbDebuggingViewController::setCurrentIndex(const QString &tab)
{
    bool ok = false;
    int index = tab.toInt(&ok) - 1;
    if (!ok || index < 0 || index >= int(buttons_.size()))
        return;
    pages_->setCurrentIndex(index);
    for (int i = 0; i < int(buttons_.size()); i++)
        buttons_[i]->setEnabled(i != index);
}

// The inverse of setCurrentIndex: page 0 reads as "1".
QString EnableUsbDebuggingViewController::currentTab() const
{
    return QString::number(pages_->currentIndex() + 1);
}

// Button captions go through SvTr and step texts through SvCommon::localized, one text for each
// label the constructor made.
void EnableUsbDebuggingViewController::languageChanged()
{
    title_->setText(SvTr("Please follow the steps to enable USB debugging to continue"));
    for (size_t i = 0; i < tabs().size(); i++) {
        buttons_[i]->setText(SvStyle::buttonText(SvTr(tabs()[i].button)));
        for (qsizetype s = 0; s < stepLabels_[i].size(); s++)
            stepLabels_[i][s]->setText(SvCommon::localized(tabs()[i].steps[s]));
    }
}

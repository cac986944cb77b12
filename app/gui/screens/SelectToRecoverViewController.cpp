/*
 * Builds the category selection screen: one check box per entry of SvCategoryChoice::categories in
 * a two-column panel, a tri-state select-all box above them and a Next button that hands mask_ to
 * the delegate. A category click recomputes mask_ and then derives the select-all state from it. A
 * select-all click sets every box and then recomputes mask_. SvCategoryChoice supplies each rule,
 * so the screen only moves states between the boxes and mask_, which starts at 255 with every box
 * checked.
 */
#include "SelectToRecoverViewController.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvCategoryChoice.h"
#include "SvStyle.h"
#include "platform/SvCommon.h"
#include "screens/SvDeviceLabel.h"

namespace {

/* The select-all box: a click follows the category screen's rule (mixed
 * and off turn on, on turns off) instead of cycling through mixed. */
class SelectAllBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // QCheckBox calls nextCheckState on a user click before emitting clicked, so selectAllClicked
    // already reads the state chosen here.
    void nextCheckState() override { setCheckState(SvCategoryChoice::selectAllClicked(checkState())); }
};

} // namespace

SelectToRecoverViewController::SelectToRecoverViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("SelectToRecoverView"));
    deviceLabel_ = SvStyle::heading(QStringLiteral("deviceLabel"));
    deviceLabel_->setTextFormat(Qt::PlainText);
    prompt_ = SvStyle::text(QStringLiteral("selectPrompt"));

    selectAll_ = new SelectAllBox;
    selectAll_->setObjectName(QStringLiteral("selectAllBox"));
    selectAll_->setTristate(true);
    selectAll_->setCheckState(Qt::Checked);
    connect(selectAll_, &QCheckBox::clicked, this, &SelectToRecoverViewController::selectAllClicked);

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("categoryPanel"));
    panel->setStyleSheet(QStringLiteral(
        "#categoryPanel { background: #F7F9F5; border: 1px solid #E1E7DC; border-radius: 6px; }"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(28, 22, 28, 22);
    grid->setHorizontalSpacing(48);
    grid->setVerticalSpacing(18);
    grid->addWidget(selectAll_, 0, 0, 1, 2, Qt::AlignLeft);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #E1E7DC;"));
    grid->addWidget(rule, 1, 0, 1, 2);
    const auto &categories = SvCategoryChoice::categories();
    // Rows 0 and 1 hold the select-all box and the rule, so categories fill two columns from row
    // 2: i = 5 lands in row 4, column 1. boxes_ has 8 slots, so categories() must not have more
    // entries than that.
    for (size_t i = 0; i < categories.size(); i++) {
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("categoryBox_%1").arg(categories[i].bit));
        box->setChecked(true);
        connect(box, &QCheckBox::clicked, this, &SelectToRecoverViewController::categoryClicked);
        boxes_[i] = box;
        grid->addWidget(box, 2 + int(i / 2), int(i % 2));
    }

    next_ = SvStyle::primaryButton(QStringLiteral("nextButton"));
    connect(next_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->selectToRecoverBtnNextClicked(mask_);
    });

    QVBoxLayout *column = SvStyle::centredColumn(this, 720);
    column->addWidget(deviceLabel_);
    column->addWidget(prompt_);
    column->addWidget(panel);
    column->addSpacing(12);
    column->addWidget(next_, 0, Qt::AlignRight);
    languageChanged();
}

void SelectToRecoverViewController::updateMask()
{
    // on keeps the box order, which matches categories(), so maskOf can map flag i to that
    // category. Next is enabled only when canGoNext accepts the new mask.
    std::array<bool, 8> on{};
    for (size_t i = 0; i < boxes_.size(); i++)
        on[i] = boxes_[i]->isChecked();
    mask_ = SvCategoryChoice::maskOf(on);
    next_->setEnabled(SvCategoryChoice::canGoNext(mask_));
}

void SelectToRecoverViewController::categoryClicked()
{
    updateMask();
    selectAll_->setCheckState(SvCategoryChoice::selectAllStateFor(mask_));
}

void SelectToRecoverViewController::selectAllClicked()
{
    // Only a fully checked box turns every category on; a mixed or off state clears them all.
    bool on = selectAll_->checkState() == Qt::Checked;
    for (QCheckBox *box : boxes_)
        box->setChecked(on);
    updateMask();
}

void SelectToRecoverViewController::willAppear()
{
    deviceLabel_->setText(svDeviceLabelText());
}

void SelectToRecoverViewController::languageChanged()
{
    prompt_->setText(SvTr("Select the type of files you want to recover:"));
    selectAll_->setToolTip(SvTr("Select all"));
    selectAll_->setAccessibleName(SvTr("Select all"));
    const auto &categories = SvCategoryChoice::categories();
    for (size_t i = 0; i < categories.size(); i++)
        boxes_[i]->setText(SvStyle::buttonText(SvTr(categories[i].caption)));
    next_->setText(SvTr("Next"));
}

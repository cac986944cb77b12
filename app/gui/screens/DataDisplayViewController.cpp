/*
 * Drives the results screen for one scan. The outline rows come from the category mask, and the
 * scan's begin, receive and end calls, through a ScreenFeed, update progress, counts and check
 * boxes; each category's view is made when its first item arrives. Received items are kept per row
 * and handed to the views in timed batches, and flushPending forces every batch out before
 * anything reads or selects in a view. Check boxes work both ways: a row's box selects all or none
 * in its view, the view reports its selection back, and the title box sums the rows that have
 * items. updatingOutline_ stops the outline's own signals from reacting while the code edits
 * cells.
 */
#include "DataDisplayViewController.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "SvDeviceLabel.h"
#include "SvImages.h"
#include "SvMessageBox.h"
#include "SvStyle.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"
#include "online/SvWebLog.h"
#include "platform/SvCommon.h"
#include "results/SvResultTypes.h"
#include "views/SvCategoryViews.h"

namespace {

constexpr int kOutlineMinWidth = 100;
constexpr int kOutlineMaxWidth = 300;
constexpr int kIconSize = 20;
/* Items reach their view in batches at most this often (milliseconds):
 * each batch is one insertion into a sorted list. */
constexpr int kFeedBatchInterval = 50;
constexpr const char *kPhoneCaptions[4] = {"Device Name:", "Device Type:", "Device Version:", "Serial Number:"};

Qt::CheckState qtCheck(SvCheck check)
{
    switch (check) {
    case SvCheckOn:
        return Qt::Checked;
    case SvCheckMixed:
        return Qt::PartiallyChecked;
    case SvCheckOff:
        break;
    }
    return Qt::Unchecked;
}

/* Forwards the scan's calls while the screen lives; a screen dropped
 * during the scan hears nothing more. */
class ScreenFeed : public DataParseDelegate {
public:
    explicit ScreenFeed(DataDisplayViewController *screen) : screen_(screen) {}
    void onBegin() override
    {
        if (screen_)
            screen_->onBegin();
    }
    void onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime) override
    {
        if (screen_)
            screen_->onReceive(type, item, progress, remainTime);
    }
    void onEnd() override
    {
        if (screen_)
            screen_->onEnd();
    }

private:
    // Becomes null once the screen is destroyed, which turns each forwarded call into a no-op.
    QPointer<DataDisplayViewController> screen_;
};

} // namespace

DataDisplayViewController::DataDisplayViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("DataDisplayView"));

    outline_ = new QTreeWidget;
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->setHeaderHidden(true);
    outline_->setRootIsDecorated(false);
    outline_->setIndentation(0);
    outline_->setIconSize(QSize(kIconSize, kIconSize));
    outline_->setMouseTracking(true);
    outline_->setMinimumWidth(kOutlineMinWidth);
    outline_->setMaximumWidth(kOutlineMaxWidth);
    outline_->viewport()->installEventFilter(this);
    // A check box toggled by the user: row 0 is the title box and other rows have their own, while
    // an unknown cell (index -1) is ignored.
    connect(outline_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *cell) {
        if (updatingOutline_)
            return;
        const int index = indexOf(cell);
        if (index == 0)
            titleCheckClicked();
        else if (index > 0)
            rowCheckClicked(index);
    });
    // Selecting a row logs its usage event when it has one, and the title row never logs. The
    // row's category is then shown.
    connect(outline_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cell) {
        if (updatingOutline_)
            return;
        const int index = indexOf(cell);
        if (index > 0 && rows_[index].info.usageEvent)
            SvWebLog::addUserLogWithId(rows_[index].info.usageEvent, 0);
        currentRowChanged(index);
    });
    // Hovering swaps the row's icon to its highlighted form; the Leave filter on the viewport
    // clears it.
    connect(outline_, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem *cell) {
        hoverRow_ = indexOf(cell);
        refreshIcons();
    });

    categoryPane_ = new QLabel;
    categoryPane_->setObjectName(QStringLiteral("categoryPane"));
    categoryPane_->setAlignment(Qt::AlignCenter);
    rightPane_ = new QStackedWidget;
    rightPane_->setObjectName(QStringLiteral("rightPane"));
    rightPane_->addWidget(categoryPane_);
    // Single-shot, and started only when idle (see receiveItem), so the first item of a burst sets
    // the deadline for the whole batch.
    feedTimer_ = new QTimer(this);
    feedTimer_->setSingleShot(true);
    feedTimer_->setInterval(kFeedBatchInterval);
    connect(feedTimer_, &QTimer::timeout, this, &DataDisplayViewController::feedTick);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("resultsSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(outline_);
    splitter->addWidget(rightPane_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kOutlineMaxWidth - 40, 600});

    progressArea_ = new QWidget;
    progressArea_->setObjectName(QStringLiteral("progressArea"));
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(true);
    scanningLabel_ = new QLabel;
    scanningLabel_->setObjectName(QStringLiteral("scanningLabel"));
    remainLabel_ = new QLabel;
    remainLabel_->setObjectName(QStringLiteral("remainTimeLabel"));
    pauseButton_ = new QToolButton;
    pauseButton_->setObjectName(QStringLiteral("pauseButton"));
    stopButton_ = new QToolButton;
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    for (QToolButton *button : {pauseButton_, stopButton_}) {
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
    }
    pauseButton_->setIcon(SvImages::icon(QStringLiteral("button_pause")));
    stopButton_->setIcon(SvImages::icon(QStringLiteral("button_stop")));
    connect(pauseButton_, &QToolButton::clicked, this, &DataDisplayViewController::pauseClicked);
    connect(stopButton_, &QToolButton::clicked, this, &DataDisplayViewController::stopClicked);
    auto *progressLayout = new QGridLayout(progressArea_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(scanningLabel_, 0, 0);
    progressLayout->addWidget(remainLabel_, 0, 1, Qt::AlignRight);
    progressLayout->addWidget(progressBar_, 1, 0, 1, 2);
    progressLayout->addWidget(pauseButton_, 1, 2);
    progressLayout->addWidget(stopButton_, 1, 3);
    progressLayout->setColumnStretch(0, 1);

    auto *phone = new QGridLayout;
    // Lays the four pairs out two per line: entry i goes to grid row i / 2, with its caption in
    // column (i % 2) * 2 and its value beside it. For i = 3 that is row 1, columns 2 and 3.
    for (int i = 0; i < 4; ++i) {
        phoneCaptions_[i] = SvStyle::text(QStringLiteral("phoneCaption%1").arg(i));
        phoneValues_[i] = SvStyle::text(QStringLiteral("phoneValue%1").arg(i));
        phoneValues_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        phone->addWidget(phoneCaptions_[i], i / 2, (i % 2) * 2);
        phone->addWidget(phoneValues_[i], i / 2, (i % 2) * 2 + 1);
    }
    phone->setColumnStretch(1, 1);
    phone->setColumnStretch(3, 1);

    back_ = SvStyle::primaryButton(QStringLiteral("backButton"));
    recover_ = SvStyle::primaryButton(QStringLiteral("recoverButton"));
    connect(back_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->dataDisplayBtnBackClicked();
    });
    connect(recover_, &QPushButton::clicked, this, &DataDisplayViewController::recoverRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(recover_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(phone);
    layout->addWidget(splitter, 1);
    layout->addWidget(progressArea_);
    layout->addLayout(buttons);

    buildOutline();
    refreshButtons();
    languageChanged();
}

// A scan that began but never reached onEnd leaves the screen registered for the dot ticker, so it
// is removed here.
DataDisplayViewController::~DataDisplayViewController()
{
    if (registeredForDots_)
        SvDotsDoing::removeDelegate(this);
}

DataParseDelegatePtr DataDisplayViewController::makeScanDelegate()
{
    return std::make_shared<ScreenFeed>(this);
}

// Rebuilds rows and cells from flags_. The right pane shows the placeholder before the old views
// are deleted. Cells are made under the guard, so clear() and setCurrentItem() do not reach the
// click and selection handlers. rows_.front() needs at least one row from rowsForMask, and row 0
// is treated everywhere as the title row.
void DataDisplayViewController::buildOutline()
{
    rightPane_->setCurrentWidget(categoryPane_);
    for (Row &row : rows_)
        delete row.view;
    rows_.clear();
    for (const SvOutlineRow &info : SvResultsLogic::rowsForMask(flags_)) {
        Row row;
        row.info = info;
        rows_.push_back(std::move(row));
    }
    updatingOutline_ = true;
    outline_->clear();
    for (Row &row : rows_) {
        row.cell = new QTreeWidgetItem(outline_);
        if (row.info.isTitle) {
            QFont bold = row.cell->font(0);
            bold.setBold(true);
            row.cell->setFont(0, bold);
        }
    }
    outline_->setCurrentItem(rows_.front().cell);
    updatingOutline_ = false;
    for (int i = 0; i < int(rows_.size()); ++i)
        refreshRow(i);
    refreshIcons();
}

// Starts over for a new mask: the title box is cleared, the outline rebuilt and the title row
// shown.
void DataDisplayViewController::initLeftListWithFlags(unsigned flags)
{
    flags_ = flags;
    title_ = SvCheckOff;
    buildOutline();
    currentRowChanged(0);
}

// Linear search over the rows; returns -1 for a null or foreign cell, and callers check for it.
int DataDisplayViewController::indexOf(QTreeWidgetItem *cell) const
{
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (rows_[i].cell == cell)
            return i;
    }
    return -1;
}

// Rewrites one cell from the model. The previous guard value is restored rather than cleared, so a
// call made inside another guarded block leaves the guard set. A category with no items stays
// checkable but is disabled and unselectable. The title row shows the device label, and other rows
// show their caption with the count.
void DataDisplayViewController::refreshRow(int index)
{
    Row &row = rows_[index];
    const bool wasUpdating = updatingOutline_;
    updatingOutline_ = true;
    Qt::ItemFlags cellFlags = Qt::ItemIsUserCheckable;
    if (row.info.isTitle || row.info.count > 0)
        cellFlags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    row.cell->setFlags(cellFlags);
    row.cell->setText(0, row.info.isTitle ? svDeviceLabelText()
                                          : SvResultsLogic::caption(SvTr(row.info.titleFormat), row.info.count));
    row.cell->setCheckState(0, qtCheck(row.info.isTitle ? title_ : row.check));
    updatingOutline_ = wasUpdating;
}

// Starts at row 1 because the title row gets no icon. A row with items that is current or hovered
// uses its icon name plus "_h", so x becomes x_h. setIcon runs under the guard because it emits
// itemChanged.
void DataDisplayViewController::refreshIcons()
{
    const int current = indexOf(outline_->currentItem());
    const bool wasUpdating = updatingOutline_;
    updatingOutline_ = true;
    for (int i = 1; i < int(rows_.size()); ++i) {
        const bool highlighted = (i == current || i == hoverRow_) && rows_[i].info.count > 0;
        const QString name = QString::fromLatin1(rows_[i].info.icon) + (highlighted ? QStringLiteral("_h") : QString());
        rows_[i].cell->setIcon(0, SvImages::icon(name));
    }
    updatingOutline_ = wasUpdating;
}

// The selection is passed to buttons_ before recoverEnabled is read. showsPlay_ records which icon
// is up, so the play or pause image is loaded only when the phase changes.
void DataDisplayViewController::refreshButtons()
{
    pauseButton_->setEnabled(buttons_.pauseEnabled());
    stopButton_->setEnabled(buttons_.stopEnabled());
    back_->setEnabled(buttons_.backEnabled());
    buttons_.setAnySelected(title_ != SvCheckOff);
    recover_->setEnabled(buttons_.recoverEnabled());
    progressArea_->setVisible(buttons_.progressShown());
    const bool paused = buttons_.phase() == SvScanButtons::Phase::Paused;
    if (paused != showsPlay_) { /* images are read only when the state changes */
        showsPlay_ = paused;
        pauseButton_->setIcon(SvImages::icon(paused ? QStringLiteral("button_play") : QStringLiteral("button_pause")));
        pauseButton_->setToolTip(paused ? SvTr("Resume") : SvTr("Pause"));
    }
}

// Only rows with items count, so empty categories neither tick nor untick the title box.
void DataDisplayViewController::recomputeTitle()
{
    std::vector<SvCheck> withItems;
    for (const Row &row : rows_) {
        if (!row.info.isTitle && row.info.count > 0)
            withItems.push_back(row.check);
    }
    title_ = SvResultsLogic::titleState(withItems);
    refreshRow(0);
    refreshButtons();
}

// A click on an empty row leaves the model alone, and refreshRow puts the cell's box back. A row
// with items takes its next state from rowClicked and passes it to its view.
void DataDisplayViewController::rowCheckClicked(int index)
{
    Row &row = rows_[index];
    if (row.info.count > 0)
        row.check = SvResultsLogic::rowClicked(row.check);
    refreshRow(index);
    recomputeTitle();
    if (row.info.count > 0)
        applyCheckToView(index);
}

// Flushing first also makes a view that was still waiting, so select-all covers every item
// received so far.
void DataDisplayViewController::applyCheckToView(int index)
{
    flushPending();
    if (SvCategoryViewController *view = rows_[index].view)
        view->selectOrUnselectAll(rows_[index].check == SvCheckOn); /* reports back */
}

// Rows with items take the new title state. Cells and buttons are refreshed before any view is
// told, and rows left mixed keep their views' selection.
void DataDisplayViewController::titleCheckClicked()
{
    title_ = SvResultsLogic::titleClicked(title_);
    for (int i = 1; i < int(rows_.size()); ++i) {
        if (rows_[i].info.count > 0) {
            rows_[i].check = title_;
            refreshRow(i);
        }
    }
    refreshRow(0);
    refreshButtons();
    for (int i = 1; i < int(rows_.size()); ++i) {
        if (rows_[i].info.count > 0 && rows_[i].check != SvCheckMixed)
            applyCheckToView(i);
    }
}

// Searches from row 1 on. When several rows share the type the last one wins, and an unknown type
// is ignored.
void DataDisplayViewController::selectionChanged(SvCheck state, unsigned resultType)
{
    int index = -1;
    for (int i = 1; i < int(rows_.size()); ++i) {
        if (rows_[i].info.resultType == resultType)
            index = i;
    }
    if (index < 0)
        return;
    rows_[index].check = state;
    refreshRow(index);
    recomputeTitle();
}

// Finds the row that owns the reporting view and continues by its result type; a view that belongs
// to no row is ignored.
void DataDisplayViewController::selectionChanged(SvCheck state, SvCategoryViewController *view)
{
    for (const Row &row : rows_) {
        if (row.view && row.view == view) {
            selectionChanged(state, row.info.resultType);
            return;
        }
    }
}

// An index of -1 means no current cell. Items are flushed so the category is shown complete.
void DataDisplayViewController::currentRowChanged(int index)
{
    if (index < 0)
        return;
    flushPending();
    showCategory(index);
    if (buttons_.phase() == SvScanButtons::Phase::Ended)
        progressArea_->hide();
    refreshIcons();
}

// Without a view, the placeholder shows the row's caption, or nothing for the title. A view
// already on screen returns early. Otherwise the view is brought up to date first, since
// languageChanged and onEnd reach only the view that is showing.
void DataDisplayViewController::showCategory(int index)
{
    const Row &row = rows_[index];
    if (!row.view) {
        categoryPane_->setText(row.info.isTitle ? QString() : row.cell->text(0));
        rightPane_->setCurrentWidget(categoryPane_);
        return;
    }
    if (rightPane_->currentWidget() == row.view)
        return;
    row.view->languageChanged();
    if (isScanEnd())
        row.view->scanOver();
    rightPane_->setCurrentWidget(row.view);
}

// Skips title rows and returns the first row with the type, or null.
const DataDisplayViewController::Row *DataDisplayViewController::rowOf(unsigned resultType) const
{
    for (const Row &row : rows_) {
        if (!row.info.isTitle && row.info.resultType == resultType)
            return &row;
    }
    return nullptr;
}

SvCategoryViewController *DataDisplayViewController::categoryView(unsigned resultType) const
{
    const Row *row = rowOf(resultType);
    return row ? row->view : nullptr;
}

// Flushing lets the view see items still waiting in the batch before its selection is read.
std::vector<SvDataItemPtr> DataDisplayViewController::selectedItemsOf(unsigned resultType)
{
    flushPending();
    SvCategoryViewController *view = categoryView(resultType);
    return view ? view->selectedItems() : std::vector<SvDataItemPtr>();
}

// Every item is kept in items. It is queued for the view only while the row has a view or may
// still get one. Items arriving at 0, 10 and 40 ms all go out on the tick at 50 ms.
void DataDisplayViewController::receiveItem(int index, const SvDataItemPtr &item)
{
    Row &row = rows_[index];
    row.items.push_back(item);
    if (row.view || !row.viewless) {
        row.pending.push_back(item);
        if (!feedTimer_->isActive())
            feedTimer_->start();
    }
}

// A null view marks the row viewless and drops its queued items, which stay in items. A new view
// reports its selection here, joins the right pane, and replaces the placeholder at once when its
// row is current.
bool DataDisplayViewController::makeView(Row &row)
{
    row.view = SvCategoryViews::create(row.info.resultType);
    if (!row.view) {
        row.viewless = true;
        row.pending.clear();
        return false;
    }
    row.view->setCategoryDelegate(this);
    rightPane_->addWidget(row.view);
    if (outline_->currentItem() == row.cell)
        showCategory(indexOf(row.cell));
    return true;
}

// Unlike feedTick, this makes every missing view at once. The timer is stopped because nothing is
// left for it.
void DataDisplayViewController::flushPending()
{
    feedTimer_->stop();
    for (Row &row : rows_) {
        if (!row.pending.empty() && !row.view)
            makeView(row);
    }
    feedPending();
}

// The swap empties pending before appendItems runs, so each batch is handed over once.
void DataDisplayViewController::feedPending()
{
    for (Row &row : rows_) {
        if (row.pending.empty() || !row.view)
            continue;
        std::vector<SvDataItemPtr> batch;
        batch.swap(row.pending);
        row.view->appendItems(batch);
        row.view->updateData();
    }
}

void DataDisplayViewController::feedTick()
{
    /* Making a view takes a while: one a tick keeps the window answering
     * when several categories begin at once. */
    bool madeOne = false;
    for (Row &row : rows_) {
        if (row.pending.empty() || row.view)
            continue;
        if (madeOne) {
            feedTimer_->start();
            break;
        }
        madeOne = makeView(row);
    }
    feedPending();
}

const std::vector<SvDataItemPtr> &DataDisplayViewController::itemsOf(unsigned resultType) const
{
    // A static empty vector lets an unknown type return a reference too.
    static const std::vector<SvDataItemPtr> none;
    const Row *row = rowOf(resultType);
    return row ? row->items : none;
}

// registeredForDots_ stops a repeated begin from registering twice.
void DataDisplayViewController::onBegin()
{
    buttons_.begin();
    remainTime_ = -1;
    progressBar_->setValue(0);
    remainLabel_->setText(SvResultsLogic::remainingTimeText(remainTime_));
    scanningLabel_->setText(SvTr("Scanning device, please wait") + QLatin1Char(' '));
    if (!registeredForDots_) {
        SvDotsDoing::addDelegate(this);
        registeredForDots_ = true;
    }
    refreshButtons();
}

// Progress is clamped to 0..1 and truncated to a percentage, so 0.456 gives 45. The time label
// changes only on progress-only messages. A null item is dropped.
void DataDisplayViewController::onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime)
{
    remainTime_ = remainTime;
    progressBar_->setValue(int(qBound(0.0f, progress, 1.0f) * 100));
    buttons_.progress(progress);
    refreshButtons();
    if (type == SvResultProgress) {
        remainLabel_->setText(SvResultsLogic::remainingTimeText(remainTime_));
        return;
    }
    if (!item)
        return;
    // The first row of the type takes the item, and a type with no row is dropped. On its first
    // item the row joins the title box. While the row has no view, the placeholder keeps its
    // caption current.
    for (int i = 1; i < int(rows_.size()); ++i) {
        Row &row = rows_[i];
        if (row.info.resultType != type)
            continue;
        receiveItem(i, item);
        ++row.info.count;
        refreshRow(i);
        if (row.info.count == 1) {
            recomputeTitle(); /* a row with items takes part in the title box */
            refreshIcons();
        }
        if (outline_->currentItem() == row.cell && !row.view)
            categoryPane_->setText(row.cell->text(0));
        return;
    }
}

// Everything received is flushed into views before the phase changes. Only the shown view hears
// scanOver here; the others get it from showCategory.
void DataDisplayViewController::onEnd()
{
    flushPending();
    buttons_.end();
    if (registeredForDots_) {
        SvDotsDoing::removeDelegate(this);
        registeredForDots_ = false;
    }
    recomputeTitle();
    if (auto *shown = qobject_cast<SvCategoryViewController *>(rightPane_->currentWidget()))
        shown->scanOver();
}

// The phase before the toggle decides whether pause or resume is called, and each is called only
// when it is set.
void DataDisplayViewController::pauseClicked()
{
    if (!buttons_.pauseEnabled())
        return;
    if (buttons_.phase() == SvScanButtons::Phase::Scanning) {
        if (control_.pause)
            control_.pause();
    } else if (buttons_.phase() == SvScanButtons::Phase::Paused) {
        if (control_.resume)
            control_.resume();
    }
    buttons_.togglePause();
    refreshButtons();
}

// Any answer other than 1 leaves the scan running. buttons_ takes its stopped state before the
// scan is told to stop.
void DataDisplayViewController::stopClicked()
{
    const int answer = SvMessageBox::initDialogWithIcon(
        SvMessageBox::iconOfKind(SvDialogQuestion),
        SvTr("The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?"),
        {QStringLiteral("Stop"), QStringLiteral("Cancel")}, 1);
    if (answer != 1)
        return;
    if (buttons_.phase() == SvScanButtons::Phase::Ended)
        return; /* the scan ended while the question was open */
    buttons_.stopConfirmed();
    refreshButtons();
    if (control_.stop)
        control_.stop();
}

// Leaving the outline's viewport clears the hover highlight, and the event is always passed on.
bool DataDisplayViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == outline_->viewport() && event->type() == QEvent::Leave && hoverRow_ != -1) {
        hoverRow_ = -1;
        refreshIcons();
    }
    return SvViewController::eventFilter(watched, event);
}

// Ticks are ignored unless buttons_ reports scanning.
void DataDisplayViewController::dotsString(const QString &dots)
{
    if (buttons_.isScanning())
        scanningLabel_->setText(SvTr("Scanning device, please wait") + QLatin1Char(' ') + dots);
}

// With no device info, only the name is filled in. The title row is refreshed because it also
// shows the device label.
void DataDisplayViewController::showPhone()
{
    auto info = SvHandset::currentDeviceInfo();
    const QString values[4] = {svDeviceLabelText(), info ? info->model() : QString(),
                               info ? info->osVersion() : QString(), info ? info->serial() : QString()};
    for (int i = 0; i < 4; ++i)
        phoneValues_[i]->setText(values[i]);
    refreshRow(0);
}

void DataDisplayViewController::willAppear()
{
    showPhone();
}

// Re-sets every text, and the scanning label shows three dots until the next tick. Only the shown
// view is told here.
void DataDisplayViewController::languageChanged()
{
    scanningLabel_->setText(SvTr("Scanning device, please wait") + QStringLiteral(" ..."));
    remainLabel_->setText(SvResultsLogic::remainingTimeText(remainTime_));
    back_->setText(SvTr("Back"));
    recover_->setText(SvTr("Recover"));
    for (int i = 0; i < 4; ++i)
        phoneCaptions_[i]->setText(SvTr(kPhoneCaptions[i]));
    pauseButton_->setToolTip(showsPlay_ ? SvTr("Resume") : SvTr("Pause"));
    stopButton_->setToolTip(SvTr("Stop"));
    for (int i = 0; i < int(rows_.size()); ++i)
        refreshRow(i);
    refreshButtons();
    showPhone();
    if (auto *shown = qobject_cast<SvCategoryViewController *>(rightPane_->currentWidget()))
        shown->languageChanged();
}

#ifndef DATADISPLAYVIEWCONTROLLER_H
#define DATADISPLAYVIEWCONTROLLER_H

/* The results screen, made anew for every scan with the chosen category
 * mask: the outline of the categories with their counts and check boxes,
 * the progress area with pause/resume and stop, the phone's details, and
 * "Back" and "Recover". The scan feeds it through the delegate that
 * makeScanDelegate() returns, always on the main thread. */

#include <QPointer>

#include <functional>
#include <vector>

#include "SvResultsLogic.h"
#include "SvViewController.h"
#include "views/SvCategoryViewController.h"
#include "platform/SvDotsDoing.h"
#include "results/SvDataItem.h"
#include "scan/SvDataParse.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

/* What the screen asks of the running scan; by default SvDataParse. */
struct SvScanControl {
    std::function<void()> pause = &SvDataParse::pauseParse;
    std::function<void()> resume = &SvDataParse::resumeParse;
    std::function<void()> stop = &SvDataParse::stopParse;
};

class DataDisplayViewController : public SvViewController, public SvDotsReceiver, public SvCategoryViewDelegate {
    Q_OBJECT
public:
    explicit DataDisplayViewController(QWidget *parent = nullptr);
    ~DataDisplayViewController() override;

    void initLeftListWithFlags(unsigned flags);
    unsigned flags() const { return flags_; }

    void setScanControl(SvScanControl control) { control_ = std::move(control); }
    /* The scan's side of this screen; it outlives the screen harmlessly. */
    DataParseDelegatePtr makeScanDelegate();

    void onBegin();
    void onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime);
    void onEnd();

    /* A category's view reports its selection (all, none, some). */
    void selectionChanged(SvCheck state, unsigned resultType);
    void selectionChanged(SvCheck state, SvCategoryViewController *view) override;

    /* The items received for a result type, in order of arrival. */
    const std::vector<SvDataItemPtr> &itemsOf(unsigned resultType) const;
    /* What the export saves of a result type: the ticked items of its
     * view; none for a category without a view. */
    std::vector<SvDataItemPtr> selectedItemsOf(unsigned resultType);
    /* The view of a result type; null until its first item arrives, and
     * for categories shown without one. */
    SvCategoryViewController *categoryView(unsigned resultType) const;
    bool isScanEnd() const { return buttons_.phase() == SvScanButtons::Phase::Ended; }
    bool isScanning() const { return buttons_.isScanning(); }

    void languageChanged() override;
    void willAppear() override;
    void dotsString(const QString &dots) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    /* "Recover": the export takes over from here. */
    void recoverRequested();

private:
    struct Row {
        SvOutlineRow info;
        SvCheck check = SvCheckOff;
        std::vector<SvDataItemPtr> items;
        QTreeWidgetItem *cell = nullptr;
        SvCategoryViewController *view = nullptr;
        /* Received, not yet handed to the view (they go in batches). */
        std::vector<SvDataItemPtr> pending;
        /* The category is shown without a view. */
        bool viewless = false;
    };

    void buildOutline();
    void refreshRow(int index);
    void refreshIcons();
    void refreshButtons();
    void recomputeTitle();
    void rowCheckClicked(int index);
    void titleCheckClicked();
    void currentRowChanged(int index);
    void pauseClicked();
    void stopClicked();
    void showPhone();
    int indexOf(QTreeWidgetItem *cell) const;
    const Row *rowOf(unsigned resultType) const;
    void receiveItem(int index, const SvDataItemPtr &item);
    /* Makes every missing view and hands every received item to it. */
    void flushPending();
    /* The batch timer: at most one new view, then the items. */
    void feedTick();
    void feedPending();
    /* False when the category has no view. */
    bool makeView(Row &row);
    void showCategory(int index);
    /* The row's view takes the row's check box (on: all, off: none). */
    void applyCheckToView(int index);

    unsigned flags_ = 0;
    std::vector<Row> rows_;
    SvCheck title_ = SvCheckOff;
    SvScanButtons buttons_;
    SvScanControl control_;
    int remainTime_ = -1;
    int hoverRow_ = -1;
    bool registeredForDots_ = false;
    bool updatingOutline_ = false;
    bool showsPlay_ = false;

    QTreeWidget *outline_;
    QStackedWidget *rightPane_;
    QLabel *categoryPane_;
    QTimer *feedTimer_;
    QWidget *progressArea_;
    QProgressBar *progressBar_;
    QLabel *scanningLabel_;
    QLabel *remainLabel_;
    QToolButton *pauseButton_;
    QToolButton *stopButton_;
    QPushButton *back_;
    QPushButton *recover_;
    QLabel *phoneCaptions_[4];
    QLabel *phoneValues_[4];
};

#endif

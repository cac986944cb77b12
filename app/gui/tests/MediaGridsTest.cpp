// The media grids: filter, search and selection over a grid as the user
// clicks it, the attachments' default order, the duration strip, thumbnails
// made for the cells on screen only and arriving there, and a grid going
// away while its thumbnails are being made.
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

#include "GuiTestMain.h"
#include "grids/GalleryViewController.h"
#include "grids/MediaViewController.h"
#include "grids/SvGridItemDelegate.h"
#include "grids/SvGridView.h"
#include "grids/VideoViewController.h"
#include "results/SvResultTypes.h"
#include "results/SvThumbnailer.h"
#include "screens/DataDisplayViewController.h"

// Registers SvCheck with Qt's meta-type system so values of it can be held in a QVariant.
Q_DECLARE_METATYPE(SvCheck)

namespace {

// Deleted photos get only a local path and kept ones only a device path, so the search below is
// tried against both kinds of path. The qualified call reaches the SvMediaItem setter itself, so
// an override of it in PhotoInfo is not used.
PhotoInfoPtr photo(const QString &path, bool deleted)
{
    auto item = std::make_shared<PhotoInfo>();
    item->setIsDeleted(deleted);
    if (deleted)
        item->SvMediaItem::setLocalPath(path); /* no thumbnail made here */
    else
        item->setDevicePath(path);
    return item;
}

// Each clip gets its own path from the number, e.g. 3 gives "/sdcard/DCIM/clip3.mp4", so the grid
// sees distinct items.
VideoInfoPtr video(int number)
{
    auto item = std::make_shared<VideoInfo>();
    item->setDevicePath(QStringLiteral("/sdcard/DCIM/clip%1.mp4").arg(number));
    return item;
}

// The name is joined to a fixed local folder, e.g. "a.opus" gives "/tmp/WhatsApp/a.opus"; type and
// deleted flag are set as given.
SvMediaInfoPtr attachment(SvMediaInfo::FileType type, bool deleted, const QString &name)
{
    auto item = std::make_shared<SvMediaInfo>();
    item->SvMediaItem::setLocalPath(QStringLiteral("/tmp/WhatsApp/") + name);
    item->setFileType(type);
    item->setIsDeleted(deleted);
    return item;
}

// Keeps every check state the controller reports, in arrival order; the tests look at the last
// one.
struct Reports : SvCategoryViewDelegate {
    QList<SvCheck> states;
    void selectionChanged(SvCheck state, SvCategoryViewController *) override { states.append(state); }
};

/* Writes a plain red thumbnail for every video asked for, noting which;
 * optionally holds inside the first request until released. */
class RedThumbnailer : public SvThumbnailer {
public:
    explicit RedThumbnailer(QString folder) : folder_(std::move(folder)) {}

    // Runs on the runner's thread. It first records the item and wakes waitEntered, then blocks
    // until release if hold was called. Only after that does it write the image and set the item's
    // thumbnail path.
    void makeVideoThumbnail(SvMediaItem &item) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        asked_.insert(&item);
        entered_ = true;
        changed_.notify_all();
        // The wait gives up the lock while blocked, so hold, release and asked can still run from
        // the test thread. With open_ true it returns at once.
        changed_.wait(guard, [this] { return open_; });
        QImage image(110, 110, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The file is named after the item's address, so two live items never share a file.
        const QString path = folder_ + QStringLiteral("/%1.jpg").arg(quintptr(&item));
        image.save(path);
        item.setThumbImagePath(path);
    }
    // Returns a copy taken under the lock, so the test can compare it while the worker may still
    // be adding to the set.
    std::set<const SvMediaItem *> asked()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }
    // Affects only calls that reach the wait after it; a call already past the wait is not held.
    void hold()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = false;
    }
    // Returns once any call has begun. entered_ is never reset, so later waits return at once.
    void waitEntered()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return entered_; });
    }
    // notify_all wakes every held call, not just the first one.
    void release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    QString folder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<const SvMediaItem *> asked_;
    // Starts open, so the thumbnailer only blocks in a test that calls hold.
    bool open_ = true;
    bool entered_ = false;
};

// processEvents lets the show and resize events be handled before the grid is measured or clicked;
// the default size is 640 by 420.
template <class View>
SvGridView *shown(View &view, QSize size = QSize(640, 420))
{
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    return view.grid();
}

// The centre is in viewport coordinates, which is what clicks sent to grid->viewport() need.
QPoint centreOf(SvGridView *grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// Counts over every item passed in, including those the current filter hides from the grid.
int selectedCount(const std::vector<SvDataItemPtr> &items)
{
    return int(std::count_if(items.begin(), items.end(), [](const SvDataItemPtr &i) { return i->isSelected(); }));
}

/* A cell drawn alone onto white, for looking at its pixels. */
QImage drawnCell(const SvMediaItemPtr &item)
{
    // A white thumbnail marked as processed makes the delegate draw it as it is without asking for
    // one. Any dark pixel then comes from the delegate's own drawing. The canvas is 20 pixels
    // taller than the 110 by 110 thumbnail.
    QImage white(110, 110, QImage::Format_ARGB32);
    white.fill(Qt::white);
    item->setThumbImageDef(white);
    item->setThumbProcessed(true);
    // The delegate is given a lookup that returns this item for any index, so the empty
    // QModelIndex passed to paint is enough.
    SvGridItemDelegate cells([item](const QModelIndex &) { return item; }, {});
    QImage canvas(110, 130, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 110, 130);
    cells.paint(&painter, option, QModelIndex());
    return canvas;
}

} // namespace

class MediaGridsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the thumbnailer set by a test so the next test does not use it.
    void cleanup() { SvThumbnailer::setCurrent(nullptr); }

    void filterSearchAndSelectionOnTheGrid()
    {
        GalleryViewController view;
        Reports reports;
        view.setCategoryDelegate(&reports);
        std::vector<SvDataItemPtr> items;
        for (int i = 0; i < 10; ++i) {
            const bool deleted = i % 3 == 1; /* 1, 4, 7 */
            items.push_back(photo(QStringLiteral("/sdcard/%1/IMG_%2.jpg")
                                      .arg(i < 5 ? QStringLiteral("DCIM") : QStringLiteral("Pictures"))
                                      .arg(i),
                                  deleted));
        }
        view.appendItems(items);
        view.updateData();
        SvGridView *grid = shown(view);
        auto *box = view.findChild<QComboBox *>(QStringLiteral("filterBox"));
        // The second entry counts the deleted photos: 1, 4 and 7 give 3.
        QCOMPARE(box->itemText(1), QStringLiteral("Show Only Deleted (3)"));

        /* Only the deleted ones; the user ticks the first cell's box. */
        box->setCurrentIndex(1);
        view.doTextFilter();
        QCOMPARE(grid->model()->rowCount(), 3);
        // Under the deleted-only filter the first row is item 1. Ticking it gives 1 of 10
        // selected, so the report is mixed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->checkRect(grid->model()->index(0, 0)).center());
        QVERIFY(items[1]->isSelected());
        QCOMPARE(selectedCount(items), 1);
        QCOMPARE(reports.states.last(), SvCheckMixed);
        QVERIFY(grid->selectionModel()->isSelected(grid->model()->index(0, 0)));

        /* A plain click on another cell selects that one alone; hidden
         * items are left as they are. */
        items[0]->setIsSelected(true);
        // Row 2 of the deleted-only grid is item 7 (rows hold 1, 4, 7).
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 2));
        QVERIFY(!items[1]->isSelected());
        QVERIFY(items[7]->isSelected());
        QVERIFY(items[0]->isSelected());

        /* Select all reaches hidden items too and the grid shows it;
         * clearing all clears hidden items and every cell. */
        view.selectOrUnselectAll(true);
        QCOMPARE(selectedCount(items), 10);
        // All 10 items are selected, but only the 3 shown rows can carry grid selection.
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 3);
        QCOMPARE(reports.states.last(), SvCheckOn);
        view.selectOrUnselectAll(false);
        QCOMPARE(selectedCount(items), 0);
        QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(reports.states.last(), SvCheckOff);

        /* Search: the file on this computer or on the phone, any case. */
        box->setCurrentIndex(0);
        // Once the scan is over the search field is shown, as the next check confirms.
        view.scanOver();
        auto *search = view.findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search->isVisible());
        search->setText(QStringLiteral("dcim"));
        view.doTextFilter();
        // The lower-case text matches the upper-case "DCIM" folder, so items 0 to 4 are shown.
        QCOMPARE(grid->model()->rowCount(), 5);
        box->setCurrentIndex(2);
        view.doTextFilter();
        // Filter entry 2 drops deleted items 1 and 4 from the five matches.
        QCOMPARE(grid->model()->rowCount(), 3); /* 0, 2, 3 */

        /* Ctrl+A in the grid selects what it shows, nothing more. */
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        // Everything was cleared before, so exactly the 3 shown items are selected, and 3 of 10
        // reports mixed.
        QCOMPARE(selectedCount(items), 3);
        for (int i : {0, 2, 3})
            QVERIFY(items[size_t(i)]->isSelected());
        QCOMPARE(reports.states.last(), SvCheckMixed);

        /* A new filter shows the items' selection in the grid. */
        search->clear();
        box->setCurrentIndex(0);
        view.doTextFilter();
        QCOMPARE(grid->model()->rowCount(), 10);
        // With all 10 rows back, the grid picks up the 3 items selected earlier.
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 3);
    }

    void attachmentsDeletedFirstThenByKind()
    {
        MediaViewController view;
        auto audio = attachment(SvMediaInfo::Audio, false, QStringLiteral("a.opus"));
        auto other = attachment(SvMediaInfo::Other, false, QStringLiteral("o.bin"));
        auto image = attachment(SvMediaInfo::Image, false, QStringLiteral("i.jpg"));
        auto deletedVideo = attachment(SvMediaInfo::Video, true, QStringLiteral("v.mp4"));
        auto clip = attachment(SvMediaInfo::Video, false, QStringLiteral("w.mp4"));
        view.appendItems({audio, other, image});
        view.appendItems({deletedVideo, clip}); /* arrivals keep the order */
        view.updateData();
        std::vector<SvDataItemPtr> shown;
        for (int row = 0; row < view.visible()->rowCount(); ++row)
            shown.push_back(view.visible()->itemAt(row));
        // The two batches arrived in the order audio, other, image, deleted video, clip. Shown,
        // the deleted one comes first, then image, audio, video and other.
        QCOMPARE(shown, (std::vector<SvDataItemPtr>{deletedVideo, image, audio, clip, other}));
    }

    void durationStripOnVideosOnly()
    {
        auto clip = video(1);
        clip->setDuration(QStringLiteral("03:07"));
        auto clipAttachment = attachment(SvMediaInfo::Video, false, QStringLiteral("v.mp4"));
        auto picture = attachment(SvMediaInfo::Image, false, QStringLiteral("i.jpg"));
        // One point lies 12 pixels above the thumbnail's bottom edge, where the strip is drawn;
        // the other is in the middle of the thumbnail.
        const QPoint inStrip(40, 110 - 12);
        const QPoint above(40, 60);
        for (const SvMediaItemPtr &item : std::vector<SvMediaItemPtr>{clip, clipAttachment}) {
            const QImage cell = drawnCell(item);
            // The strip must be more than 20 grey levels darker than the white thumbnail above it.
            // This holds for the attachment video too, which has no duration set.
            QVERIFY(qGray(cell.pixel(inStrip)) < qGray(cell.pixel(above)) - 20);
            QCOMPARE(qGray(cell.pixel(above)), 255);
        }
        const QImage plain = drawnCell(picture);
        // A picture draws no strip, so the same point stays white.
        QCOMPARE(qGray(plain.pixel(inStrip)), 255);
        /* The length is drawn in white at the right end of the strip. */
        const QImage cell = drawnCell(clip);
        int whitest = 0;
        // Scans x 80 to 105 and y 90 to 105 of the clip's strip for its brightest pixel.
        for (int y = 110 - 20; y < 110 - 4; ++y) {
            for (int x = 80; x < 106; ++x)
                whitest = std::max(whitest, qGray(cell.pixel(x, y)));
        }
        QVERIFY(whitest > 245);
    }

    void thumbnailsForCellsOnScreenArrive()
    {
        QTemporaryDir folder;
        auto thumbnailer = std::make_shared<RedThumbnailer>(folder.path());
        SvThumbnailer::setCurrent(thumbnailer);
        VideoViewController view;
        auto runner = SvSingleThreadTask::create();
        view.setRunner(runner);
        std::vector<SvDataItemPtr> items;
        // With 500 clips, most cells stay off screen.
        for (int i = 0; i < 500; ++i)
            items.push_back(video(i));
        view.appendItems(items);
        view.updateData();
        SvGridView *grid = shown(view);

        auto onScreen = [&] {
            std::set<const SvMediaItem *> shown;
            for (const QModelIndex &index : grid->visibleIndexes())
                shown.insert(static_cast<const SvMediaItem *>(view.visible()->itemAt(index.row()).get()));
            return shown;
        };
        // Painting is what asks for thumbnails; waitUntilIdle lets the runner finish them all
        // before the sets are compared.
        grid->viewport()->repaint();
        runner->waitUntilIdle();
        const std::set<const SvMediaItem *> first = onScreen();
        QVERIFY(first.size() >= 4 && first.size() < SvSingleThreadTask::kMaxWaiting);
        // Only cells on screen may have been asked for; any off-screen item in the set fails the
        // comparison.
        QCOMPARE(thumbnailer->asked(), first);

        /* The finished thumbnails are drawn in their cells. */
        QCoreApplication::sendPostedEvents();
        QImage picture = grid->viewport()->grab().toImage();
        // The cell centre moved up by half the caption height falls in the thumbnail area. The
        // grab is in device pixels, hence the scaling by devicePixelRatio.
        const QPoint middle = centreOf(grid, 0) - QPoint(0, SvGridCell::kCaptionHeight / 2);
        QVERIFY(picture.pixelColor(middle * picture.devicePixelRatio()).red() > 240);
        QVERIFY(picture.pixelColor(middle * picture.devicePixelRatio()).green() < 40);

        /* Scrolled to the end: the cells now on screen, and no others. */
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        grid->viewport()->repaint();
        runner->waitUntilIdle();
        std::set<const SvMediaItem *> expected = first;
        const std::set<const SvMediaItem *> last = onScreen();
        expected.insert(last.begin(), last.end());
        // After scrolling, the set holds the first screen plus the last one, and nothing between
        // them.
        QCOMPARE(thumbnailer->asked(), expected);
        // Item 250 lies between the two screens, so it was never processed.
        QVERIFY(!std::dynamic_pointer_cast<SvMediaItem>(items[250])->thumbProcessed());
        // Handles the posted events while the view still exists.
        QCoreApplication::sendPostedEvents();
    }

    /* The results screen makes a grid for photos, videos and attachments
     * on their first item; the outline's box and the grid's ticks reach
     * each other. */
    void resultsScreenHostsTheGrids()
    {
        DataDisplayViewController screen;
        // The three scan callbacks do nothing, so no real scan runs.
        screen.setScanControl({[] {}, [] {}, [] {}});
        screen.initLeftListWithFlags(SvScanGallery | SvScanVideos | SvScanWhatsApp);
        screen.resize(1000, 650);
        screen.show();
        screen.onBegin();
        for (int i = 0; i < 6; ++i)
            screen.onReceive(SvResultPhoto, photo(QStringLiteral("/sdcard/DCIM/p%1.jpg").arg(i), i < 2), 0.1f, -1);
        screen.onReceive(SvResultVideo, video(1), 0.1f, -1);
        screen.onReceive(SvResultWhatsAppMedia, attachment(SvMediaInfo::Image, false, QStringLiteral("a.jpg")), 0.1f,
                         -1);
        // QTRY polls while running the event loop, because the grids appear only after events are
        // handled.
        QTRY_VERIFY(screen.categoryView(SvResultPhoto) && screen.categoryView(SvResultVideo) &&
                    screen.categoryView(SvResultWhatsAppMedia));
        QCOMPARE(screen.categoryView(SvResultPhoto)->objectName(), QStringLiteral("GalleryView"));
        QCOMPARE(screen.categoryView(SvResultVideo)->objectName(), QStringLiteral("VideoView"));
        QCOMPARE(screen.categoryView(SvResultWhatsAppMedia)->objectName(), QStringLiteral("MediaView"));
        auto *gallery = static_cast<GalleryViewController *>(screen.categoryView(SvResultPhoto));
        QTRY_COMPARE(gallery->list()->rowCount(), 6);

        auto *outline = screen.findChild<QTreeWidget *>(QStringLiteral("outline"));
        QTreeWidgetItem *galleryRow = nullptr;
        // Starts at the second top-level row and picks the one whose text contains the photo
        // count, 6.
        for (int i = 1; i < outline->topLevelItemCount(); ++i) {
            if (outline->topLevelItem(i)->text(0).contains(QStringLiteral("6")))
                galleryRow = outline->topLevelItem(i);
        }
        QVERIFY(galleryRow);
        outline->setCurrentItem(galleryRow);
        QVERIFY(gallery->isVisible());
        SvGridView *grid = gallery->grid();
        QCoreApplication::processEvents();

        // Ticking the outline row selects all 6 photos, and the grid shows all 6 as selected.
        galleryRow->setCheckState(0, Qt::Checked);
        QCOMPARE(screen.selectedItemsOf(SvResultPhoto).size(), size_t(6));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 6);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->checkRect(grid->model()->index(0, 0)).center());
        QCOMPARE(screen.selectedItemsOf(SvResultPhoto).size(), size_t(5));
        // Unticking one cell leaves 5 of 6 selected, so the outline row becomes partly checked.
        QCOMPARE(galleryRow->checkState(0), Qt::PartiallyChecked);
    }

    void gridGoingAwayDuringThumbnails()
    {
        QTemporaryDir folder;
        auto thumbnailer = std::make_shared<RedThumbnailer>(folder.path());
        SvThumbnailer::setCurrent(thumbnailer);
        auto runner = SvSingleThreadTask::create();
        {
            std::vector<SvDataItemPtr> items;
            for (int i = 0; i < 200; ++i)
                items.push_back(attachment(SvMediaInfo::Video, i % 2, QStringLiteral("v%1.mp4").arg(i)));
            auto view = std::make_unique<MediaViewController>();
            view->setRunner(runner);
            view->appendItems(items);
            // Held before painting, so the first request blocks inside the thumbnailer while the
            // others queue.
            thumbnailer->hold();
            shown(*view)->viewport()->repaint();
            // Returns once the worker is inside the first request; at that point the rest are
            // still waiting.
            thumbnailer->waitEntered();
            QVERIFY(!runner->waitingTargets().empty());
            /* The results screen closes: the view and then its items go
             * while the first thumbnail is still being made. */
            view.reset();
            // Destroying the view empties the runner's queue and clears its delegate, while the
            // first request is still blocked.
            QVERIFY(runner->waitingTargets().empty());
            QVERIFY(runner->delegate() == nullptr);
        }
        thumbnailer->release();
        runner->waitUntilIdle();
        QCoreApplication::sendPostedEvents(); /* its announcement finds no view */
        // Only the request already running reached the thumbnailer; the dropped ones never did.
        QCOMPARE(thumbnailer->asked().size(), size_t(1));
    }
};

SV_GUI_TEST_MAIN(MediaGridsTest)
#include "MediaGridsTest.moc"

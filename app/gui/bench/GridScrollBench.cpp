// Media grids under a large scan (not run by ctest): a gallery of 20,000
// photos with thumbnails on disk is filled one item at a time from a
// worker thread, as the scan hands items over, then scrolled page by page
// to the end and back; a video grid of the same size is then scrolled
// while its thumbnails are made on demand by a thumbnailer that takes
// 5 ms per video. Prints the longest gap of a timer that should fire every
// 10 ms during each phase, and how many thumbnails were made.
//
//   build/stage/bin/grid_scroll_bench [ITEMS]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "StallMeter.h"
#include "SvGuiStart.h"
#include "grids/GalleryViewController.h"
#include "grids/SvGridView.h"
#include "grids/VideoViewController.h"
#include "platform/SvDispatch.h"
#include "results/SvThumbnailer.h"

namespace {

/* Distinct thumbnail files the photos take in turn: more than the grid
 * keeps decoded, so scrolling reads files as it would after a real scan. */
constexpr int kThumbnailFiles = 2000;

struct Scroll {
    int steps = 0;
    /* The longest single step: moving and drawing a screenful at once. */
    qint64 longestStepNs = 0;
};

/* Scrolls one page every 16 ms to the end, then back to the top; quits
 * the event loop when done. */
Scroll scrollThrough(SvGridView *grid)
{
    QScrollBar *bar = grid->verticalScrollBar();
    const int page = std::max(1, grid->viewport()->height());
    Scroll result;
    bool down = true;
    QElapsedTimer step;
    QTimer stepper;
    stepper.setInterval(16);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        ++result.steps;
        step.start();
        if (down) {
            bar->setValue(bar->value() + page);
            down = bar->value() < bar->maximum();
        } else {
            bar->setValue(bar->value() - page * 4);
        }
        /* Drawn whether or not the platform shows the window. */
        grid->viewport()->grab();
        result.longestStepNs = std::max(result.longestStepNs, step.nsecsElapsed());
        if (!down && bar->value() == bar->minimum()) {
            stepper.stop();
            QCoreApplication::quit();
        }
    });
    stepper.start();
    QCoreApplication::exec();
    return result;
}

class SlowVideoThumbnailer : public SvThumbnailer {
public:
    explicit SlowVideoThumbnailer(QString file) : file_(std::move(file)) {}
    void makeVideoThumbnail(SvMediaItem &item) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); /* stands for decoding a frame */
        item.setThumbImagePath(file_);
        ++made;
    }
    std::atomic<int> made{0};

private:
    QString file_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SvGuiStart::applicationStarted(app);
    const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;

    QTemporaryDir folder;
    QStringList thumbnails;
    for (int i = 0; i < kThumbnailFiles; ++i) {
        QImage image(110, 82, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 360 / kThumbnailFiles, 160, 220));
        thumbnails.append(folder.filePath(QStringLiteral("IMG_%1.jpg").arg(i)));
        image.save(thumbnails.last(), "JPEG", 100);
    }

    StallMeter meter;
    {
        GalleryViewController gallery;
        gallery.resize(900, 600);
        gallery.show();

        meter.start();
        qint64 lastShown = 0;
        /* Time the main thread spends taking items, apart from waiting for
         * the machine: the sum and the longest single hand-over. */
        QElapsedTimer work;
        qint64 workNs = 0, longestNs = 0;
        std::thread producer([&] {
            for (int i = 0; i < total; ++i) {
                auto photo = std::make_shared<PhotoInfo>();
                photo->setDevicePath(QStringLiteral("/sdcard/DCIM/Camera/IMG_%1.jpg").arg(i));
                photo->setThumbImagePath(thumbnails[i % kThumbnailFiles]);
                photo->setThumbProcessed(true);
                photo->setIsDeleted(i % 20 == 0);
                SvDispatch::mainSync([&] {
                    work.start();
                    gallery.appendItems({photo});
                    gallery.updateData();
                    const qint64 took = work.nsecsElapsed();
                    workNs += took;
                    longestNs = std::max(longestNs, took);
                });
            }
            SvDispatch::mainSync([&] {
                lastShown = meter.elapsed();
                QCoreApplication::quit();
            });
        });
        QCoreApplication::exec();
        producer.join();
        const qint64 fillStall = meter.stop();

        meter.start();
        const Scroll scroll = scrollThrough(gallery.grid());
        const qint64 scrollTime = meter.elapsed();
        const qint64 scrollStall = meter.stop();
        std::printf("gallery: %d photos filled in %lld ms, longest main-thread stall %lld ms\n", total,
                    static_cast<long long>(lastShown), static_cast<long long>(fillStall));
        std::printf("gallery: taking the items cost the main thread %.1f ms in all, %.2f ms at most for one\n",
                    double(workNs) / 1e6, double(longestNs) / 1e6);
        std::printf("gallery: %d scroll steps in %lld ms, longest main-thread stall %lld ms, "
                    "longest step (scroll and draw a screenful) %.1f ms\n",
                    scroll.steps, static_cast<long long>(scrollTime), static_cast<long long>(scrollStall),
                    double(scroll.longestStepNs) / 1e6);
    }

    {
        auto thumbnailer = std::make_shared<SlowVideoThumbnailer>(thumbnails.first());
        SvThumbnailer::setCurrent(thumbnailer);
        VideoViewController videos;
        videos.resize(900, 600);
        std::vector<SvDataItemPtr> items;
        for (int i = 0; i < total; ++i) {
            auto video = std::make_shared<VideoInfo>();
            video->setDevicePath(QStringLiteral("/sdcard/DCIM/Camera/VID_%1.mp4").arg(i));
            items.push_back(video);
        }
        videos.appendItems(items);
        videos.updateData();
        videos.show();
        meter.start();
        const Scroll scroll = scrollThrough(videos.grid());
        const qint64 scrollTime = meter.elapsed();
        const qint64 scrollStall = meter.stop();
        videos.runner()->waitUntilIdle();
        std::printf("videos: %d scroll steps in %lld ms, longest main-thread stall %lld ms, "
                    "longest step %.1f ms, %d of %d thumbnails made\n",
                    scroll.steps, static_cast<long long>(scrollTime), static_cast<long long>(scrollStall),
                    double(scroll.longestStepNs) / 1e6, thumbnailer->made.load(), total);
    }
    SvThumbnailer::setCurrent(nullptr);
    return 0;
}

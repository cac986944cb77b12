// Results screen under a large scan (not run by ctest): 200,000 items of
// every kind, with names in no particular order, handed to the screen one
// at a time from a worker thread, each waiting until the main thread has
// taken it, as the scan does; the contacts table is on screen meanwhile.
// Prints the longest gap of a timer that should fire every 10 ms and the
// time until the last item is shown; then times what the user does with
// one table holding all the items as contacts (select all, sort, filter
// and search, the header check box).
//
//   build/stage/bin/results_feed_bench [ITEMS]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "StallMeter.h"
#include "SvGuiStart.h"
#include "platform/SvDispatch.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"
#include "screens/DataDisplayViewController.h"
#include "views/ContactsViewController.h"
#include "views/SvViewRules.h"

namespace {

/* An item of the kind a result type delivers, named after a scrambled i. */
SvDataItemPtr itemOfType(unsigned type, int i)
{
    const QString name = QStringLiteral("Name %1").arg((i * 7919) % 100003);
    switch (type) {
    case SvResultContact: {
        auto contact = std::make_shared<ContactInfo>();
        contact->setName(name);
        contact->setPhoneNumber(QStringList{QString::number(1700000 + i)});
        return contact;
    }
    case SvResultCall: {
        auto call = std::make_shared<CallHistoryInfo>();
        call->setName(name);
        call->setPhone(QString::number(1700000 + i));
        return call;
    }
    case SvResultMessages:
    case SvResultWhatsApp: {
        auto conversation = std::make_shared<MessagesInfo>();
        conversation->setToPhoneNumber(name);
        auto message = std::make_shared<MessageInfo>();
        message->setContent(QStringLiteral("message %1").arg(i));
        conversation->setMessages({message});
        return conversation;
    }
    case SvResultAudio:
    case SvResultDocument: {
        auto file = type == SvResultAudio ? std::make_shared<AudioInfo>() : std::make_shared<DocumentInfo>();
        file->setName(name);
        file->setFormat(QStringLiteral("MP3"));
        return file;
    }
    default:
        return std::make_shared<SvMediaInfo>();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SvGuiStart::applicationStarted(app);
    const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;

    DataDisplayViewController screen;
    screen.setScanControl({[] {}, [] {}, [] {}});
    screen.initLeftListWithFlags(0xFF);
    screen.resize(1000, 650);
    screen.show();
    DataParseDelegatePtr feed = screen.makeScanDelegate();

    StallMeter meter;
    qint64 lastShown = -1;
    meter.start();
    std::thread producer([&] {
        SvDispatch::mainSync([&] { feed->onBegin(); });
        for (int i = 0; i < total; ++i) {
            const unsigned type = 1 + unsigned(i % 9);
            auto item = itemOfType(type, i);
            item->setIsDeleted(i % 20 == 0);
            const float progress = 0.05f + 0.9f * float(i) / float(total);
            SvDispatch::mainSync([&] { feed->onReceive(type, item, progress, total - i); });
            if (i == 0) {
                SvDispatch::mainSync([&] {
                    auto *outline = screen.findChild<QTreeWidget *>(QStringLiteral("outline"));
                    outline->setCurrentItem(outline->topLevelItem(1)); /* the contacts */
                });
            }
        }
        SvDispatch::mainSync([&] {
            feed->onEnd();
            lastShown = meter.elapsed();
            QTimer::singleShot(50, &app, &QApplication::quit);
        });
    });
    app.exec();
    producer.join();
    std::printf("items: %d\nlast item shown after: %lld ms\nlongest main-thread stall (10 ms timer): %lld ms\n",
                total, static_cast<long long>(lastShown), static_cast<long long>(meter.stop()));
    std::fflush(stdout);

    ContactsViewController contacts;
    contacts.resize(900, 600);
    contacts.show();
    contacts.scanOver();
    const auto timed = [](const char *what, const std::function<void()> &action) {
        QElapsedTimer watch;
        watch.start();
        action();
        QApplication::processEvents();
        std::printf("%s: %lld ms\n", what, static_cast<long long>(watch.elapsed()));
        std::fflush(stdout);
    };
    timed("one table, all items as contacts in batches of 500", [&] {
        std::vector<SvDataItemPtr> batch;
        for (int i = 0; i < total; ++i) {
            batch.push_back(itemOfType(SvResultContact, i));
            batch.back()->setIsDeleted(i % 20 == 0);
            if (batch.size() == 500 || i + 1 == total) {
                contacts.appendItems(batch);
                contacts.updateData();
                batch.clear();
            }
        }
    });
    timed("select all", [&] { contacts.selectOrUnselectAll(true); });
    timed("sort by name, descending", [&] { contacts.sortByColumn(0, false); });
    timed("only deleted, searching \"name 1\"", [&] {
        contacts.findChild<QComboBox *>(QStringLiteral("filterBox"))->setCurrentIndex(SvViewRules::OnlyDeleted);
        contacts.findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("name 1"));
        contacts.doTextFilter();
    });
    timed("header check box over the visible rows", [&] { contacts.checkBoxClicked(false); });
    timed("default order again", [&] { contacts.updateData(); });
    return 0;
}

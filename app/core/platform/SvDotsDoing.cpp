/*
 * Runs one background loop that advances a counter each second and posts a dot string to every
 * registered receiver on the main thread. A static Ticker holds the receivers, the counter and a
 * running flag under one mutex. addDelegate starts the loop when it is not running. The loop
 * clears the flag under that same lock when no receivers remain, so a later add starts it again.
 */
#include "platform/SvDotsDoing.h"

#include <QMutex>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/SvDispatch.h"

namespace {

struct Ticker {
    QMutex mutex;
    std::vector<SvDotsReceiver *> receivers;
    // Starting at 3 makes the first tick 3 % 3 + 1 = 1, giving ".", then "..", "...", and back to
    // ".".
    int counter = 3;
    bool running = false;
};

Ticker &ticker()
{
    static Ticker t;
    return t;
}

bool registered(SvDotsReceiver *receiver)
{
    Ticker &t = ticker();
    QMutexLocker lock(&t.mutex);
    return std::find(t.receivers.begin(), t.receivers.end(), receiver) != t.receivers.end();
}

void run()
{
    Ticker &t = ticker();
    for (;;) {
        std::vector<SvDotsReceiver *> receivers;
        QString dots;
        {
            QMutexLocker lock(&t.mutex);
            if (t.receivers.empty()) {
                t.running = false;
                return;
            }
            t.counter = t.counter % 3 + 1;
            dots = QString(t.counter, QLatin1Char('.'));
            // A copy is taken so that posting happens outside the lock.
            receivers = t.receivers;
        }
        for (SvDotsReceiver *receiver : receivers)
            SvDispatch::mainAsync([receiver, dots] {
                // Checked again on the main thread when the text arrives, so a receiver removed
                // meanwhile is skipped.
                if (registered(receiver))
                    receiver->dotsString(dots);
            });
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

} // namespace

void SvDotsDoing::addDelegate(SvDotsReceiver *receiver)
{
    Ticker &t = ticker();
    QMutexLocker lock(&t.mutex);
    if (std::find(t.receivers.begin(), t.receivers.end(), receiver) == t.receivers.end())
        t.receivers.push_back(receiver);
    // The flag is set under the lock, so concurrent adds start only one loop.
    if (!t.running) {
        t.running = true;
        SvDispatch::background(run);
    }
}

void SvDotsDoing::removeDelegate(SvDotsReceiver *receiver)
{
    Ticker &t = ticker();
    QMutexLocker lock(&t.mutex);
    t.receivers.erase(std::remove(t.receivers.begin(), t.receivers.end(), receiver), t.receivers.end());
}

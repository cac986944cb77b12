#ifndef STALLMETER_H
#define STALLMETER_H

/* The benchmarks' measure of a blocked main thread: a timer that should
 * fire every 10 ms notes the longest gap between two of its firings. */

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class StallMeter {
public:
    StallMeter()
    {
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        ticker_.start();
    }
    /* Stops the timer; the longest gap in milliseconds. */
    qint64 stop()
    {
        ticker_.stop();
        return longest_;
    }
    qint64 longest() const { return longest_; }
    /* Milliseconds since start. */
    qint64 elapsed() const { return clock_.elapsed(); }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

#endif

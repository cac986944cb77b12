#ifndef SV_DATAPARSE_H
#define SV_DATAPARSE_H

/* One scan over the chosen categories: prepares the phone, runs the
 * database stages (contacts, call history, messages, WhatsApp, the chosen
 * ones in this order), then the device-side search for deleted files and
 * the listing of existing media. Every item, and once a second the
 * progress and the remaining seconds, reach the delegate on the main
 * thread; the producing thread waits until the delegate has returned.
 *
 * The class operations belong to the main thread. A failed preparation
 * posts SvConnectStateChanged with status 3 and the delegate gets no
 * onEnd. Each scan pulls into a folder of its own inside the
 * application's temporary folder, so files of an earlier scan are never
 * analysed again and items of an earlier scan keep their files. */

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "SvExport.h"
#include "results/SvDataItem.h"
#include "scan/SvScanDevice.h"

/* The screen's side of a scan. Every operation runs on the main thread;
 * the defaults do nothing. */
class SV_API DataParseDelegate {
public:
    virtual ~DataParseDelegate();
    virtual void onBegin() {}
    /* type: a result type code (SvResultType); 0 carries no item, only the
     * progress. progress: 0.01 to 0.04 during the database stages, then
     * the measured share of the device-side search up to 0.99; above 1 at
     * the end. remainTime: seconds still to go; -2 while stopping. */
    virtual void onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime)
    {
        (void)type, (void)item, (void)progress, (void)remainTime;
    }
    virtual void onEnd() {}
};
using DataParseDelegatePtr = std::shared_ptr<DataParseDelegate>;

class SV_API SvDataParse {
public:
    /* mask: SvScanFlags. A scan still running is stopped first and its
     * delegate hears no more. */
    static void startParse(uint32_t mask, DataParseDelegatePtr delegate);
    /* Pause holds the device-side search and the start of the next stage;
     * a running analysis goes on to its end. */
    static void pauseParse();
    static void resumeParse();
    /* Ends the scan at the next check: a running analysis is cancelled, the
     * device-side search stopped. What was found stays delivered. */
    static void stopParse();

    /* The phone scans use from the next start on; null (the default): the
     * session bridge's current phone. */
    static void setDevice(SvScanDevicePtr device);

    /* Some work of a scan still runs (a stage, the ticker, an analysis).
     * A program that ends after onEnd keeps its main thread answering
     * until this is false. */
    static bool isRunning();
    /* The current scan's folder (empty before the first scan). */
    static QString tempFolder();
    /* Found files of the current scan's device-side search that could not
     * be pulled from the phone. */
    static int filesNotPulled();

    /* Tests: the ticker's pause (milliseconds; 0 restores one second) and
     * the stopwatch's clock (microseconds; empty restores the system's). */
    static void setTickIntervalForTesting(int milliseconds);
    static void setClockForTesting(std::function<uint64_t()> microseconds);
};

#endif

#ifndef SV_ANDRECOVER_H
#define SV_ANDRECOVER_H

/* The device-side scan of one phone: the scanner restores deleted files on
 * the phone, each is pulled into a local folder and reported to the
 * target. A file that could not be pulled stays on the phone, is reported
 * to onError as kFileNotPulled and counted by filesNotPulled(), so the
 * application can say how many files could not be pulled. */

#include <QString>

#include <cstdint>
#include <memory>

#include "SvExport.h"

class AnRecover;
class SvAndDevice;
struct AnProgress;

/* Receives the scan's findings; both run on the scan's threads. */
class SV_API SvRecoverTarget {
public:
    virtual ~SvRecoverTarget() = default;
    /* type: 1 image, 2 audio, 4 video, 8 document. */
    virtual void onFind(const QString &localPath, unsigned type) { (void)localPath, (void)type; }
    virtual void onError(int code) { (void)code; }
};

class SV_API SvAndRecover {
public:
    static const int kFileNotPulled;

    /* The device must outlive the scan. */
    explicit SvAndRecover(SvAndDevice &device);
    ~SvAndRecover();
    SvAndRecover(const SvAndRecover &) = delete;
    SvAndRecover &operator=(const SvAndRecover &) = delete;

    /* Pushes and starts the scanner; 0 ready. */
    int initialize();
    /* Findings go to `target` (held until the next setInfo). */
    void setInfo(const QString &localFolder, int option, std::shared_ptr<SvRecoverTarget> target);
    /* Returns when the scan is over. */
    int startScan();
    int stopScan();
    int pauseScan();
    int resumeScan();
    int64_t pass() const;
    int64_t total() const;
    /* Found files of the last scan that could not be pulled. */
    int filesNotPulled() const;

private:
    AnRecover *recover_;
    std::unique_ptr<AnProgress> progress_;
};

#endif

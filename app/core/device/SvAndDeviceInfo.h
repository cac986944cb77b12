#ifndef SV_ANDDEVICEINFO_H
#define SV_ANDDEVICEINFO_H

/* A live view of one phone's record, which belongs to the listener and
 * keeps its address for the life of the process: the texts and flags are
 * read from the record on every call, so they show the listener's latest
 * knowledge (an authorisation accepted later, a removal). */

#include <QString>

#include <atomic>

#include "SvExport.h"

struct AndBaseInfo;

/* ROM families the analyses tell apart. */
enum SvRomType { SvRomXiaomi = 0, SvRomHuawei = 2, SvRomSamsung = 14, SvRomOther = 17 };

class SV_API SvAndDeviceInfo {
public:
    explicit SvAndDeviceInfo(AndBaseInfo *record);

    AndBaseInfo *baseInfo() const { return record_; }
    QString osVersion() const;
    QString manufacturer() const;
    QString model() const;
    QString serial() const;
    bool authorized() const;
    bool connected() const;

    /* Android version as a number: major + minor / 10 ("4.4.2" 4.4,
     * "4.10" 5.0, "7" 7.0, "" 0). */
    double versionDouble() const;
    /* By the manufacturer, in any case. */
    SvRomType romType() const;

    bool isRoot() const { return isRoot_.load(); }
    void setIsRoot(bool isRoot) { isRoot_.store(isRoot); }

    static double versionDouble(const QString &version);
    static SvRomType romType(const QString &manufacturer);

private:
    AndBaseInfo *record_;
    std::atomic<bool> isRoot_{false};
};

#endif

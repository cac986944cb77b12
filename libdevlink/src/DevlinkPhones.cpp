// Phones adb lists and the three properties the rest of the system needs.

#include "DevlinkInternal.h"
#include "DevlinkTrace.h"
#include "DevlinkParse.h"
#include "devlink/adb.h"
#include "devlink/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace devlink;

namespace {

// The buffer starts zero-filled so the runner has room to write. Resizing at the first NUL drops
// the unused tail, so that IsValidListing's 26-character empty-listing test sees only what adb
// printed.
std::string RunListing(size_t bufferSize) {
    std::string output(bufferSize, '\0');
    AdbCommandOC(" devices", output.data(), output.size(), true);
    output.resize(std::strlen(output.c_str()));
    return output;
}

// Returns -1 when an argument is null or the command does not fit its buffer, and 1 when adb
// reports the phone missing. Otherwise it returns 0, with getprop's first line in `field`, which
// is taken to be DEVLINK_INFO_TEXT_SIZE bytes.
int QueryProperty(const char *serial, char *field, const char *format, size_t outputSize) {
    if (serial == nullptr || field == nullptr) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, format, serial)) return -1;
    std::string output(outputSize, '\0');
    AdbCommandOC(command, output.data(), output.size(), true);
    // Tested before the copy, so a phone that has gone leaves the field's earlier text untouched.
    if (IsDeviceNotFound(output.c_str())) return 1;
    CopyFirstLine(output.c_str(), field, DEVLINK_INFO_TEXT_SIZE);
    return 0;
}

// Zeroes the whole field, then copies at most size-1 bytes, so the serial always ends in a NUL.
void CopySerial(const std::string &serial, AndBaseInfo &info) {
    std::memset(info.serial, 0, sizeof info.serial);
    std::memcpy(info.serial, serial.data(), std::min(serial.size(), sizeof info.serial - 1));
}

// The three query results are ignored. A query that fails leaves its field as it was, which is
// empty in a freshly zeroed record.
void FillProperties(AndBaseInfo &info) {
    AdbGetPhoneSoftVersion(info.serial, info.version);
    AdbGetPhoneManufacture(info.serial, info.manufacturer);
    AdbGetPhoneProductModel(info.serial, info.model);
}

}  // namespace

// Returns 1 and leaves `*list` and `*count` unset when the listing is invalid, names no usable
// phone, or the allocation fails. On 0 the caller owns the DevlinkMalloc block. Only authorized
// phones cost three further adb runs for their properties.
int AdbGetPhoneList(AndBaseInfo **list, int *count) {
    if (list == nullptr || count == nullptr) return 1;
    std::string output = RunListing(DEVLINK_OUTPUT_SIZE);
    if (!IsValidListing(output)) return 1;
    std::vector<ListedPhone> phones = WalkListing(output);
    if (phones.empty()) return 1;

    auto *records = static_cast<AndBaseInfo *>(DevlinkMalloc(phones.size() * sizeof(AndBaseInfo)));
    if (records == nullptr) return 1;
    // Zeroing gives unauthorized records empty property texts and NUL-terminated fields.
    std::memset(records, 0, phones.size() * sizeof(AndBaseInfo));
    for (size_t i = 0; i < phones.size(); ++i) {
        AndBaseInfo &record = records[i];
        record.present = 1;
        CopySerial(phones[i].serial, record);
        if (!phones[i].authorized) {
            record.authorized = 0;
            devlink::trace("未授权\n");
            continue;
        }
        record.authorized = 1;
        devlink::trace("已授权\n");
        FillProperties(record);
    }
    *list = records;
    *count = static_cast<int>(phones.size());
    return 0;
}

// Counts unauthorized phones as well as authorized ones. An invalid listing yields 0.
int AdbGetPhoneCount(void) {
    std::string output = RunListing(DEVLINK_OUTPUT_SIZE);
    devlink::trace("PhoneList:%s\n", output.c_str());
    if (!IsValidListing(output)) return 0;
    return static_cast<int>(WalkListing(output).size());
}

// An invalid listing clears `present` and returns 1. A serial missing from a valid listing clears
// `present` but returns 0. A matching authorized phone also has its three properties queried
// again.
int AdbRereshDevInfo(AndBaseInfo *info) {
    if (info == nullptr) return 1;
    std::string output = RunListing(DEVLINK_LISTING_SIZE);
    if (!IsValidListing(output)) {
        info->present = 0;
        return 1;
    }
    // strnlen keeps the read inside the field when the serial fills it with no NUL.
    std::string serial(info->serial, strnlen(info->serial, sizeof info->serial));
    bool found = false;
    for (const ListedPhone &phone : WalkListing(output)) {
        if (phone.serial != serial) continue;
        found = true;
        info->present = 1;
        if (!phone.authorized) {
            info->authorized = 0;
            continue;
        }
        devlink::trace("检测授权成功\n");
        info->authorized = 1;
        FillProperties(*info);
    }
    if (!found) info->present = 0;
    devlink::trace("%s out...\n", "AdbRereshDevInfo");
    return 0;
}

int AdbGetPhoneSoftVersion(const char *serial, char *field) {
    return QueryProperty(serial, field, " -s %s shell getprop ro.build.version.release",
                         DEVLINK_LISTING_SIZE);
}

int AdbGetPhoneManufacture(const char *serial, char *field) {
    return QueryProperty(serial, field, " -s %s shell getprop ro.product.manufacturer",
                         DEVLINK_OUTPUT_SIZE);
}

int AdbGetPhoneProductModel(const char *serial, char *field) {
    return QueryProperty(serial, field, " -s %s shell getprop ro.product.model", DEVLINK_OUTPUT_SIZE);
}

int AdbGetPhoneCpuAbi(const char *serial, char *field) {
    return QueryProperty(serial, field, " -s %s shell getprop ro.product.cpu.abi", DEVLINK_OUTPUT_SIZE);
}

// Uses the fork runner, so the adb lock is not taken. Returns 1 when the phone is missing, leaving
// `*isRoot` untouched. The runner clears `output[0]` first, so the buffer is a valid string even
// when adb never ran.
int AdbIsAdbRoot(const char *serial, bool *isRoot) {
    if (serial == nullptr || isRoot == nullptr) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, " -s %s shell id", serial)) return -1;
    char output[DEVLINK_OUTPUT_SIZE];
    AdbCommandPosix(command, output, sizeof output, true);
    if (IsDeviceNotFound(output)) return 1;
    *isRoot = IdSaysRoot(output);
    return 0;
}

#ifndef SV_DATAITEM_H
#define SV_DATAITEM_H

/* Result items: one object per record a scan finds, shared between the
 * scan, the screens and the export (std::shared_ptr).
 *
 * A field that is not set is empty rather than an empty text: a null
 * QString, an invalid QDateTime, an empty std::optional. Getters named
 * "... or the empty text" in their comment substitute a non-null empty
 * text for an unset one.
 *
 * The scan keeps updating an item it has already delivered (a
 * conversation that grows, a contact reported again) while the screen
 * reads it on the main thread, so every field is read and written under
 * a lock and setters replace whole values: a getter hands out a copy that
 * no later update changes. */

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "SvExport.h"

class SV_API SvDataItem {
public:
    SvDataItem() = default;
    SvDataItem(const SvDataItem &) = delete;
    SvDataItem &operator=(const SvDataItem &) = delete;
    virtual ~SvDataItem();

    /* From deleted data (carved rows, files found by the device-side
     * scan); false for data that still exists on the phone. */
    bool isDeleted() const { return isDeleted_.load(std::memory_order_relaxed); }
    void setIsDeleted(bool deleted) { isDeleted_.store(deleted, std::memory_order_relaxed); }
    /* Ticked in its category view; the export takes exactly these. */
    bool isSelected() const { return isSelected_.load(std::memory_order_relaxed); }
    void setIsSelected(bool selected) { isSelected_.store(selected, std::memory_order_relaxed); }

    /* The value of a field by its name, for sorting; an invalid QVariant
     * for an unknown name or an unset field. */
    virtual QVariant valueForKey(const QString &key) const;

protected:
    template <class T>
    T get(const T &field) const
    {
        std::lock_guard<std::mutex> guard(fieldLock());
        return field;
    }
    template <class T>
    void put(T &field, T value)
    {
        {
            std::lock_guard<std::mutex> guard(fieldLock());
            std::swap(field, value);
        }
        /* The old value is released here, outside the lock. */
    }
    /* Changes fields in place under the lock. */
    template <class Change>
    void change(Change apply)
    {
        std::lock_guard<std::mutex> guard(fieldLock());
        apply();
    }

private:
    /* One of a few shared locks, chosen by the item's address: items stay
     * small however many a scan makes. */
    std::mutex &fieldLock() const;

    std::atomic<bool> isDeleted_{false};
    std::atomic<bool> isSelected_{false};
};
using SvDataItemPtr = std::shared_ptr<SvDataItem>;

/* Result type 1. */
class SV_API ContactInfo : public SvDataItem {
public:
    /* Display name; the scan always sets it (the empty text without one). */
    QString name() const { return get(name_); }
    void setName(const QString &name) { put(name_, name); }
    /* In record order; unset when the record has none. */
    std::optional<QStringList> phoneNumber() const { return get(phoneNumber_); }
    void setPhoneNumber(std::optional<QStringList> numbers) { put(phoneNumber_, std::move(numbers)); }
    std::optional<QStringList> email() const { return get(email_); }
    void setEmail(std::optional<QStringList> emails) { put(email_, std::move(emails)); }
    /* Postal address; the scan never sets it. */
    QString address() const { return get(address_); }
    void setAddress(const QString &address) { put(address_, address); }

    QVariant valueForKey(const QString &key) const override;

private:
    QString name_;
    std::optional<QStringList> phoneNumber_;
    std::optional<QStringList> email_;
    QString address_;
};
using ContactInfoPtr = std::shared_ptr<ContactInfo>;

/* One row of a contact's detail list. */
struct SV_API ContactDetailItem {
    QString type;    /* the translated caption */
    QString content; /* the number, e-mail or address */

    /* The rows of a contact: one per phone number, one per e-mail, then
     * one for the address when it is set. */
    static QList<ContactDetailItem> rowsOf(const ContactInfo &contact);
};

/* Result type 2. */
class SV_API CallHistoryInfo : public SvDataItem {
public:
    enum Type { Incoming = 0, Outgoing = 1 }; /* any other value: missed */

    /* The other party's name or the empty text. */
    QString name() const;
    void setName(const QString &name) { put(name_, name); }
    /* The other party's number or the empty text. */
    QString phone() const;
    void setPhone(const QString &phone) { put(phone_, phone); }
    /* Start of the call; invalid when unknown. */
    QDateTime date() const { return get(date_); }
    void setDate(const QDateTime &date) { put(date_, date); }
    int32_t type() const { return type_.load(std::memory_order_relaxed); }
    void setType(int32_t type) { type_.store(type, std::memory_order_relaxed); }
    /* Length in seconds. */
    double duration() const { return duration_.load(std::memory_order_relaxed); }
    void setDuration(double seconds) { duration_.store(seconds, std::memory_order_relaxed); }

    /* "yyyy-MM-dd HH:mm:ss" in local time; the empty text without a date. */
    QString dateString() const;
    /* "In", "Out" or "Missed". */
    QString typeString() const;
    /* Whole seconds as hours:minutes:seconds, hours widening as needed. */
    QString durationString() const;

    QVariant valueForKey(const QString &key) const override;

private:
    QString name_;
    QString phone_;
    QDateTime date_;
    std::atomic<int32_t> type_{Incoming};
    std::atomic<double> duration_{0};
};
using CallHistoryInfoPtr = std::shared_ptr<CallHistoryInfo>;

/* One message of a conversation; never delivered on its own. */
class SV_API MessageInfo : public SvDataItem {
public:
    QDateTime date() const { return get(date_); }
    void setDate(const QDateTime &date) { put(date_, date); }
    /* The text or the empty text. */
    QString content() const;
    void setContent(const QString &content) { put(content_, content); }
    /* Sent (or queued for sending) by this phone; false when received. */
    bool isSend() const { return isSend_.load(std::memory_order_relaxed); }
    void setIsSend(bool send) { isSend_.store(send, std::memory_order_relaxed); }

    /* "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd" in local time; the empty
     * text without a date. */
    QString dateTimeString() const;
    QString dateString() const;

    QVariant valueForKey(const QString &key) const override;

private:
    QDateTime date_;
    QString content_;
    std::atomic<bool> isSend_{false};
};
using MessageInfoPtr = std::shared_ptr<MessageInfo>;
using MessageList = QList<MessageInfoPtr>;

/* One conversation: result type 3 (text messages) or 4 (WhatsApp). */
class SV_API MessagesInfo : public SvDataItem {
public:
    /* The other party's name, else its number, else the empty text. */
    QString toPhoneNumber() const;
    void setToPhoneNumber(const QString &caption) { put(toPhoneNumber_, caption); }
    /* In the order of the analysis; empty for a new conversation. */
    MessageList messages() const { return get(messages_); }
    void setMessages(MessageList messages) { put(messages_, std::move(messages)); }
    /* Adds messages at the end. A list handed out before stays as it was
     * (the lists are shared copy-on-write), so readers never see a list
     * change under them. */
    void appendMessages(const MessageList &more);
    qsizetype messageCount() const;

    QVariant valueForKey(const QString &key) const override;

private:
    QString toPhoneNumber_;
    MessageList messages_;
};
using MessagesInfoPtr = std::shared_ptr<MessagesInfo>;

/* Result type 8: an audio file, found (localPath) or existing (devicePath). */
class SV_API AudioInfo : public SvDataItem {
public:
    /* File name without its extension, or the empty text. */
    QString name() const;
    void setName(const QString &name) { put(name_, name); }
    uint64_t size() const { return size_.load(std::memory_order_relaxed); }
    void setSize(uint64_t bytes) { size_.store(bytes, std::memory_order_relaxed); }
    /* The extension in upper case, or the empty text. */
    QString format() const;
    void setFormat(const QString &format) { put(format_, format); }
    QString localPath() const { return get(localPath_); }
    /* Also sets name, size and format from the file on this computer. */
    void setLocalPath(const QString &path);
    QString devicePath() const { return get(devicePath_); }
    void setDevicePath(const QString &path) { put(devicePath_, path); }

    QVariant valueForKey(const QString &key) const override;

private:
    QString name_;
    std::atomic<uint64_t> size_{0};
    QString format_;
    QString localPath_;
    QString devicePath_;
};
using AudioInfoPtr = std::shared_ptr<AudioInfo>;

/* Result type 9. */
class SV_API DocumentInfo : public AudioInfo {};
using DocumentInfoPtr = std::shared_ptr<DocumentInfo>;

/* A file name split the way the export and the items show it: the name
 * without its extension and the extension (empty without one; a leading
 * dot does not start an extension). */
SV_API std::pair<QString, QString> SvSplitFileName(const QString &path);

#endif

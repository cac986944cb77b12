/*
 * Implements the result items' formatted getters, their valueForKey lookups used for sorting, the
 * file-name split, and the selection of a field lock by item address. Typed getters substitute the
 * empty text or format dates on top of the base get, put and change helpers.
 */
#include "results/SvDataItem.h"


#include <array>
#include <functional>

#include "platform/SvCommon.h"

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

/* An unset text is no value; a set one (even empty) is. */
QVariant textValue(const QString &text)
{
    // A null QString means unset, while "" is a set value.
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant dateValue(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString formatted(const QDateTime &date, const QString &format)
{
    // Converted to local time before formatting. An invalid date gives a null QString.
    return date.isValid() ? date.toLocalTime().toString(format) : QString();
}

} // namespace

/* ---- SvDataItem ---- */

SvDataItem::~SvDataItem() = default;

std::mutex &SvDataItem::fieldLock() const
{
    static std::array<std::mutex, 64> locks;
    // Items whose addresses hash alike share one of 64 mutexes. The mutex is not recursive, so a
    // change callback must not call get or put.
    return locks[std::hash<const void *>()(this) % locks.size()];
}

QVariant SvDataItem::valueForKey(const QString &key) const
{
    // The keys common to every item. Each subclass falls back here for keys it does not handle.
    if (key == QLatin1String("isDeleted"))
        return isDeleted();
    if (key == QLatin1String("isSelected"))
        return isSelected();
    return {};
}

/* ---- ContactInfo ---- */

QVariant ContactInfo::valueForKey(const QString &key) const
{
    if (key == QLatin1String("name"))
        return textValue(name());
    if (key == QLatin1String("address"))
        return textValue(address());
    return SvDataItem::valueForKey(key);
}

QList<ContactDetailItem> ContactDetailItem::rowsOf(const ContactInfo &contact)
{
    QList<ContactDetailItem> rows;
    // An unset list adds no rows.
    for (const QString &number : contact.phoneNumber().value_or(QStringList()))
        rows.append({SvTr("Phone Number"), number});
    for (const QString &email : contact.email().value_or(QStringList()))
        rows.append({SvTr("Email"), email});
    QString address = contact.address();
    // An address set to "" still produces a row; only an unset one is left out.
    if (!address.isNull())
        rows.append({SvTr("Address"), address});
    return rows;
}

/* ---- CallHistoryInfo ---- */

QString CallHistoryInfo::name() const
{
    return orEmpty(get(name_));
}

QString CallHistoryInfo::phone() const
{
    return orEmpty(get(phone_));
}

QString CallHistoryInfo::dateString() const
{
    return formatted(date(), kDateTimeFormat);
}

QString CallHistoryInfo::typeString() const
{
    // Any value other than 0 or 1, such as 2 or -1, reads as missed.
    switch (type()) {
    case Incoming: return QStringLiteral("In");
    case Outgoing: return QStringLiteral("Out");
    default: return QStringLiteral("Missed");
    }
}

QString CallHistoryInfo::durationString() const
{
    double seconds = duration();
    /* Cut to whole seconds; a value that is no count of seconds reads 0. */
    uint64_t whole = seconds >= 1 && seconds < 1.8e19 ? uint64_t(seconds) : 0;
    return SvCommon::secondsToString(whole, true);
}

QVariant CallHistoryInfo::valueForKey(const QString &key) const
{
    // name() already substitutes the empty text, so this key never yields an invalid QVariant,
    // unlike ContactInfo's.
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("phone"))
        return phone();
    if (key == QLatin1String("date"))
        return dateValue(date());
    if (key == QLatin1String("type"))
        return type();
    if (key == QLatin1String("duration"))
        return duration();
    return SvDataItem::valueForKey(key);
}

/* ---- MessageInfo ---- */

QString MessageInfo::content() const
{
    return orEmpty(get(content_));
}

QString MessageInfo::dateTimeString() const
{
    return formatted(date(), kDateTimeFormat);
}

QString MessageInfo::dateString() const
{
    return formatted(date(), kDateFormat);
}

QVariant MessageInfo::valueForKey(const QString &key) const
{
    if (key == QLatin1String("date"))
        return dateValue(date());
    if (key == QLatin1String("content"))
        return content();
    if (key == QLatin1String("isSend"))
        return isSend();
    return SvDataItem::valueForKey(key);
}

/* ---- MessagesInfo ---- */

QString MessagesInfo::toPhoneNumber() const
{
    return orEmpty(get(toPhoneNumber_));
}

void MessagesInfo::appendMessages(const MessageList &more)
{
    /* In place while no reader holds the list; a held one is copied first. */
    change([&] { messages_.append(more); });
}

qsizetype MessagesInfo::messageCount() const
{
    // Copies the implicitly shared list under the lock, then takes its size.
    return get(messages_).size();
}

QVariant MessagesInfo::valueForKey(const QString &key) const
{
    if (key == QLatin1String("toPhoneNumber"))
        return toPhoneNumber();
    return SvDataItem::valueForKey(key);
}

/* ---- AudioInfo ---- */

QString AudioInfo::name() const
{
    return orEmpty(get(name_));
}

QString AudioInfo::format() const
{
    return orEmpty(get(format_));
}

void AudioInfo::setLocalPath(const QString &path)
{
    put(localPath_, path);
    // For example, "/x/song.mp3" sets the name to "song" and the format to "MP3".
    auto [name, extension] = SvSplitFileName(path);
    setName(name);
    // The size is read from the file at path on this computer.
    setSize(SvCommon::fileSize(path));
    setFormat(extension.toUpper());
}

QVariant AudioInfo::valueForKey(const QString &key) const
{
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("size"))
        return QVariant::fromValue<qulonglong>(size());
    if (key == QLatin1String("format"))
        return format();
    if (key == QLatin1String("localPath"))
        return textValue(localPath());
    if (key == QLatin1String("devicePath"))
        return textValue(devicePath());
    return SvDataItem::valueForKey(key);
}

std::pair<QString, QString> SvSplitFileName(const QString &path)
{
    // Keeps the part after the last '/', so "dir/" gives the empty text.
    QString last = path.section(QLatin1Char('/'), -1);
    qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A value of -1 means no dot and 0 means a leading dot. ".hidden" gives (".hidden", ""), while
    // "a.tar.gz" gives ("a.tar", "gz").
    if (dot <= 0)
        return {last, QStringLiteral("")};
    return {last.left(dot), last.mid(dot + 1)};
}

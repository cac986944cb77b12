/*
 * Loads the property list "Config" from the resources folder and converts its libplist nodes into
 * Qt variants, recursing through dictionaries and arrays. It then merges the "Base Info"
 * dictionary with the dictionary for the current language inside the site section that "Base Info"
 * names. The merged map and the availability flag live in one static state guarded by a mutex.
 * merged() reads the file only on its first call, while refresh() always reads it again. config()
 * looks keys up in that map and turns keys containing "Url_" into percent-encoded QUrls.
 */
#include "platform/SvConfig.h"

#include <QFile>
#include <QMutex>
#include <QUrl>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"

namespace {

// Declared ahead because dictionaryToMap and toVariant call each other for nested dictionaries.
QVariant toVariant(plist_t node);

QVariantMap dictionaryToMap(plist_t dict)
{
    QVariantMap map;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    if (!iter)
        return map;
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        // Iteration ends when libplist hands back a null key, which also covers an empty
        // dictionary.
        plist_dict_next_item(dict, iter, &key, &value);
        if (!key)
            break;
        map.insert(QString::fromUtf8(key), toVariant(value));
        // libplist allocates the key, so it is freed once it has been copied into the QString.
        free(key);
    }
    free(iter);
    return map;
}

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return dictionaryToMap(node);
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); i++)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        // A string node without text becomes the non-null empty text rather than an unset one.
        QString value = QString::fromUtf8(text ? text : "");
        free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        /* libplist keeps negative integers as their two's complement. */
        return qlonglong(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char *data = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &data, &length);
        // The data is copied into the QByteArray before libplist's buffer is freed.
        QByteArray value(data, qsizetype(length));
        free(data);
        return value;
    }
    default:
        // Any other node type yields an invalid QVariant, which reads the same as an absent key.
        return {};
    }
}

/* The merged dictionary, read on first use and on refresh. */
struct ConfigState {
    QMutex mutex;
    bool loaded = false;
    bool available = false;
    QVariantMap merged;
};

ConfigState &state()
{
    static ConfigState s;
    return s;
}

// Sets *available to true only once the file has opened, parsed and has a dictionary at its root.
// Every earlier exit returns an empty map with *available false.
QVariantMap readMerged(bool *available)
{
    *available = false;
    QFile file(SvAppFolders::resources() + QStringLiteral("/Config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return {};
    // From here on, the parsed tree is freed on every return path.
    std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
        return {};
    *available = true;
    QVariantMap sections = dictionaryToMap(root);
    QVariantMap merged = sections.value(QStringLiteral("Base Info")).toMap();
    // For example, with "Base Info" {Site: "S", Version: "1"} and S holding {<language>: {Version:
    // "2"}}, Version reads "2". A missing site or language section leaves "Base Info" unchanged.
    QVariantMap site = sections.value(merged.value(QStringLiteral("Site")).toString()).toMap();
    QVariantMap language = site.value(SvCommon::languageString()).toMap();
    for (auto it = language.cbegin(); it != language.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

QVariantMap merged()
{
    ConfigState &s = state();
    // The lock is held across the lazy load, so two first callers do not both read the file. The
    // map is returned as a copy.
    QMutexLocker lock(&s.mutex);
    if (!s.loaded) {
        s.merged = readMerged(&s.available);
        s.loaded = true;
    }
    return s.merged;
}

} // namespace

QVariant SvConfig::config(const QString &key)
{
    QVariant value = merged().value(key);
    // The key may contain "Url_" anywhere. Characters outside the listed set are percent-encoded,
    // so "a b" becomes "a%20b", while '%' stays so that existing escapes are not doubled.
    if (value.isValid() && key.contains(QLatin1String("Url_")))
        return QUrl(QString::fromLatin1(QUrl::toPercentEncoding(value.toString(), "!#$&'()*+,/:;=?@[]~%")));
    return value;
}

QString SvConfig::version()
{
    return config(QStringLiteral("Version")).toString();
}

int SvConfig::siteId()
{
    return config(QStringLiteral("Site ID")).toInt();
}

void SvConfig::refresh()
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.merged = readMerged(&s.available);
    s.loaded = true;
}

bool SvConfig::available()
{
    // Forces the lazy load first, so the flag reports an actual read attempt.
    merged();
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.available;
}

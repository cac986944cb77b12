/*
 * Reads Android's compiled binary XML far enough to find the manifest's package name and the first
 * activity whose intent-filter has both the MAIN action and the LAUNCHER category.
 * readBinaryManifest walks the file's chunks in order: a string pool chunk fills StringPool, a
 * resource map chunk fills the list of attribute resource ids, and each start or end element chunk
 * updates a Walk. Walk keeps the stack of open element names, which decides what a start element
 * means. Every size and index is checked against its chunk, and any Failure thrown along the way
 * becomes nullopt plus a reason.
 */
#include "ApkManifest.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace phonesim {

namespace {

// Chunk types and constants of Android's resource format (ResourceTypes.h).
constexpr uint16_t kXmlChunk = 0x0003;
constexpr uint16_t kStringPoolChunk = 0x0001;
constexpr uint16_t kResourceMapChunk = 0x0180;
constexpr uint16_t kStartElementChunk = 0x0102;
constexpr uint16_t kEndElementChunk = 0x0103;
constexpr uint32_t kUtf8Flag = 1u << 8;
constexpr uint32_t kNoIndex = 0xffffffffu;
constexpr uint8_t kTypeString = 0x03;
constexpr uint32_t kAttrName = 0x01010003;  // android:name
constexpr const char* kAndroidNamespace = "http://schemas.android.com/apk/res/android";
constexpr size_t kMaxDepth = 64;

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Compares n with the bytes left after at rather than computing at + n, so a huge n cannot
    // wrap around and pass.
    bool has(size_t at, size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    uint8_t u8(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    // Values are little-endian: the bytes 0x34 0x12 read as 0x1234.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    uint32_t u32(size_t at) const { return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16); }
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
};

struct Failure {
    std::string reason;
};

// Encodes one UTF-16 code unit sequence as UTF-8 (names are ASCII in
// practice; anything else is kept readable).
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

class StringPool {
public:
    // The header holds the string count at offset 8, the flags at 16 and the start of the string
    // data at 20, and the table of 32-bit offsets follows the header. The count check keeps that
    // table inside the chunk: a 100-byte chunk with a 28-byte header allows at most 18 offsets.
    void load(const Reader& r, size_t chunk, size_t chunkSize)
    {
        if (chunkSize < 28)
            throw Failure{"string pool header too short"};
        uint32_t count = r.u32(chunk + 8);
        uint32_t flags = r.u32(chunk + 16);
        uint32_t stringsStart = r.u32(chunk + 20);
        uint16_t headerSize = r.u16(chunk + 2);
        if (headerSize > chunkSize || count > (chunkSize - headerSize) / 4 || stringsStart > chunkSize)
            throw Failure{"string pool out of its chunk"};
        strings_.clear();
        strings_.reserve(count);
        size_t end = chunk + chunkSize;
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = chunk + stringsStart + static_cast<size_t>(r.u32(chunk + headerSize + 4 * i));
            strings_.push_back((flags & kUtf8Flag) ? utf8At(r, at, end) : utf16At(r, at, end));
        }
    }

    const std::string& at(uint32_t index) const
    {
        if (index >= strings_.size())
            throw Failure{"string index out of range"};
        return strings_[index];
    }
    bool contains(uint32_t index) const { return index < strings_.size(); }

private:
    // A UTF-8 entry has two length prefixes, the UTF-16 length and then the byte length. Each
    // takes one byte, or two when its high bit is set: 0x81 0x05 gives (1 << 8) | 5 = 261.
    static std::string utf8At(const Reader& r, size_t at, size_t end)
    {
        auto length = [&](size_t& p) {
            if (p >= end)
                throw Failure{"string out of its pool"};
            size_t n = r.u8(p++);
            if (n & 0x80) {
                if (p >= end)
                    throw Failure{"string out of its pool"};
                n = ((n & 0x7f) << 8) | r.u8(p++);
            }
            return n;
        };
        size_t p = at;
        length(p);  // length in UTF-16 units
        size_t n = length(p);
        if (p > end || n > end - p)
            throw Failure{"string out of its pool"};
        return std::string(r.bytes().substr(p, n));
    }

    // The length counts UTF-16 units and takes two units when its top bit is set. The data must
    // hold 2 * n bytes before end.
    static std::string utf16At(const Reader& r, size_t at, size_t end)
    {
        if (at + 2 > end)
            throw Failure{"string out of its pool"};
        size_t n = r.u16(at);
        size_t p = at + 2;
        if (n & 0x8000) {
            if (p + 2 > end)
                throw Failure{"string out of its pool"};
            n = ((n & 0x7fff) << 16) | r.u16(p);
            p += 2;
        }
        if (n > (end - p) / 2)
            throw Failure{"string out of its pool"};
        std::string out;
        out.reserve(n);
        for (size_t i = 0; i < n; ++i)
            appendUtf8(out, r.u16(p + 2 * i));
        return out;
    }

    std::vector<std::string> strings_;
};

// The attributes of one start element that this reader looks at.
struct Element {
    std::string name;
    std::string androidName;  // value of android:name
    std::string package;      // value of package (manifest only)
};

struct Walk {
    ApkManifest manifest;
    bool sawManifest = false;
    std::vector<std::string> path;  // open elements, outermost first
    std::string activity;           // the activity being read
    bool main = false, launcher = false;  // inside its current intent-filter
};

std::string attributeValue(const Reader& r, const StringPool& pool, size_t attr)
{
    // The raw value string index comes first. When it is absent, the typed value is used, and only
    // if its type byte says string.
    uint32_t raw = r.u32(attr + 8);
    if (raw != kNoIndex)
        return pool.at(raw);
    if (r.u8(attr + 15) == kTypeString)
        return pool.at(r.u32(attr + 16));
    return {};
}

Element readStartElement(const Reader& r, const StringPool& pool, const std::vector<uint32_t>& resourceIds,
                         size_t chunk, size_t chunkSize)
{
    // The element header is followed by an extension of at least 20 bytes: the name index at
    // offset 4, then the start, size and count of the attributes. attributeStart is measured from
    // the extension.
    uint16_t headerSize = r.u16(chunk + 2);
    size_t ext = chunk + headerSize;
    if (headerSize < 16 || chunkSize < headerSize + 20u)
        throw Failure{"element too short"};
    Element element;
    element.name = pool.at(r.u32(ext + 4));
    uint16_t attributeStart = r.u16(ext + 8);
    uint16_t attributeSize = r.u16(ext + 10);
    uint16_t attributeCount = r.u16(ext + 12);
    if (attributeCount > 0 && attributeSize < 20)
        throw Failure{"attribute too short"};
    size_t first = ext + attributeStart;
    if (static_cast<size_t>(attributeStart) + static_cast<size_t>(attributeSize) * attributeCount >
        chunkSize - headerSize)
        throw Failure{"attributes out of their element"};
    for (uint16_t i = 0; i < attributeCount; ++i) {
        size_t attr = first + static_cast<size_t>(i) * attributeSize;
        uint32_t ns = r.u32(attr);
        uint32_t name = r.u32(attr + 4);
        bool android = ns != kNoIndex && pool.at(ns) == kAndroidNamespace;
        // An attribute counts as android:name either through the resource id mapped to its name
        // index or, without a resource map, through the android namespace and the name "name".
        // package is taken only from an attribute with no namespace.
        bool isAndroidName = (name < resourceIds.size() && resourceIds[name] == kAttrName) ||
                             (android && pool.at(name) == "name");
        if (isAndroidName)
            element.androidName = attributeValue(r, pool, attr);
        else if (ns == kNoIndex && pool.contains(name) && pool.at(name) == "package")
            element.package = attributeValue(r, pool, attr);
    }
    return element;
}

// With package com.x: ".Main" gives com.x.Main, "Main" gives com.x.Main, and "org.y.Main" stays as
// it is.
std::string fullClassName(const std::string& package, const std::string& name)
{
    if (!name.empty() && name[0] == '.')
        return package + name;
    if (name.find('.') == std::string::npos)
        return package + "." + name;
    return name;
}

void startElement(Walk& walk, const Element& element)
{
    // Limits the depth to 64 open elements, so a file of nested start chunks cannot grow the path
    // without bound.
    if (walk.path.size() >= kMaxDepth)
        throw Failure{"elements nested too deep"};
    const std::string parent = walk.path.empty() ? std::string() : walk.path.back();
    if (walk.path.empty()) {
        if (element.name != "manifest")
            throw Failure{"root element is not manifest"};
        walk.sawManifest = true;
        walk.manifest.package = element.package;
    } else if (element.name == "activity" && parent == "application") {
        walk.activity = element.androidName;
    } else if (element.name == "intent-filter" && parent == "activity") {
        walk.main = walk.launcher = false;
    } else if (parent == "intent-filter" && walk.path.size() >= 2 &&
               walk.path[walk.path.size() - 2] == "activity") {
        if (element.name == "action" && element.androidName == "android.intent.action.MAIN")
            walk.main = true;
        if (element.name == "category" && element.androidName == "android.intent.category.LAUNCHER")
            walk.launcher = true;
    }
    walk.path.push_back(element.name);
}

void endElement(Walk& walk)
{
    if (walk.path.empty())
        throw Failure{"element ends that never started"};
    const std::string name = walk.path.back();
    walk.path.pop_back();
    bool inActivity = !walk.path.empty() && walk.path.back() == "activity";
    // The check runs as the intent-filter closes, so MAIN and LAUNCHER may come in either order.
    // Only the first matching activity is kept, because later ones find launchableActivity already
    // set.
    if (name == "intent-filter" && inActivity && walk.main && walk.launcher &&
        walk.manifest.launchableActivity.empty() && !walk.activity.empty())
        walk.manifest.launchableActivity = fullClassName(walk.manifest.package, walk.activity);
}

}  // namespace

std::optional<ApkManifest> readBinaryManifest(std::string_view bytes, std::string* error)
{
    Reader r(bytes);
    try {
        if (!r.has(0, 8) || r.u16(0) != kXmlChunk)
            throw Failure{"not a compiled XML file"};
        // The size in the file header may exceed the bytes given, so it is capped at their length.
        // The first chunks start right after the header, at its header size.
        size_t total = std::min<size_t>(r.u32(4), bytes.size());
        StringPool pool;
        std::vector<uint32_t> resourceIds;
        Walk walk;
        size_t at = r.u16(2);
        while (at + 8 <= total) {
            uint16_t type = r.u16(at);
            uint16_t headerSize = r.u16(at + 2);
            uint32_t size = r.u32(at + 4);
            // A chunk must be at least 8 bytes, hold its own header and end within total. This
            // also guarantees that at advances on each pass.
            if (size < 8 || headerSize < 8 || headerSize > size || size > total - at)
                throw Failure{"chunk out of the file"};
            if (type == kStringPoolChunk) {
                pool.load(r, at, size);
            } else if (type == kResourceMapChunk) {
                resourceIds.clear();
                for (size_t p = at + headerSize; p + 4 <= at + size; p += 4)
                    resourceIds.push_back(r.u32(p));
            } else if (type == kStartElementChunk) {
                startElement(walk, readStartElement(r, pool, resourceIds, at, size));
            } else if (type == kEndElementChunk) {
                endElement(walk);
            }
            // Chunk types not listed above, such as namespace or text chunks, are skipped by their
            // size.
            at += size;
        }
        if (!walk.sawManifest || walk.manifest.package.empty())
            throw Failure{"no package name"};
        return walk.manifest;
    } catch (const Failure& failure) {
        if (error)
            *error = failure.reason;
        return std::nullopt;
    }
}

}  // namespace phonesim

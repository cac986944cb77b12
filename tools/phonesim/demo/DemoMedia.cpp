/*
 * Produces the demo phone's media in two stages: one ffmpeg run plus two generated PDFs fill a
 * work folder, then those files are copied into a host folder tree that mirrors the phone's
 * /sdcard. renderMedia must run first, because placeMedia only copies names it resolves through
 * renderedFile. Placer maps each phone path under root, creates missing folders with the /sdcard
 * mode and stops copying after the first failure, so the caller checks ok() once at the end.
 * placeMedia also appends one WhatsAppMedia entry per attachment kind, in attachment index order,
 * each carrying the size of the file it copied.
 */
#include "DemoMedia.h"

#include "DemoFiles.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace phonesim::demo {

namespace {

std::string pdfEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// "20210612" or "20210612_101530" style stamps from a phone time.
std::string stamp(std::int64_t ms, const char* format)
{
    // The division drops the milliseconds and gmtime_r splits the seconds in UTC, so 1623758400999
    // ms and 1623758400000 ms give the same stamp.
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// Copies rendered files to the host places that phone paths name. failed_ stays set after the
// first failure: later put calls return 0 before doing anything, so *error_ is not touched again
// and ok() reports the overall result.
class Placer {
public:
    Placer(const std::string& root, const std::string& workDir, std::string* error)
        : root_(root), workDir_(workDir), error_(error)
    {
    }

    // Copies rendered `source` to phone path `phonePath`; returns its size.
    std::int64_t put(const std::string& source, const std::string& phonePath)
    {
        if (failed_)
            return 0;
        // Phone paths start with '/', and substr(1) drops it so the path lands under root_:
        // /sdcard/Music/x.mp3 becomes root_ joined with sdcard/Music/x.mp3.
        std::string host = joinPath(root_, phonePath.substr(1));
        // Everything before the last '/' is the folder that has to exist; the file name is left
        // out.
        std::string folder = host.substr(0, host.rfind('/'));
        if (!makeSdcardDirs(folder) || !copyFile(renderedFile(workDir_, source), host, kSdcardFileMode, error_)) {
            failed_ = true;
            return 0;
        }
        // The size comes from the copied file. If stat fails, the zero-initialised st makes the
        // result 0.
        struct stat st {};
        stat(host.c_str(), &st);
        return st.st_size;
    }

    bool ok() const { return !failed_; }

private:
    // Creates the folders below root with the /sdcard mode.
    bool makeSdcardDirs(const std::string& folder)
    {
        // Starts just past root_ and one separator, so root_ itself is never created here and must
        // already exist. For root_ /r and folder /r/sdcard/DCIM, the loop visits /r/sdcard and
        // then /r/sdcard/DCIM.
        std::size_t pos = root_.size() + 1;
        while (pos <= folder.size()) {
            std::size_t next = folder.find('/', pos);
            if (next == std::string::npos)
                next = folder.size();
            std::string partial = folder.substr(0, next);
            struct stat st {};
            // Only missing prefixes are created, so folders that already exist keep whatever mode
            // they have.
            if (stat(partial.c_str(), &st) != 0 && !makeDirs(partial, kSdcardDirMode, error_))
                return false;
            pos = next + 1;
        }
        return true;
    }

    std::string root_;
    std::string workDir_;
    std::string* error_;
    // Set by the first failed folder or copy and never cleared.
    bool failed_ = false;
};

}  // namespace

std::string renderedFile(const std::string& workDir, const std::string& name)
{
    return joinPath(workDir, name);
}

std::string makePdf(const std::vector<std::string>& lines)
{
    std::string content = "BT /F1 14 Tf 56 780 Td 18 TL\n";
    for (const std::string& line : lines)
        content += "(" + pdfEscape(line) + ") Tj T*\n";
    content += "ET\n";
    // Objects get the numbers 1 to 5 from their position in this list, and the N 0 R references
    // depend on that, so reordering breaks the links between catalog, page tree, page, contents
    // and font. /Length is the exact byte count of content.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is recorded before its object is appended, so it points at the object's N 0
        // obj line, which is what the xref table needs.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // The table also covers object 0, the free entry at its head, so with five objects the size is
    // 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, a space, generation 00000, a space,
        // n, a space and a newline. An object at byte 15 gives 0000000015 00000 n.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref carries the byte offset where the xref section begins, recorded before it was
    // appended.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool renderMedia(const std::string& workDir, std::string* error)
{
    // Maps a rendered file name onto workDir, so the ffmpeg outputs land where renderedFile, and
    // therefore placeMedia, will look for them.
    auto out = [&](const std::string& name) { return renderedFile(workDir, name); };
    // One run for everything: each ffmpeg start costs more than encoding
    // these tiny files.
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=7:duration=2",
        "-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=22050",
        "-f", "lavfi", "-i", "sine=frequency=660:duration=2:sample_rate=22050",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1",
        "-f", "lavfi", "-i", "smptebars=size=160x120:rate=10:duration=1",
        "-map", "0:v", "-q:v", "4", out("photo_%02d.jpg"),
        "-map", "0:v", "-vf", "scale=96:72", "-q:v", "6", out("thumb_%02d.jpg"),
        "-map", "0:v", "-vf", "scale=240:180,hflip", "-frames:v", "3", out("picture_%02d.png"),
        "-map", "1:a", "-c:a", "libmp3lame", "-b:a", "48k", "-metadata", "title=Morning Walk",
        "-metadata", "artist=The Demo Band", out("song1.mp3"),
        "-map", "2:a", "-c:a", "libmp3lame", "-b:a", "48k", "-metadata", "title=Evening Rain",
        "-metadata", "artist=The Demo Band", out("song2.mp3"),
        "-map", "1:a", "-c:a", "libvorbis", "-metadata", "title=Demo Bell", out("song3.ogg"),
        "-map", "2:a", "-c:a", "flac", "-metadata", "title=Night Drive", out("song4.flac"),
        "-map", "2:a", "-c:a", "libopus", "-b:a", "16k", out("voice.opus"),
        "-map", "3:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "32k", "-shortest", "-movflags", "+faststart", out("movie1.mp4"),
        "-map", "4:v", "-map", "2:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "32k", "-shortest", out("movie2.mp4"),
    };
    // Input 0 lasts 2 s at 7 frames per second, so photo_ and thumb_ each get 14 numbered frames
    // while picture_ stops after 3. -shortest trims each movie to its shorter stream: 1 s of video
    // against 2 s of tone. If ffmpeg fails, no PDF is written.
    if (!runProgram(argv, nullptr, error))
        return false;
    // && skips invoice.pdf when boarding.pdf fails. invoice.pdf holds kDeletedPdfText, and
    // placeMedia never copies it to /sdcard.
    return writeFile(out("boarding.pdf"),
                     makePdf({"BOARDING PASS", "Passenger: DEMO / TRAVELLER", "Flight PS 204  London Gatwick - Lisbon",
                              "Gate 12   Seat 14C   Boarding 09:40"}),
                     0644, error) &&
           writeFile(out("invoice.pdf"),
                     makePdf({kDeletedPdfText, "Brightvale Dental, 4 Harbour Lane", "Check-up and hygienist: 85.00 GBP",
                              "Thank you for your visit"}),
                     0644, error);
}

// Requires renderMedia to have filled workDir, and requires whatsAppMedia to be non-null. Entries
// are appended after any already there, and all nine are appended even when a copy fails; in that
// case their sizes may be 0 and the function returns false.
bool placeMedia(const std::string& root, const DemoProfile& profile, const DemoRecords& records,
                const std::string& workDir, std::vector<WhatsAppMedia>* whatsAppMedia, std::string* error)
{
    Placer placer(root, workDir, error);
    const std::int64_t now = profile.nowMs;
    const std::int64_t day = 86400000;

    for (int i = 1; i <= 8; ++i) {
        char source[32], thumb[32];
        std::snprintf(source, sizeof source, "photo_%02d.jpg", i);
        std::snprintf(thumb, sizeof thumb, "thumb_%02d.jpg", i);
        // Photo i is taken (40 - 4i) days plus i hours before now: photo 1 at 36 days 1 hour,
        // photo 8 at 8 days 8 hours. The camera roll therefore gets newer as i rises.
        std::int64_t taken = now - (40 - i * 4) * day - i * 3600000LL;
        placer.put(source, "/sdcard/DCIM/Camera/IMG_" + stamp(taken, "%Y%m%d_%H%M%S") + ".jpg");
        // The gallery's thumbnail cache names files by the image's id/time.
        placer.put(thumb, "/sdcard/DCIM/.thumbnails/" + std::to_string(taken) + ".jpg");
    }
    placer.put("movie1.mp4", "/sdcard/DCIM/Camera/VID_" + stamp(now - 3 * day, "%Y%m%d_%H%M%S") + ".mp4");
    placer.put("picture_01.png", "/sdcard/Pictures/Screenshots/Screenshot_" + stamp(now - 5 * day, "%Y%m%d-%H%M%S") + ".png");
    placer.put("picture_02.png", "/sdcard/Pictures/Screenshot_" + stamp(now - 9 * day, "%Y%m%d-%H%M%S") + ".png");
    placer.put("song1.mp3", "/sdcard/Music/The Demo Band/Morning Walk.mp3");
    placer.put("song3.ogg", "/sdcard/Music/Demo Bell.ogg");
    placer.put("song4.flac", "/sdcard/Music/Night Drive.flac");
    placer.put("movie2.mp4", "/sdcard/Movies/Holiday " + stamp(now - 60 * day, "%Y-%m-%d") + ".mp4");
    placer.put("boarding.pdf", "/sdcard/Download/Boarding pass.pdf");
    // song3.ogg is copied twice, once as music and once as a ringtone.
    placer.put("song3.ogg", "/sdcard/Ringtones/Demo Bell.ogg");

    // Profiles with scopedWhatsAppMedia keep chat media under Android/media; the others use the
    // top-level folder.
    const std::string media = profile.scopedWhatsAppMedia ? "/sdcard/Android/media/com.whatsapp/WhatsApp/Media"
                                                          : "/sdcard/WhatsApp/Media";
    struct Kind {
        const char* source;
        const char* folder;
        const char* prefix;
        const char* extension;
        const char* mime;
        int waType;
        int duration;
    };
    // In the order of ChatMessage::attachment.
    static const Kind kinds[kWhatsAppAttachments] = {
        {"photo_09.jpg", "WhatsApp Images", "IMG", ".jpg", "image/jpeg", 1, 0},
        {"photo_10.jpg", "WhatsApp Images", "IMG", ".jpg", "image/jpeg", 1, 0},
        {"photo_11.jpg", "WhatsApp Images", "IMG", ".jpg", "image/jpeg", 1, 0},
        {"photo_12.jpg", "WhatsApp Images", "IMG", ".jpg", "image/jpeg", 1, 0},
        {"movie1.mp4", "WhatsApp Video", "VID", ".mp4", "video/mp4", 3, 1},
        {"voice.opus", "WhatsApp Voice Notes", "PTT", ".opus", "audio/ogg; codecs=opus", 2, 2},
        {"photo_08.jpg", "WhatsApp Images", "IMG", ".jpg", "image/jpeg", 1, 0},
        {"song2.mp3", "WhatsApp Audio", "AUD", ".mp3", "audio/mpeg", 2, 2},
        {"boarding.pdf", "WhatsApp Documents", nullptr, ".pdf", "application/pdf", 9, 0},
    };
    // An attachment that no chat message claims keeps these defaults: sent one day before now, and
    // not by the owner.
    std::vector<std::int64_t> sentAt(kWhatsAppAttachments, now - day);
    std::vector<bool> fromMe(kWhatsAppAttachments, false);
    // Indices outside 0 to kWhatsAppAttachments - 1, negative ones included, are ignored. If two
    // messages shared an index, the later one in the list would win.
    for (const ChatMessage& message : records.chatMessages)
        if (message.attachment >= 0 && message.attachment < kWhatsAppAttachments) {
            sentAt[static_cast<std::size_t>(message.attachment)] = message.timestampMs;
            fromMe[static_cast<std::size_t>(message.attachment)] = message.fromMe;
        }
    int counter = 0;
    for (int k = 0; k < kWhatsAppAttachments; ++k) {
        const Kind& kind = kinds[k];
        const std::int64_t when = sentAt[static_cast<std::size_t>(k)];
        std::string folder = media + "/" + kind.folder;
        // WhatsApp keeps what the owner sent in "Sent" and voice notes in
        // one folder per week.
        if (fromMe[static_cast<std::size_t>(k)] && kind.waType != 9)
            folder += "/Sent";
        // Only the voice-note kind gets a week folder. %Y%U is the year followed by the two-digit
        // week number counted from Sundays.
        if (kind.waType == 2 && std::string(kind.prefix) == "PTT")
            folder += "/" + stamp(when, "%Y%U");
        std::string name;
        if (kind.prefix) {
            char number[16];
            // counter advances only for kinds with a prefix, so the eight numbered files get
            // WA0001 to WA0008 in table order, with names shaped like IMG-yyyymmdd-WA0001.jpg.
            std::snprintf(number, sizeof number, "%04d", ++counter);
            name = std::string(kind.prefix) + "-" + stamp(when, "%Y%m%d") + "-WA" + number + kind.extension;
        } else {
            // The document kind has no prefix; it keeps a fixed name and takes no number.
            name = "Boarding pass.pdf";
        }
        WhatsAppMedia item;
        item.phonePath = folder + "/" + name;
        item.mimeType = kind.mime;
        item.waType = kind.waType;
        item.durationSec = kind.duration;
        // put returns 0 once any earlier step has failed, so size is only meaningful when
        // placeMedia returns true.
        item.size = placer.put(kind.source, item.phonePath);
        whatsAppMedia->push_back(item);
    }
    return placer.ok();
}

}  // namespace phonesim::demo

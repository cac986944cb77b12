// Media of the demo phone: real JPEG, PNG, MP3, OGG, FLAC, Opus and MP4
// files made by the ffmpeg program (tiny and short, so make-demo stays
// fast), and small hand-written PDF documents.
#pragma once

#include "DemoDatabases.h"
#include "DemoProfiles.h"
#include "DemoRecords.h"

#include <string>
#include <vector>

namespace phonesim::demo {

// Text inside the PDF that only the storage image holds, as a deleted file.
inline constexpr const char* kDeletedPdfText = "Invoice 2041 - deleted demo document";

// Renders the source media into `workDir` with one ffmpeg run.
bool renderMedia(const std::string& workDir, std::string* error);

// Host path of a rendered file: "photo_01.jpg" ... "photo_14.jpg",
// "thumb_NN.jpg", "picture_01.png" ... "picture_03.png", "song1.mp3",
// "song2.mp3", "song3.ogg", "song4.flac", "voice.opus", "movie1.mp4",
// "movie2.mp4", "boarding.pdf", "invoice.pdf".
std::string renderedFile(const std::string& workDir, const std::string& name);

// Copies the rendered media into the phone's /sdcard folders (DCIM with
// gallery thumbnails, Pictures, Music, Movies, Download, Ringtones and the
// WhatsApp media folder of the profile's Android version) and returns the
// WhatsApp attachments for msgstore.db, indexed like ChatMessage::attachment
// (each file named after the date of its message).
bool placeMedia(const std::string& root, const DemoProfile& profile, const DemoRecords& records,
                const std::string& workDir, std::vector<WhatsAppMedia>* whatsAppMedia, std::string* error);

// A small valid PDF 1.4 document with one page showing `lines`.
std::string makePdf(const std::vector<std::string>& lines);

// Folder modes under /sdcard: the shell and apps may read and write there.
constexpr unsigned kSdcardDirMode = 0777;
constexpr unsigned kSdcardFileMode = 0666;

}  // namespace phonesim::demo

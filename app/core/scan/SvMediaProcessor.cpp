/*
 * Builds the scan's media items and hands each one to the deliver callback as soon as it is made.
 * Items come from three sources: the pulled WhatsApp folder walked on disk, files the device-side
 * scan reports through onFind (routed by find type and mask), and the phone's listings walked by
 * processExistingMedia. The overloads taking a local path make items marked deleted, while those
 * taking a MediaInfo carry phone paths instead. When a listing gives a video no length,
 * measuredDuration pulls the video into a throwaway folder under the scan folder and measures it
 * there.
 */
#include "scan/SvMediaProcessor.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "media/MultimediaLib.h"
#include "media/SvThumbnail.h"
#include "platform/SvCommon.h"
#include "platform/SvDebug.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"

namespace {

// The second part of SvSplitFileName, upper-cased; it becomes the format text of audio and
// document items.
QString upperExtension(const QString &name)
{
    return SvSplitFileName(name).second.toUpper();
}

} // namespace

SvMediaProcessor::SvMediaProcessor(SvScanDevicePtr device, QString folder, uint32_t mask, Deliver deliver)
    : device_(std::move(device)), folder_(std::move(folder)), mask_(mask), deliver_(std::move(deliver))
{
}

void SvMediaProcessor::processWhatsAppAttachments()
{
    SV_LOG(QStringLiteral("start"));
    QString whatsApp = folder_ + QStringLiteral("/WhatsApp");
    // Clearing the target first means the walk below only sees what this pull brought, not files
    // left by an earlier pull into the same folder.
    SvCommon::removeFileOrDir(whatsApp);
    if (device_)
        device_->pullWhatsDir(whatsApp);
    SV_LOG(whatsApp);
    // The pull's result code is not checked; only whether a folder now exists decides. With no
    // device, or a pull that made nothing, no attachment is delivered.
    if (QFileInfo(whatsApp).isDir()) {
        /* Links are not followed: a pulled folder never leads elsewhere. */
        QDirIterator files(whatsApp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QString path = files.next();
            QFileInfo file(path);
            // Links and anything other than a regular file are skipped, even when their type would
            // match.
            if (file.isSymLink() || !file.isFile())
                continue;
            SvFileType type = SvCommon::typeOfFile(path);
            // Documents and other types found in the WhatsApp folder are dropped; only images,
            // audio and movies become attachments.
            if (type != SvFileImage && type != SvFileAudio && type != SvFileMovie)
                continue;
            auto attachment = std::make_shared<SvMediaInfo>();
            attachment->setLocalPath(path);
            deliver_(SvResultWhatsAppMedia, attachment);
        }
    }
    SV_LOG(QStringLiteral("end"));
}

void SvMediaProcessor::onFind(const QString &localPath, unsigned findType)
{
    // Find types are single bits, so a combined value such as 3 matches no case and the file is
    // ignored.
    switch (findType) {
    case 1:
        if (mask_ & SvScanGallery)
            processGallery(localPath);
        break;
    case 2:
        if (mask_ & SvScanAudio)
            processAudio(localPath);
        break;
    case 4:
        if (mask_ & SvScanVideos)
            processVideos(localPath);
        break;
    case 8:
        if (mask_ & SvScanDocuments)
            processDocuments(localPath);
        break;
    default:
        break;
    }
}

void SvMediaProcessor::processExistingMedia(const Stopping &stopping)
{
    if (!device_)
        return;
    // Stopping is asked before each entry. Once it returns true, the walk still in progress ends,
    // and each later walk returns at its first entry. The later listings are still fetched from
    // the phone.
    auto walk = [&](const QVector<MediaInfo> &listing, void (SvMediaProcessor::*process)(const MediaInfo &)) {
        for (const MediaInfo &entry : listing) {
            if (stopping && stopping())
                return;
            (this->*process)(entry);
        }
    };
    // Order is photos, then videos, then music; documents have no listing here.
    if (mask_ & SvScanGallery)
        walk(device_->listPhotos(), &SvMediaProcessor::processGallery);
    if (mask_ & SvScanVideos)
        walk(device_->listVideos(), &SvMediaProcessor::processVideos);
    if (mask_ & SvScanAudio)
        walk(device_->listMusics(), &SvMediaProcessor::processAudio);
}

void SvMediaProcessor::processGallery(const QString &foundPath)
{
    auto photo = std::make_shared<PhotoInfo>();
    photo->setIsDeleted(true);
    photo->setLocalPath(foundPath);
    /* A deleted picture that draws fully transparent shows nothing. */
    if (photo->imgColorType() == SvColorTransparent)
        return;
    deliver_(SvResultPhoto, photo);
}

void SvMediaProcessor::processGallery(const MediaInfo &listed)
{
    auto photo = std::make_shared<PhotoInfo>();
    photo->setDevicePath(listed.path);
    photo->setThumbDevicePath(listed.thumbPath);
    deliver_(SvResultPhoto, photo);
}

void SvMediaProcessor::processVideos(const QString &foundPath)
{
    auto video = std::make_shared<VideoInfo>();
    video->setLocalPath(foundPath);
    video->setIsDeleted(true);
    deliver_(SvResultVideo, video);
}

uint64_t SvMediaProcessor::measuredDuration(const MediaInfo &listed)
{
    // A length from the listing is used as it stands; only 0 leads to a pull.
    if (listed.duration != 0)
        return listed.duration;
    // The last path segment names the local copy, e.g. "/sdcard/DCIM/a.mp4" gives "a.mp4". An
    // empty name (trailing slash), "." and ".." are refused so the copy stays a plain file inside
    // the temporary folder.
    QString name = listed.path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return 0;
    // The XXXXXX part is replaced with unique characters, and QTemporaryDir removes the folder
    // with the pulled copy when this method returns.
    QTemporaryDir pulls(folder_ + QStringLiteral("/pull-XXXXXX"));
    if (!pulls.isValid())
        return 0;
    QString local = pulls.filePath(name);
    // A failed pull, or one that leaves no file, gives 0 rather than an error.
    if (device_->pullFile(listed.path, local) != 0 || !QFileInfo(local).isFile())
        return 0;
    return MultimediaLib::durationFromVideo(local);
}

void SvMediaProcessor::processVideos(const MediaInfo &listed)
{
    auto video = std::make_shared<VideoInfo>();
    video->setDevicePath(listed.path);
    video->setThumbDevicePath(listed.thumbPath);
    video->setDuration(SvThumbnails::durationText(measuredDuration(listed)));
    deliver_(SvResultVideo, video);
}

void SvMediaProcessor::processAudio(const QString &foundPath)
{
    auto audio = std::make_shared<AudioInfo>();
    audio->setLocalPath(foundPath);
    audio->setIsDeleted(true);
    deliver_(SvResultAudio, audio);
}

void SvMediaProcessor::processAudio(const MediaInfo &listed)
{
    auto audio = std::make_shared<AudioInfo>();
    audio->setDevicePath(listed.path);
    audio->setName(listed.name);
    audio->setFormat(upperExtension(listed.name));
    audio->setSize(listed.size);
    deliver_(SvResultAudio, audio);
}

void SvMediaProcessor::processDocuments(const QString &foundPath)
{
    auto document = std::make_shared<DocumentInfo>();
    document->setLocalPath(foundPath);
    document->setIsDeleted(true);
    // Size and format come from the local file the device-side scan produced.
    document->setSize(SvCommon::fileSize(foundPath));
    document->setFormat(upperExtension(foundPath));
    deliver_(SvResultDocument, document);
}

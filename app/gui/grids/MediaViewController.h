#ifndef MEDIAVIEWCONTROLLER_H
#define MEDIAVIEWCONTROLLER_H

/* WhatsApp attachments: deleted ones first, then images, audio, videos
 * and anything else; video cells show their length. */

#include "grids/SvCollectionViewController.h"

class MediaViewController : public SvCollectionViewController {
    Q_OBJECT
public:
    explicit MediaViewController(QWidget *parent = nullptr);

    /* The default order: deleted before existing, then by file type. */
    static bool comesBefore(const SvDataItem &left, const SvDataItem &right);

protected:
    void doubleClicked(const SvMediaItemPtr &item) override;
};

#endif

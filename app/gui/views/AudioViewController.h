#ifndef AUDIOVIEWCONTROLLER_H
#define AUDIOVIEWCONTROLLER_H

/* Audio files and documents: name, size and format of every file. */

#include "views/SvTableViewController.h"

class AudioViewController : public SvTableViewController {
    Q_OBJECT
public:
    explicit AudioViewController(QWidget *parent = nullptr);

protected:
    /* resultType: audio or documents. */
    AudioViewController(unsigned resultType, QWidget *parent);
};

class DocumentViewController : public AudioViewController {
    Q_OBJECT
public:
    explicit DocumentViewController(QWidget *parent = nullptr);
};

#endif

#ifndef CALLHISTORYVIEWCONTROLLER_H
#define CALLHISTORYVIEWCONTROLLER_H

/* The call history: name, number, date, direction and length of every
 * call, each column sortable. */

#include "views/SvTableViewController.h"

class CallHistoryViewController : public SvTableViewController {
    Q_OBJECT
public:
    explicit CallHistoryViewController(QWidget *parent = nullptr);
};

#endif

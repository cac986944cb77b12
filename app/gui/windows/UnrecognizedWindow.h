#ifndef UNRECOGNIZEDWINDOW_H
#define UNRECOGNIZEDWINDOW_H

/* Help for a phone that is attached but not recognised. */

#include <QDialog>

class QLabel;
class QPushButton;

class UnrecognizedWindow : public QDialog {
    Q_OBJECT
public:
    explicit UnrecognizedWindow(QWidget *parent = nullptr);
    void languageChanged();

private:
    QLabel *lines_[4];
    QPushButton *ok_;
};

#endif

#ifndef SV_ABOUTWINDOW_H
#define SV_ABOUTWINDOW_H

/* The about box: the website, the version and a short legal notice. */

#include <QDialog>

class QLabel;
class QPushButton;

class SvAboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit SvAboutWindow(QWidget *parent = nullptr);
    void languageChanged();

private:
    QLabel *name_;
    QLabel *website_;
    QLabel *version_;
    QLabel *notice_;
    QPushButton *ok_;
};

#endif

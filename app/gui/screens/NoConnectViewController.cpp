/*
 * Builds the no-phone screen: a heading, a text, an animated plug picture and a link that emits
 * unrecognizedClicked. A looped QPropertyAnimation moves the plug inside a fixed-size holder, and
 * a 3000 ms timer starts and stops that animation in turn. Both run only between showEvent and
 * hideEvent, and hiding puts the plug back at the top.
 */
#include "NoConnectViewController.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

namespace {
// These are the plug picture's size and how far it travels down, in pixels. The holder adds
// kTravel to the height (190 + 30 = 220), so the plug at its lowest point stays inside and the
// layout around it never moves.
constexpr int kPlugWidth = 150;
constexpr int kPlugHeight = 190;
constexpr int kTravel = 30;
} // namespace

NoConnectViewController::NoConnectViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("NoConnectView"));
    heading_ = SvStyle::heading(QStringLiteral("noConnectHeading"));
    heading_->setAlignment(Qt::AlignCenter);
    text_ = SvStyle::text(QStringLiteral("noConnectText"));
    text_->setAlignment(Qt::AlignCenter);

    /* The plug moves inside a holder that keeps room for its travel. */
    auto *holder = new QWidget;
    holder->setFixedSize(kPlugWidth, kPlugHeight + kTravel);
    plug_ = SvStyle::picture(QStringLiteral("devicePlug"), QStringLiteral("device_usb"), kPlugWidth, kPlugHeight,
                             holder);
    // The plug is a child of the holder outside any layout, so only its absolute position places
    // it.
    plug_->move(0, 0);
    // Animates the plug's pos from the top to 30 px down at the half-way key and back, over 1000
    // ms; a loop count of -1 repeats it until stopped.
    movement_ = new QPropertyAnimation(plug_, "pos", this);
    movement_->setDuration(1000);
    movement_->setKeyValueAt(0.0, QPoint(0, 0));
    movement_->setKeyValueAt(0.5, QPoint(0, kTravel));
    movement_->setKeyValueAt(1.0, QPoint(0, 0));
    movement_->setEasingCurve(QEasingCurve::InOutSine);
    movement_->setLoopCount(-1);
    switcher_ = new QTimer(this);
    // Each 3000 ms timeout flips the movement: 3 seconds moving, then 3 seconds resting at the
    // top.
    switcher_->setInterval(3000);
    connect(switcher_, &QTimer::timeout, this, &NoConnectViewController::toggleMovement);

    link_ = SvStyle::link(QStringLiteral("unrecognizedLink"));
    connect(link_, &QLabel::linkActivated, this, &NoConnectViewController::unrecognizedClicked);

    QVBoxLayout *column = SvStyle::centredColumn(this, 700);
    column->addWidget(heading_);
    column->addWidget(text_);
    column->addSpacing(20);
    column->addWidget(holder, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(link_, 0, Qt::AlignHCenter);
    languageChanged();
}

void NoConnectViewController::showEvent(QShowEvent *event)
{
    SvViewController::showEvent(event);
    switcher_->start();
    movement_->start();
}

void NoConnectViewController::hideEvent(QHideEvent *event)
{
    SvViewController::hideEvent(event);
    switcher_->stop();
    movement_->stop();
    // Stopping leaves the plug wherever the animation had it, so it is put back at the top for the
    // next showing.
    plug_->move(0, 0);
}

void NoConnectViewController::toggleMovement()
{
    // Stopping mid-loop leaves the plug off its rest position, hence the move back to the top
    // before the next start.
    if (movement_->state() == QAbstractAnimation::Running) {
        movement_->stop();
        plug_->move(0, 0);
    } else {
        movement_->start();
    }
}

void NoConnectViewController::languageChanged()
{
    heading_->setText(SvTr("Connect Your Device to PC"));
    text_->setText(SvTr("Please connect your Android device to PC using a USB cable. During the process, do not "
                        "start any other Android phone management software."));
    SvStyle::setLinkText(link_, SvTr("Device is connected but unrecognized"));
}

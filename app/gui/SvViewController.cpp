/*
 * The styled-background attribute lets the style sheet's background rule paint the screen.
 */
#include "SvViewController.h"

SvViewController::SvViewController(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

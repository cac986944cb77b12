#ifndef SV_DEVICELABEL_H
#define SV_DEVICELABEL_H

#include <QString>

/* The current phone as the screens name it: the manufacturer in upper case,
 * a space and the model; empty when no phone has been seen. */
QString svDeviceLabelText();

#endif

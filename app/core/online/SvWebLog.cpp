#include "online/SvWebLog.h"

void SvWebLog::addUserLogWithId(int, int, const QString &)
{
}

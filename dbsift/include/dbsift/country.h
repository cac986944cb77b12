#ifndef DBSIFT_COUNTRY_H
#define DBSIFT_COUNTRY_H

#include <string>

#include "dbsift/export.h"

// Strips "+<country calling code>" so that numbers written with and without
// the international prefix compare equal.
class DBSIFT_API CCountryCode {
public:
    // Changes text in place; an unrecognised code leaves it unchanged.
    static void EraseArea(std::string &text);
    // Length (1 to 4) of the calling code that starts at digits, 0 if none.
    static int CodeLength(const std::string &digits);
};

#endif

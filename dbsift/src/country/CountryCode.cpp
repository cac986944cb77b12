// Country calling codes, by first digit. A code is recognised by the
// digits directly after the "+"; longer codes are tried first.
#include <cctype>
#include <string_view>

#include "dbsift/country.h"

namespace {

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// Linear search over the four-digit codes under the leading 1; CodeLength passes -1 here when
// fewer than four digits lead, which matches none and gives length 1.
bool isFourDigitNanp(int code) {
    static const int kCodes[] = {1242, 1246, 1264, 1268, 1284, 1340, 1345, 1441, 1473, 1481, 1649,
                                 1664, 1670, 1671, 1758, 1767, 1784, 1787, 1809, 1868, 1869, 1876};
    for (int known : kCodes)
        if (known == code) return true;
    return false;
}

// Reached only for a first digit other than 1 or 7; the hundreds digit picks the block to check,
// e.g. 351 falls in 350..359.
bool isThreeDigit(int code) {
    switch (code / 100) {
    case 2:
        return (code >= 210 && (code <= 213 || code == 216 || code == 218)) || inRange(code, 220, 246) ||
               code == 248 || code == 249 || inRange(code, 250, 258) || inRange(code, 260, 269) ||
               code == 290 || code == 291 || inRange(code, 297, 299);
    case 3:
        return inRange(code, 350, 359) || inRange(code, 370, 382) || code == 385 || code == 386 ||
               code == 387 || code == 389;
    case 4:
        return code == 420 || code == 421 || code == 423;
    case 5:
        return inRange(code, 500, 509) || inRange(code, 590, 599);
    case 6:
        return code == 670 || inRange(code, 672, 692);
    case 8:
        return code == 850 || code == 852 || code == 853 || code == 855 || code == 856 || code == 880 ||
               code == 886;
    case 9:
        return inRange(code, 960, 968) || inRange(code, 970, 977) || inRange(code, 992, 996) || code == 998;
    default:
        return false;
    }
}

// Tried only after the three-digit test fails: "4412" gives 441, rejected in case 4, then 44,
// within 43..49, so length 2.
bool isTwoDigit(int code) {
    switch (code / 10) {
    case 2: return code == 20 || code == 27;
    case 3: return inRange(code, 30, 34) || code == 36 || code == 39;
    case 4: return code == 40 || code == 41 || inRange(code, 43, 49);
    case 5: return inRange(code, 51, 58);
    case 6: return inRange(code, 60, 66);
    case 8: return code == 81 || code == 82 || code == 84 || code == 86;
    case 9: return inRange(code, 90, 95) || code == 98;
    default: return false;
    }
}

// Value of the first n characters when all are digits, else -1.
int leadingNumber(std::string_view digits, size_t n) {
    // Too few characters or a non-digit, as in "44 2" with n 3, gives -1, which no table holds.
    if (digits.size() < n) return -1;
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return -1;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

}  // namespace

// 0 when the text is empty, starts with a non-digit or matches no listed code.
int CCountryCode::CodeLength(const std::string &digits) {
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) return 0;
    switch (digits[0]) {
    case '1':
        return isFourDigitNanp(leadingNumber(digits, 4)) ? 4 : 1;
    case '7':
        return 1;
    default:
        break;
    }
    if (int three = leadingNumber(digits, 3); three >= 0 && isThreeDigit(three)) return 3;
    if (int two = leadingNumber(digits, 2); two >= 0 && isTwoDigit(two)) return 2;
    return 0;
}

void CCountryCode::EraseArea(std::string &text) {
    if (text.empty()) return;
    size_t plus = text.find('+');
    if (plus == std::string::npos) return;
    size_t firstDigit = plus + 1;
    // Four characters cover the longest code; a "+" at the very end gives an empty substring, and
    // so length 0.
    int length = CodeLength(text.substr(firstDigit, 4));
    if (length == 0) return;
    size_t cut = firstDigit + static_cast<size_t>(length);
    // A code with nothing after it, as in "+44", leaves the text unchanged.
    if (cut >= text.size()) return;
    // The erase also drops any text before the "+": "tel +44 20" becomes " 20".
    text.erase(0, cut);
}

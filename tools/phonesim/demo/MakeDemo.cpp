#include "MakeDemo.h"

namespace phonesim {

bool makeDemoPhone(const std::string& dir, const std::string& profile, std::string* error)
{
    (void)dir;
    (void)profile;
    if (error)
        *error = "make-demo is not implemented yet";
    return false;
}

}  // namespace phonesim

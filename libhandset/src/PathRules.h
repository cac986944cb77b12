#ifndef HANDSET_PATHRULES_H
#define HANDSET_PATHRULES_H

#include <string>

namespace handset {

/* The file name a phone path is saved under on this computer: the text after
 * its last '/'. Empty when the path has no '/' or the name is "", "." or
 * ".." (such a name could not be written inside the destination folder). */
std::string LocalNameOfPhonePath(const std::string &phonePath);

/* `programPath` cut at its second '/' from the end, plus "/Resources/" and
 * `resource` (a path with fewer than two '/' is used whole). */
std::string ResourcePathFor(const std::string &programPath, const char *resource);

/* The running program's path (empty when it cannot be had). */
std::string ProgramPath();

/* ResourcePathFor(ProgramPath(), resource), with the two paths printed. */
std::string ShippedResourcePath(const char *resource);

} // namespace handset

#endif

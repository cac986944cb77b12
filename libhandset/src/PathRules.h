#ifndef HANDSET_PATHRULES_H
#define HANDSET_PATHRULES_H

#include <string>

namespace handset {

/* The file name a phone path is saved under on this computer: the text after
 * its last '/'. Empty when the path has no '/' or the name is "", "." or
 * ".." (such a name could not be written inside the destination folder). */
std::string LocalNameOfPhonePath(const std::string &phonePath);

/* Whether `path` names something inside `folder` (given without a trailing
 * '/'), judged on the text alone: it is the folder, a '/', and one or more
 * plain names ("", "." and ".." are not plain names). */
bool IsLexicallyInside(const std::string &path, const std::string &folder);

/* The name a second, third, ... file of the same name is saved under:
 * ("photo.jpg", 2) gives "photo (2).jpg", ("README", 3) "README (3)". */
std::string NumberedName(const std::string &name, int number);

/* `programPath` cut at its second '/' from the end, plus "/Resources/" and
 * `resource` (a path with fewer than two '/' is used whole). */
std::string ResourcePathFor(const std::string &programPath, const char *resource);

/* The resource holding the scanner built for a phone's ABI
 * (ro.product.cpu.abi), "<abi>/TestDisk"; empty for an ABI it is not built
 * for (then nothing can run on that phone). */
std::string ScannerResourceFor(const std::string &abi);

/* The running program's path (empty when it cannot be had). */
std::string ProgramPath();

/* ResourcePathFor(ProgramPath(), resource), with the two paths printed. */
std::string ShippedResourcePath(const char *resource);

} // namespace handset

#endif

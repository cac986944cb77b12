/*
 * Turns a profile name into a finished demo phone folder. makeDemoPhone checks the name and that
 * the folder is absent or empty, then creates a private scratch folder and hands over to
 * makeDemoIn. makeDemoIn writes root/system, renders media into scratch, generates the records,
 * places media, writes the databases, builds storage.img and finally phone.conf. One DemoRecords
 * value feeds media placement and every database through DemoContext, which also carries the
 * WhatsApp media results. The scratch folder is removed whether or not the build succeeds.
 */
#include "MakeDemo.h"

#include "DemoDatabases.h"
#include "DemoFiles.h"
#include "DemoMedia.h"
#include "DemoProfiles.h"
#include "DemoRecords.h"
#include "DemoStorage.h"


namespace phonesim {

namespace {

using namespace demo;

std::string phoneConf(const DemoProfile& profile)
{
    // Each profile property becomes "prop.key=value", followed by fixed flags; storage=storage.img
    // names the image makeDemoIn writes beside this file.
    std::string conf = "# Demo phone written by phonesim make-demo (profile " + profile.name + ")\n";
    for (const auto& property : profile.properties)
        conf += "prop." + property.first + "=" + property.second + "\n";
    conf += "rooted=1\nauthorized=1\ndebugging=1\nstorage=storage.img\n";
    return conf;
}

std::string buildProp(const DemoProfile& profile)
{
    // The same properties as phoneConf, written without the "prop." prefix.
    std::string prop = "# begin build properties\n";
    for (const auto& property : profile.properties)
        prop += property.first + "=" + property.second + "\n";
    return prop;
}

bool writeSystem(const std::string& root, const DemoProfile& profile, std::string* error)
{
    return makeDirs(joinPath(root, "data/local/tmp"), 0771, error) && makeDirs(joinPath(root, "data/data"), 0771, error) &&
           makeDirs(joinPath(root, "system"), 0755, error) &&
           writeFile(joinPath(root, "system/build.prop"), buildProp(profile), 0644, error);
}

bool writeDatabases(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    // Contacts, messages and WhatsApp databases are always written; the call log and samsungLogs
    // databases only when the profile asks. The first failure stops the rest.
    if (!writeContactsDb(context, error))
        return false;
    if (profile.callLogDb && !writeCallLogDb(context, error))
        return false;
    if (profile.samsungLogs && !writeSamsungLogsDb(context, error))
        return false;
    return writeMessagesDb(context, error) && writeWhatsAppDbs(context, error);
}

bool makeDemoIn(const std::string& dir, const DemoProfile& profile, const std::string& workDir, std::string* error)
{
    const std::string root = joinPath(dir, "root");
    if (!makeDirs(root, 0755, error) || !makeDirs(joinPath(dir, "state"), 0755, error) || !writeSystem(root, profile, error))
        return false;
    if (!renderMedia(workDir, error))
        return false;
    DemoRecords records = makeRecords(profile);
    // whatsAppMedia starts empty, and placeMedia fills it through the pointer, so placeMedia must
    // run before writeDatabases.
    DemoContext context{root, profile, records, {}};
    if (!placeMedia(root, profile, records, workDir, &context.whatsAppMedia, error))
        return false;
    if (!writeDatabases(context, error))
        return false;
    if (!makeStorageImage(joinPath(dir, "storage.img"), workDir, error))
        return false;
    // Written last: a folder without phone.conf is not a finished phone.
    return writeFile(joinPath(dir, "phone.conf"), phoneConf(profile), 0644, error);
}

}  // namespace

bool makeDemoPhone(const std::string& dir, const std::string& profileName, std::string* error)
{
    std::string ignored;
    // When the caller passes no error string, messages go to a local string, so the code below can
    // always write through `message`.
    std::string* message = error ? error : &ignored;
    const std::string name = profileName.empty() ? defaultProfileName() : profileName;
    const DemoProfile* profile = findProfile(name);
    if (!profile) {
        *message = "unknown profile \"" + name + "\" (profiles:";
        // The unknown-name message lists every known profile, each after a space.
        for (const std::string& known : profileNames())
            *message += " " + known;
        *message += ")";
        return false;
    }
    if (dir.empty()) {
        *message = "no folder given for the demo phone";
        return false;
    }
    // Never write over something that is already there.
    if (!isMissingOrEmptyDir(dir)) {
        *message = dir + " exists and is not an empty folder";
        return false;
    }
    if (!makeDirs(dir, 0755, message))
        return false;
    // The scratch folder lives inside the new phone folder with owner-only access.
    const std::string workDir = joinPath(dir, ".make-demo-work");
    if (!makeDirs(workDir, 0700, message))
        return false;
    bool ok = makeDemoIn(dir, *profile, workDir, message);
    // Removed on both paths; a failure message then gets the "make-demo failed: " prefix.
    removeTree(workDir);
    if (!ok)
        *message = "make-demo failed: " + *message;
    return ok;
}

}  // namespace phonesim

/*
 * Builds the fixed table of simulated phones once and answers lookups by name. makeProfiles fills
 * four DemoProfile values, each with its property list from props, a fixed clock, and the database
 * layouts and folder flags that phone uses. profiles keeps them in a function-local static, so
 * pointers returned by findProfile stay valid for the rest of the program. profileNames lists the
 * names in table order, and defaultProfileName returns one of them.
 */
#include "DemoProfiles.h"

namespace phonesim::demo {

namespace {

// Returns the pairs in the order phone.conf lists them. The fingerprint takes the shape
// brand/name/device:release/buildId/demo:user/release-keys. The serial embeds the SDK level, so
// sdk 29 gives PSDEMO290001, and serials stay distinct only while the profiles' SDK levels differ.
std::vector<std::pair<std::string, std::string>> props(const std::string& release, int sdk,
                                                       const std::string& manufacturer,
                                                       const std::string& brand, const std::string& model,
                                                       const std::string& name, const std::string& device,
                                                       const std::string& buildId)
{
    std::string fingerprint =
        brand + "/" + name + "/" + device + ":" + release + "/" + buildId + "/demo:user/release-keys";
    return {
        {"ro.build.version.release", release},
        {"ro.build.version.sdk", std::to_string(sdk)},
        {"ro.build.id", buildId},
        {"ro.build.fingerprint", fingerprint},
        {"ro.product.manufacturer", manufacturer},
        {"ro.product.brand", brand},
        {"ro.product.model", model},
        {"ro.product.name", name},
        {"ro.product.device", device},
        {"ro.product.locale", "en-GB"},
        {"ro.serialno", "PSDEMO" + std::to_string(sdk) + "0001"},
        {"ro.debuggable", "0"},
        {"ro.secure", "1"},
        // The simulator runs a phone's programs natively: whatever maker a
        // profile plays, its processor is the host's, as in emulator images.
        {"ro.product.cpu.abi", "x86_64"},
    };
}

std::vector<DemoProfile> makeProfiles()
{
    // Fields not set below keep the DemoProfile defaults. Only two profiles set callLogDb, and
    // only one sets samsungLogs or scopedWhatsAppMedia.
    std::vector<DemoProfile> all;

    DemoProfile samsung;
    samsung.name = "samsung-4.4";
    samsung.device = "klte";
    samsung.properties = props("4.4.2", 19, "samsung", "samsung", "SM-G900F", "kltexx", "klte", "KOT49H");
    // Each clock is a fixed instant, so the generated records do not depend on when the tool runs;
    // makeRecords and placeMedia count backwards from it.
    samsung.nowMs = 1426420800000LL;  // 2015-03-15
    samsung.contacts = ContactsLayout::KitKat;
    samsung.contactsUserVersion = 803;
    samsung.callsInContacts = true;
    samsung.samsungLogs = true;
    samsung.sms = SmsLayout::KitKatSamsung;
    samsung.smsUserVersion = 57;
    samsung.whatsApp = WhatsAppSchema::Legacy;
    all.push_back(samsung);

    DemoProfile marshmallow;
    marshmallow.name = "generic-6.0";
    marshmallow.device = "generic_x86_64";
    marshmallow.properties = props("6.0.1", 23, "Google", "generic", "Android SDK built for x86_64",
                                   "sdk_google_phone_x86_64", "generic_x86_64", "MMB29Q");
    marshmallow.nowMs = 1497441600000LL;  // 2017-06-14
    marshmallow.contacts = ContactsLayout::Marshmallow;
    marshmallow.contactsUserVersion = 1011;
    marshmallow.callsInContacts = true;
    marshmallow.sms = SmsLayout::Lollipop;
    marshmallow.smsUserVersion = 64;
    marshmallow.whatsApp = WhatsAppSchema::Legacy;
    all.push_back(marshmallow);

    DemoProfile xiaomi;
    xiaomi.name = "xiaomi-10";
    xiaomi.device = "ginkgo";
    xiaomi.properties = props("10", 29, "Xiaomi", "xiaomi", "Redmi Note 8", "ginkgo", "ginkgo", "QKQ1.200114.002");
    xiaomi.nowMs = 1623758400000LL;  // 2021-06-15
    xiaomi.contacts = ContactsLayout::Q;
    xiaomi.contactsUserVersion = 1300;
    xiaomi.callLogDb = true;
    xiaomi.callLogUserVersion = 8;
    xiaomi.sms = SmsLayout::Lollipop;
    xiaomi.smsUserVersion = 67;
    xiaomi.smsInUserDe = true;
    xiaomi.whatsApp = WhatsAppSchema::Both;
    xiaomi.systemWal = true;
    all.push_back(xiaomi);

    DemoProfile tiramisu;
    tiramisu.name = "generic-13";
    tiramisu.device = "emu64x";
    tiramisu.properties = props("13", 33, "Google", "google", "sdk_gphone64_x86_64", "sdk_gphone64_x86_64",
                                "emu64x", "TE1A.220922.028");
    tiramisu.nowMs = 1718280000000LL;  // 2024-06-13
    tiramisu.contacts = ContactsLayout::Tiramisu;
    tiramisu.contactsUserVersion = 1603;
    tiramisu.callLogDb = true;
    tiramisu.callLogUserVersion = 10;
    tiramisu.sms = SmsLayout::Lollipop;
    tiramisu.smsUserVersion = 67;
    tiramisu.smsInUserDe = true;
    tiramisu.whatsApp = WhatsAppSchema::New;
    tiramisu.systemWal = true;
    tiramisu.scopedWhatsAppMedia = true;
    all.push_back(tiramisu);

    return all;
}

const std::vector<DemoProfile>& profiles()
{
    // Built on the first call only; every later call returns the same vector, which is never
    // changed afterwards.
    static const std::vector<DemoProfile> all = makeProfiles();
    return all;
}

}  // namespace

// Linear, case-sensitive exact match. Returns the address of the entry inside the static table, or
// nullptr for an unknown name.
const DemoProfile* findProfile(const std::string& name)
{
    for (const DemoProfile& profile : profiles())
        if (profile.name == name)
            return &profile;
    return nullptr;
}

std::vector<std::string> profileNames()
{
    std::vector<std::string> names;
    for (const DemoProfile& profile : profiles())
        names.push_back(profile.name);
    return names;
}

// Matches one entry of makeProfiles, so findProfile(defaultProfileName()) is non-null.
const char* defaultProfileName()
{
    return "xiaomi-10";
}

}  // namespace phonesim::demo

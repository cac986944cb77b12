// The phones make-demo can write: their properties and which database
// layouts and folders such a phone really has.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace phonesim::demo {

enum class ContactsLayout { KitKat, Marshmallow, Q, Tiramisu };
enum class SmsLayout { KitKatSamsung, Lollipop };
enum class WhatsAppSchema { Legacy, Both, New };

struct DemoProfile {
    std::string name;  // samsung-4.4, generic-6.0, xiaomi-10, generic-13
    // phone.conf "prop.<name>=<value>" lines, in this order.
    std::vector<std::pair<std::string, std::string>> properties;
    std::string device;  // ro.product.device
    // "Now" on this phone in milliseconds since 1970: every record is older.
    std::int64_t nowMs = 0;

    ContactsLayout contacts = ContactsLayout::KitKat;
    int contactsUserVersion = 0;
    bool callsInContacts = false;  // calls table in contacts2.db (up to 6.x)
    bool callLogDb = false;        // calllog.db (7+)
    int callLogUserVersion = 0;
    bool samsungLogs = false;      // com.sec.android.provider.logsprovider/logs.db
    SmsLayout sms = SmsLayout::Lollipop;
    int smsUserVersion = 0;
    bool smsInUserDe = false;      // /data/user_de/0/... instead of /data/data/...
    WhatsAppSchema whatsApp = WhatsAppSchema::Legacy;
    bool systemWal = false;        // provider databases run in WAL mode (9+)
    bool scopedWhatsAppMedia = false;  // Android/media/com.whatsapp (11+)
};

// The profile of that name, or null when there is none.
const DemoProfile* findProfile(const std::string& name);
std::vector<std::string> profileNames();
const char* defaultProfileName();

}  // namespace phonesim::demo

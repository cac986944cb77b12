// The fabricated people, messages, calls and chats of a demo phone. All
// names and numbers are invented (numbers come from Ofcom's drama range
// +44 7700 900xxx), and the same profile always gives the same records.
#pragma once

#include "DemoProfiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace phonesim::demo {

// Texts of records that a demo phone has deleted (their bytes remain in the
// database file) or holds only in its "-wal" file. Tests look for them.
namespace markers {
inline constexpr const char* kDeletedContactName = "Wilhelmina Quarrington";
inline constexpr const char* kDeletedContactNumber = "+447700900977";
inline constexpr const char* kDeletedSmsText = "Delete this after reading: the spare key is under the blue flowerpot";
inline constexpr const char* kDeletedCallNumber = "+447700900988";
inline constexpr const char* kDeletedWhatsAppText = "Please delete this chat, the surprise party for Nina is on Saturday";
inline constexpr const char* kWalOnlyContactName = "Bartholomew Fennimore";
inline constexpr const char* kWalOnlySmsText = "Just landed at Gatwick, call you from the taxi";
inline constexpr const char* kWalOnlyCallNumber = "+447700900966";
inline constexpr const char* kWalOnlyWhatsAppText = "On my way, save me a seat at the front";
}  // namespace markers

// Where a record ends up on the phone.
enum class Fate {
    Live,     // in the main database file
    Deleted,  // inserted, checkpointed and deleted: bytes left in free space
    WalOnly,  // written after the last checkpoint: only in "-wal" (else live)
};

struct Person {
    std::string first;
    std::string last;
    std::string number;    // E.164, "+447700900123"
    std::string national;  // as typed, "07700 900123"
    std::string email;     // may be empty
    std::string company;   // may be empty
    Fate fate = Fate::Live;
    std::string displayName() const { return first + " " + last; }
};

struct Sms {
    int person = 0;            // index into people, or -1 for `address`
    std::string address;       // sender when person is -1 (a service)
    std::int64_t dateMs = 0;
    int type = 1;              // 1 inbox, 2 sent
    std::string body;
    Fate fate = Fate::Live;
};

struct Call {
    int person = -1;           // -1: a number not in the contacts
    std::string number;
    std::int64_t dateMs = 0;
    int durationSec = 0;
    int type = 1;              // 1 incoming, 2 outgoing, 3 missed, 5 rejected
    Fate fate = Fate::Live;
};

struct Chat {
    bool group = false;
    std::string subject;       // groups only
    std::vector<int> members;  // people; one for a private chat
    std::int64_t createdMs = 0;
    Fate fate = Fate::Live;    // a chat deleted with all its messages
};

struct ChatMessage {
    int chat = 0;
    bool fromMe = false;
    int sender = -1;           // person who wrote it in a group
    std::int64_t timestampMs = 0;
    std::string text;
    Fate fate = Fate::Live;
    int attachment = -1;       // index of its WhatsApp attachment, or -1
};

// Live chat messages that carry an attachment (image, video, audio, ...).
inline constexpr int kWhatsAppAttachments = 9;

struct DemoRecords {
    std::vector<Person> people;     // contacts, by raw contact order
    std::vector<Sms> sms;           // by date
    std::vector<Call> calls;        // by date
    std::vector<Chat> chats;
    std::vector<ChatMessage> chatMessages;  // by timestamp
};

DemoRecords makeRecords(const DemoProfile& profile);

// "+447700900123" -> "447700900123@s.whatsapp.net"
std::string whatsAppJid(const std::string& number);

}  // namespace phonesim::demo

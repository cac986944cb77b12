// Deleted text messages, calls, contact data and WhatsApp messages as the
// schema-aware carver recovers them,
// read by column name from the file's own table definitions, so that every
// layout (AOSP, Samsung, vendor columns, columns appended by upgrades)
// gives the same fields. A record is kept only when its values fit what
// the columns mean; a field the record does not hold is left empty.
#ifndef DBSIFT_CARVEDROWS_H
#define DBSIFT_CARVEDROWS_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rowcarve/tablecarve.h>

#include "dbsift/export.h"

namespace dbsift {

struct CarvedMessageRow {
    std::optional<int64_t> rowid;
    std::optional<std::string> address;
    std::optional<int64_t> dateMs;  // milliseconds since 1970
    std::optional<int64_t> type;    // 1 received, 2 sent, ...
    std::optional<std::string> body;
};

struct CarvedCallRow {
    std::optional<int64_t> rowid;
    std::optional<std::string> number;
    std::optional<int64_t> dateMs;
    std::optional<int64_t> durationSeconds;
    std::optional<int64_t> type;  // 1 incoming, 2 outgoing, 3 missed, ...
    std::optional<std::string> name;
};

// What a contacts data row holds, by its mimetype.
enum class ContactDataKind { Name, Phone, Email };

struct CarvedContactDataRow {
    std::optional<int64_t> rowid;
    int64_t rawContactId = 0;
    int64_t mimetypeId = 0;
    ContactDataKind kind = ContactDataKind::Name;
    std::string value;  // data1: the display name, the number or the address
};

// Mimetype ids of the data rows read, by the kind they hold.
using ContactMimetypes = std::unordered_map<int64_t, ContactDataKind>;
// From the rows of the file's mimetypes table (id, mimetype text).
DBSIFT_API ContactMimetypes contactMimetypesOf(const std::vector<std::pair<int64_t, std::string>> &mimetypes);
// The ids every fresh contacts2.db gives them (1 e-mail, 5 phone, 7 name),
// for a file whose mimetypes table cannot be read.
DBSIFT_API const ContactMimetypes &freshContactMimetypes();

struct CarvedWhatsappRow {
    std::string table;             // where it was found
    std::optional<int64_t> rowid;  // the message's id (docid in the full-text index)
    std::optional<std::string> jid;      // the chat's jid where the row names it
    std::optional<int64_t> chatRowId;    // the chat row (2021 layout)
    std::optional<int64_t> senderJidRowId;  // in a group, who sent it (2021 layout; 0 otherwise)
    std::optional<int64_t> fromMe;       // 1 sent by the phone's owner
    std::optional<int64_t> timestampMs;
    std::optional<int64_t> messageType;  // media_wa_type / message_type: 0 text
    std::optional<std::string> text;
    std::optional<std::string> mediaName;
    // A copy of the text kept by the full-text index, not the message row.
    bool fromTextIndex = false;
    // From the layout before 2021 (messages, messages_fts_content).
    bool legacy = false;
};

// One record of the sms table, or nullopt when its values do not fit the
// columns' meaning or it holds neither an address nor a body.
DBSIFT_API std::optional<CarvedMessageRow> messageRowOf(const rowcarve::TableDefinition &table,
                                                        const rowcarve::CarvedRecord &record);
// One record of a call table (calls, Samsung's logs), or nullopt when its
// values do not fit, it is not a voice call, or it holds neither a number
// nor a date.
DBSIFT_API std::optional<CarvedCallRow> callRowOf(const rowcarve::TableDefinition &table,
                                                  const rowcarve::CarvedRecord &record);

// One data row of a name, phone number or e-mail address, or nullopt when
// its mimetype is none of those in mimetypes, its values do not fit the
// columns or it holds no value.
DBSIFT_API std::optional<CarvedContactDataRow> contactDataRowOf(const rowcarve::TableDefinition &table,
                                                                const rowcarve::CarvedRecord &record,
                                                                const ContactMimetypes &mimetypes);
// One record of WhatsApp's messages (before 2021) or message table, or of
// the content table of their full-text index (messages_fts_content,
// message_ftsv2_content); nullopt when its values do not fit or it holds
// neither a text nor an attachment name.
DBSIFT_API std::optional<CarvedWhatsappRow> whatsappRowOf(const rowcarve::TableDefinition &table,
                                                          const rowcarve::CarvedRecord &record);

// How a file's schema is read and its tables carved (replaceable in tests).
struct TableCarver {
    bool (*readSchema)(const char *path, rowcarve::Schema &schema, std::string &error) = rowcarve::readSchemaOfFile;
    bool (*carveTable)(const char *path, const std::string &table, std::vector<rowcarve::CarvedRecord> &records,
                       std::string &error) = rowcarve::carveDeletedRecordsOfFile;
};

// The deleted records of a file. found is false when the file's schema
// cannot be read or has none of the tables (nothing was looked at).
template <typename Row>
struct CarvedRows {
    bool found = false;
    std::vector<Row> rows;
};
DBSIFT_API CarvedRows<CarvedMessageRow> carveDeletedMessages(const std::string &path,
                                                            const TableCarver &carver = {});
DBSIFT_API CarvedRows<CarvedCallRow> carveDeletedCalls(const std::string &path, const TableCarver &carver = {});
DBSIFT_API CarvedRows<CarvedContactDataRow> carveDeletedContactData(const std::string &path,
                                                                   const ContactMimetypes &mimetypes,
                                                                   const TableCarver &carver = {});
// Display names of deleted raw_contacts rows whose id is known, by raw
// contact id: the name of a deleted contact whose name row is gone.
DBSIFT_API CarvedRows<std::pair<int64_t, std::string>> carveDeletedRawContactNames(const std::string &path,
                                                                                const TableCarver &carver = {});
// Deleted messages of every WhatsApp message table of the file and the
// texts of its full-text index, each as found (the analysis joins them).
DBSIFT_API CarvedRows<CarvedWhatsappRow> carveDeletedWhatsappMessages(const std::string &path,
                                                                     const TableCarver &carver = {});
// Deleted chat rows of the 2021 layout: chat id (nullopt when its bytes are
// gone) and jid row id (a chat the owner deleted with its messages).
DBSIFT_API CarvedRows<std::pair<std::optional<int64_t>, int64_t>> carveDeletedChats(const std::string &path,
                                                                    const TableCarver &carver = {});

}  // namespace dbsift

#endif

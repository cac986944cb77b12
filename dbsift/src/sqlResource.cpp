// The "analysisSql" resource: a property list of sections ("Contact",
// "Call", "Message", "Whatsapp"), each a dictionary of arrays of SQL texts.
// It lives in <root>/Resources beside <root>/lib/libdbsift.so;
// DBSIFT_ANALYSIS_SQL names another file (tests, tools).
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <plist/plist.h>

#include "internal.h"

namespace dbsift {
namespace {

using SqlTable = std::map<std::string, std::vector<std::string>>;

// A non-empty DBSIFT_ANALYSIS_SQL wins; otherwise the path comes from the loaded library, and any
// failure gives an empty path, which loads as an empty table.
std::string locateResource() {
    if (const char *override = std::getenv("DBSIFT_ANALYSIS_SQL"); override && *override) return override;
    Dl_info info{};
    // dladdr on one of this library's own functions gives the file the library was loaded from.
    if (!dladdr(reinterpret_cast<void *>(&sqlResourcePath), &info) || !info.dli_fname) return {};
    std::error_code error;
    auto library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return {};
    // canonical resolves symlinks first, so a libdbsift.so reached through a link still leads two
    // parents up to the real root.
    return (library.parent_path().parent_path() / "Resources" / "analysisSql").string();
}

// Flattens the two-level dictionary into keys "<section>.<key>"; non-dictionary sections,
// non-array values and non-string items are skipped, and an unreadable or unparsable file gives an
// empty table.
SqlTable loadTable(const std::string &path) {
    SqlTable table;
    std::ifstream in(path, std::ios::binary);
    if (!in) return table;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string data = buffer.str();
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (!root) return table;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_dict_iter sections = nullptr;
        plist_dict_new_iter(root, &sections);
        for (;;) {
            char *sectionName = nullptr;
            plist_t section = nullptr;
            plist_dict_next_item(root, sections, &sectionName, &section);
            // The iterator signals the end by leaving the value null.
            if (!section) break;
            if (plist_get_node_type(section) == PLIST_DICT) {
                plist_dict_iter keys = nullptr;
                plist_dict_new_iter(section, &keys);
                for (;;) {
                    char *keyName = nullptr;
                    plist_t array = nullptr;
                    plist_dict_next_item(section, keys, &keyName, &array);
                    if (!array) break;
                    if (plist_get_node_type(array) == PLIST_ARRAY) {
                        // operator[] creates the entry, so an array holding no strings still gets
                        // an empty entry.
                        auto &texts = table[std::string(sectionName) + "." + keyName];
                        for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
                            plist_t item = plist_array_get_item(array, i);
                            if (plist_get_node_type(item) == PLIST_STRING)
                                texts.emplace_back(plist_get_string_ptr(item, nullptr));
                        }
                    }
                    std::free(keyName);
                }
                std::free(keys);
            }
            std::free(sectionName);
        }
        std::free(sections);
    }
    // The texts were copied into std::string above, so freeing the tree here leaves the table
    // intact.
    plist_free(root);
    return table;
}

}  // namespace

// Computed afresh on each call, whereas sqlTexts keeps the table read on its first call for the
// rest of the process.
std::string sqlResourcePath() { return locateResource(); }

std::vector<std::string> sqlTexts(const std::string &section, const std::string &key) {
    // Read once per process; the file ships with the application.
    static const SqlTable table = loadTable(locateResource());
    auto found = table.find(section + "." + key);
    return found == table.end() ? std::vector<std::string>{} : found->second;
}

}  // namespace dbsift

/*
 * Reads a SQLite schema from a file and its WAL. readSchema reads the WAL frames and database
 * header and builds a PageView. readSchemaFrom walks the table tree rooted at page 1 and decodes
 * each row, using value 0 as the type, 1 as the name, 3 as the root page and 4 as the SQL. For
 * each table row it tokenizes the CREATE TABLE text, splits the column list at its top-level
 * commas and parses every column for type, affinity, constraints and rowid alias. Rows that cannot
 * be decoded or parsed set schema.damaged instead of stopping the walk.
 */
#include "SchemaReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace rowcarve {

namespace {

std::string upper(std::string text) {
    // The cast to unsigned char keeps bytes of 0x80 and above from reaching toupper as negative
    // values.
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Names compare without regard to letter case, so "Calls" matches "CALLS".
bool sameName(const std::string &a, const std::string &b) { return upper(a) == upper(b); }

struct Token {
    enum class Kind { Word, Quoted, Punct } kind;
    std::string text;
    // An unquoted word equal to keyword (keyword in capitals).
    bool is(const char *keyword) const { return kind == Kind::Word && upper(text) == keyword; }
    bool isPunct(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }
};

// SQL tokens: quoted names ("", ``, [], '') unquoted, comments skipped.
std::vector<Token> tokenize(const std::string &sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    // Bytes of 0x80 and above count as word bytes, so a UTF-8 name stays one Word token.
    auto isWordByte = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = close == std::string::npos ? n : close + 2;
        } else if (c == '"' || c == '`' || c == '\'' || c == '[') {
            // Brackets close with ']'; every other quote closes with itself.
            const char closing = c == '[' ? ']' : static_cast<char>(c);
            std::string text;
            ++i;
            while (i < n) {
                if (sql[i] == closing) {
                    // A doubled closing quote stands for one quote character, except inside
                    // brackets: "a""b" yields a"b.
                    if (closing != ']' && i + 1 < n && sql[i + 1] == closing) {
                        text += closing;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // An unclosed quote keeps everything up to the end of the text.
            tokens.push_back({Token::Kind::Quoted, text});
        } else if (isWordByte(c)) {
            const size_t start = i;
            while (i < n && isWordByte(static_cast<unsigned char>(sql[i]))) ++i;
            tokens.push_back({Token::Kind::Word, sql.substr(start, i - start)});
        } else {
            // Any other byte, such as '(' ',' or '.', becomes a one-character Punct token.
            tokens.push_back({Token::Kind::Punct, std::string(1, static_cast<char>(c))});
            ++i;
        }
    }
    return tokens;
}

// Any of these words ends the type name of a column definition.
bool startsColumnConstraint(const Token &t) {
    static const char *const kKeywords[] = {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK",
                                            "DEFAULT", "COLLATE", "REFERENCES", "GENERATED", "AS"};
    for (const char *k : kKeywords)
        if (t.is(k)) return true;
    return false;
}

// A definition that starts with one of these words is a table constraint, not a column.
bool startsTableConstraint(const Token &t) {
    return t.is("CONSTRAINT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("CHECK") || t.is("FOREIGN");
}

// The tokens of a parenthesised list split at its top-level commas.
std::vector<std::vector<Token>> splitDefinitions(const std::vector<Token> &tokens, size_t open, size_t &close) {
    std::vector<std::vector<Token>> parts(1);
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isPunct('(')) {
            // The list's own opening parenthesis is dropped; nested parentheses stay in the part.
            if (depth++ == 0) continue;
        } else if (t.isPunct(')')) {
            // close receives the index of the matching ')', so the caller can look for WITHOUT
            // ROWID after it.
            if (--depth == 0) {
                close = i;
                return parts;
            }
        } else if (t.isPunct(',') && depth == 1) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(t);
    }
    // An unbalanced list gives an empty result, which parseCreateTable rejects.
    close = tokens.size();
    return {};  // unbalanced
}

struct ColumnParse {
    ColumnDefinition column;
    bool primaryKey = false;
    bool descending = false;
    bool virtualGenerated = false;
};

// def must not be empty; parseCreateTable checks this before calling.
ColumnParse parseColumn(const std::vector<Token> &def) {
    ColumnParse out;
    out.column.name = def[0].text;
    size_t i = 1;
    std::string type;
    int depth = 0;
    for (; i < def.size(); ++i) {
        const Token &t = def[i];
        if (depth == 0 && startsColumnConstraint(t)) break;
        if (t.isPunct('(')) ++depth;
        if (t.isPunct(')')) --depth;
        // Punctuation and the token after '(' join without a space: VARCHAR ( 10 ) builds
        // "VARCHAR(10)", while UNSIGNED BIG INT keeps its spaces.
        const bool glue = t.kind == Token::Kind::Punct || type.empty() || type.back() == '(';
        if (!glue) type += ' ';
        type += t.text;
    }
    out.column.declaredType = type;
    out.column.affinity = affinityOf(type);
    bool generated = false, stored = false;
    for (; i < def.size(); ++i) {
        const Token &t = def[i];
        if (t.is("PRIMARY") && i + 1 < def.size() && def[i + 1].is("KEY")) {
            out.primaryKey = true;
            // DESC must follow PRIMARY KEY directly to count.
            if (i + 2 < def.size() && def[i + 2].is("DESC")) out.descending = true;
        } else if (t.is("NOT") && i + 1 < def.size() && def[i + 1].is("NULL")) {
            out.column.notNull = true;
        } else if (t.is("AS") || t.is("GENERATED")) {
            generated = true;
        } else if (t.is("STORED")) {
            stored = true;
        } else if (t.is("DEFAULT") || t.is("CHECK")) {
            // A default or check may hold any words, even keywords in quotes:
            // skip one value or one parenthesised expression.
            if (i + 1 < def.size() && def[i + 1].isPunct('(')) {
                // The loop stops on the matching ')', and the outer loop's ++i steps past it.
                int d = 0;
                for (++i; i < def.size(); ++i) {
                    if (def[i].isPunct('(')) ++d;
                    if (def[i].isPunct(')') && --d == 0) break;
                }
            } else if (i + 1 < def.size() && (def[i + 1].isPunct('-') || def[i + 1].isPunct('+'))) {
                // A signed default such as -1 skips both the sign and the value.
                i += 2;
            } else {
                ++i;
            }
        }
    }
    // A generated column without STORED is virtual and has no value in the stored record.
    out.virtualGenerated = generated && !stored;
    return out;
}

}  // namespace

// The tests run in order, so "FLOATING POINT" contains INT and gets Integer affinity, and an empty
// type gets Blob.
Affinity affinityOf(const std::string &declaredType) {
    const std::string t = upper(declaredType);
    if (t.find("INT") != std::string::npos) return Affinity::Integer;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos || t.find("TEXT") != std::string::npos)
        return Affinity::Text;
    if (t.find("BLOB") != std::string::npos || t.empty()) return Affinity::Blob;
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos || t.find("DOUB") != std::string::npos)
        return Affinity::Real;
    return Affinity::Numeric;
}

std::optional<TableDefinition> parseCreateTable(const std::string &sql) {
    const std::vector<Token> tokens = tokenize(sql);
    size_t i = 0;
    if (i >= tokens.size() || !tokens[i].is("CREATE")) return std::nullopt;
    ++i;
    if (i < tokens.size() && (tokens[i].is("TEMP") || tokens[i].is("TEMPORARY"))) ++i;
    if (i >= tokens.size() || !tokens[i].is("TABLE")) return std::nullopt;
    ++i;
    // An IF NOT EXISTS clause is skipped.
    if (i + 2 < tokens.size() && tokens[i].is("IF") && tokens[i + 1].is("NOT") && tokens[i + 2].is("EXISTS")) i += 3;
    // The table name must be a Word or Quoted token.
    if (i >= tokens.size() || tokens[i].kind == Token::Kind::Punct) return std::nullopt;
    TableDefinition table;
    table.name = tokens[i++].text;
    // For schema.table, only the table part is kept.
    if (i + 1 < tokens.size() && tokens[i].isPunct('.')) {  // schema.table
        table.name = tokens[i + 1].text;
        i += 2;
    }
    // CREATE TABLE ... AS SELECT has no column list and is rejected here.
    if (i >= tokens.size() || !tokens[i].isPunct('(')) return std::nullopt;  // AS SELECT
    size_t close = 0;
    const auto definitions = splitDefinitions(tokens, i, close);
    if (definitions.empty()) return std::nullopt;
    // WITHOUT ROWID is accepted anywhere after the closing parenthesis.
    for (size_t k = close + 1; k + 1 < tokens.size(); ++k)
        if (tokens[k].is("WITHOUT") && tokens[k + 1].is("ROWID")) table.withoutRowid = true;

    std::string tablePrimaryKey;
    int tablePrimaryKeyColumns = 0;
    int aliasCandidate = -1;
    for (const auto &def : definitions) {
        if (def.empty()) return std::nullopt;
        // Table constraints add no columns; the PRIMARY KEY list counts its columns and keeps the
        // first name only.
        if (def[0].kind == Token::Kind::Word && startsTableConstraint(def[0])) {
            for (size_t k = 0; k + 2 < def.size(); ++k) {
                if (!(def[k].is("PRIMARY") && def[k + 1].is("KEY") && def[k + 2].isPunct('('))) continue;
                for (size_t m = k + 3; m < def.size() && !def[m].isPunct(')'); ++m) {
                    if (def[m].isPunct(',')) continue;
                    if (def[m].is("ASC") || def[m].is("DESC") || def[m].is("COLLATE")) continue;
                    // After each counted column, the inner loop skips the rest of its term up to
                    // the next ',' or ')', such as a collation name.
                    if (tablePrimaryKeyColumns++ == 0) tablePrimaryKey = def[m].text;
                    while (m + 1 < def.size() && !def[m + 1].isPunct(',') && !def[m + 1].isPunct(')')) ++m;
                }
            }
            continue;
        }
        const ColumnParse column = parseColumn(def);
        // Skipping virtual columns keeps column indexes matching record value indexes.
        if (column.virtualGenerated) continue;  // not stored in the record
        // Only a declared type of exactly INTEGER without DESC qualifies, so INT PRIMARY KEY gives
        // no alias.
        if (column.primaryKey && !column.descending && upper(column.column.declaredType) == "INTEGER")
            aliasCandidate = static_cast<int>(table.columns.size());
        table.columns.push_back(column.column);
    }
    if (table.columns.empty()) return std::nullopt;
    // A table-level PRIMARY KEY can give an alias only when it has exactly one column and no
    // column-level alias was found.
    if (aliasCandidate < 0 && tablePrimaryKeyColumns == 1) {
        for (size_t k = 0; k < table.columns.size(); ++k)
            if (sameName(table.columns[k].name, tablePrimaryKey) && upper(table.columns[k].declaredType) == "INTEGER")
                aliasCandidate = static_cast<int>(k);
    }
    // A WITHOUT ROWID table never gets a rowid alias.
    if (aliasCandidate >= 0 && !table.withoutRowid) table.columns[static_cast<size_t>(aliasCandidate)].rowidAlias = true;
    table.sql = sql;
    return table;
}

Schema readSchemaFrom(const PageView &view) {
    Schema schema;
    schema.pageSize = view.header().pageSize;
    schema.usableSize = view.header().usableSize;
    schema.textEncoding = view.header().textEncoding;
    BTreePage first;
    // When page 1 cannot be read as a b-tree page, the schema is returned damaged with no tables.
    if (!readBTreePage(view.page(1), 1, view.header().usableSize, first)) {
        schema.damaged = true;
        return schema;
    }
    walkTableTree(view, 1, [&](uint32_t, int64_t, const std::string &payload) {
        DecodedRecord record;
        const auto *bytes = reinterpret_cast<const unsigned char *>(payload.data());
        // A row with fewer than five values marks damage and is skipped while the walk goes on.
        if (!decodeRecord(bytes, payload.size(), schema.textEncoding, record) || record.values.size() < 5) {
            schema.damaged = true;
            return;
        }
        // Values that are not text read as empty strings.
        const auto text = [&](size_t k) {
            return record.values[k].kind == CarvedValue::Kind::Text ? record.values[k].bytes : std::string();
        };
        const CarvedValue &root = record.values[3];
        // The root page is kept only when it is an integer from 1 through the page count;
        // otherwise it is 0.
        const uint32_t rootPage = root.kind == CarvedValue::Kind::Integer && root.integer > 0 &&
                                          root.integer <= view.pageCount()
                                      ? static_cast<uint32_t>(root.integer)
                                      : 0;
        const std::string type = text(0);
        if (type != "table") {
            // Root pages of non-table rows go to otherRootPages.
            if (rootPage != 0) schema.otherRootPages.push_back(rootPage);
            return;
        }
        // Table rows with no valid root page are dropped without marking damage.
        if (rootPage == 0) return;  // virtual tables have no b-tree
        std::optional<TableDefinition> table = parseCreateTable(text(4));
        if (!table) {
            // A failed parse marks damage unless the SQL begins with CREATE VIRTUAL; the root page
            // is recorded either way.
            if (upper(text(4)).rfind("CREATE VIRTUAL", 0) != 0) schema.damaged = true;
            schema.otherRootPages.push_back(rootPage);
            return;
        }
        // The name column wins over the name parsed from the SQL unless it is empty.
        table->name = text(1).empty() ? table->name : text(1);
        table->rootPage = rootPage;
        schema.tables.push_back(std::move(*table));
    });
    return schema;
}

// Returns the index of the first rowid alias column, or -1 when there is none.
int TableDefinition::rowidAliasColumn() const {
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k].rowidAlias) return static_cast<int>(k);
    return -1;
}

// Returns the first table whose name matches ignoring case, or nullptr when none does.
const TableDefinition *Schema::table(const std::string &name) const {
    for (const TableDefinition &t : tables)
        if (sameName(t.name, name)) return &t;
    return nullptr;
}

bool readSchema(const unsigned char *file, size_t fileLength, const unsigned char *wal, size_t walLength,
                Schema &schema, std::string &error) {
    // The WAL is read first because its page size is passed to header reading.
    const WalFrames frames = readWal(wal, walLength);
    DatabaseHeader header;
    if (file == nullptr || !readDatabaseHeader(file, fileLength, frames.pageSize, header)) {
        error = "not a SQLite database";
        return false;
    }
    // The view reads pages from both the file and the WAL frames.
    const PageView view(file, fileLength, header, frames);
    schema = readSchemaFrom(view);
    return true;
}

}  // namespace rowcarve

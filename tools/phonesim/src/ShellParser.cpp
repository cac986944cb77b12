/*
 * Turns one shell command line into a list of pipelines in two passes. tokenize splits the text
 * into word and operator tokens, handling quotes, backslashes and comments. parseShellLine then
 * walks those tokens: words go onto the current command, redirection targets go into its fields,
 * "|" closes a command, and ";", "&&", "||" or "&" closes a pipeline. Both passes report failure
 * through the optional error string and a false return. A tokenizer failure leaves the caller's
 * vector untouched, while a parse failure can leave it partly filled.
 */
#include "ShellParser.h"

namespace phonesim {

namespace {

// The kind is kept so that a quoted ";" stays a word while a bare one becomes an operator.
struct Token {
    enum Kind { Word, Operator } kind;
    std::string text;
};

// Appends to tokens rather than replacing them, and returns false only for an unterminated quote.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string* error)
{
    std::string word;
    bool inWord = false;
    // inWord, not the word's emptiness, decides whether to push, so repeated blanks add nothing
    // while '' still yields an empty argument.
    auto endWord = [&] {
        if (inWord)
            tokens.push_back({Token::Word, word});
        word.clear();
        inWord = false;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            endWord();
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == '\'') {
            // Single quotes copy text verbatim up to the next single quote with no escapes; i is
            // set to the closing quote and the loop increment steps past it.
            size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) {
                if (error)
                    *error = "syntax error: unterminated quoted string";
                return false;
            }
            word += line.substr(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // Inside double quotes a backslash escapes only ", \, $ and `; before any other
                // character it is kept, so "a\nb" keeps the backslash and the n.
                if (line[j] == '\\' && j + 1 < line.size() &&
                    (line[j + 1] == '"' || line[j + 1] == '\\' || line[j + 1] == '$' || line[j + 1] == '`')) {
                    ++j;
                }
                word += line[j];
            }
            if (j >= line.size()) {
                if (error)
                    *error = "syntax error: unterminated quoted string";
                return false;
            }
            inWord = true;
            i = j;
        } else if (c == '\\') {
            // A backslash at the very end adds nothing but still opens a word.
            if (i + 1 < line.size())
                word += line[++i];
            inWord = true;
        } else if (c == ';' || c == '&' || c == '|' || c == '<' || c == '>') {
            std::string op(1, c);
            // Only &, | and > double into "&&", "||" and ">>"; "<<" becomes two "<" tokens.
            if ((c == '&' || c == '|' || c == '>') && i + 1 < line.size() && line[i + 1] == c)
                op += line[++i];
            // A "2" directly touching '>' is the stream number, not an argument; in "echo 2 >f"
            // the blank already closed the word, so "2" stays an argument.
            if (c == '>' && inWord && word == "2") {  // "2>" and "2>&1"
                word.clear();
                inWord = false;
                op = "2>";
                if (line.compare(i + 1, 2, "&1") == 0) {
                    op = "2>&1";
                    i += 2;
                }
            } else if (c == '>' && line.compare(i + 1, 2, "&2") == 0) {
                op = ">&2";
                i += 2;
            }
            // endWord runs after the stream-number check, so the cleared "2" is not emitted, while
            // a pending word such as "a" in "a|b" is emitted before the operator.
            endWord();
            tokens.push_back({Token::Operator, op});
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    return true;
}

}  // namespace

// pipelines is cleared only after tokenizing succeeds, so a tokenizer error keeps the caller's
// previous contents.
bool parseShellLine(const std::string& line, std::vector<ShellPipeline>& pipelines, std::string* error)
{
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, error))
        return false;
    pipelines.clear();
    ShellPipeline pipeline;
    ShellCommand command;
    // Always returns false, so each error path can be written as return syntax(op).
    auto syntax = [&](const std::string& near) {
        if (error)
            *error = "syntax error: '" + near + "' unexpected";
        return false;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Word) {
            command.argv.push_back(token.text);
            continue;
        }
        const std::string& op = token.text;
        if (op == "<" || op == ">" || op == ">>" || op == "2>") {
            // A redirection needs a following word token; "cat <" and "cat < |" both fail and name
            // the operator.
            if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::Word)
                return syntax(op);
            const std::string& file = tokens[++i].text;
            if (op == "<")
                command.input = file;
            else if (op == "2>")
                command.errorOutput = file;
            else {
                command.output = file;
                // A later ">" or ">>" overwrites an earlier output file and its append flag, so
                // only the last one counts.
                command.append = op == ">>";
            }
        } else if (op == "2>&1") {
            command.errorToOutput = true;
        } else if (op == ">&2") {
            // Output to the error stream: both reach the same terminal here.
        } else if (op == "|") {
            // A pipe needs a command on its left, so "| wc" fails.
            if (command.argv.empty())
                return syntax(op);
            pipeline.commands.push_back(std::move(command));
            command = {};
        } else {  // ";", "&&", "||", "&"
            if (command.argv.empty()) {
                // Empty statements around ";" are skipped, so "; ls" and "ls;;" parse, while "ls |
                // ;" and "&& ls" fail.
                if (op == ";" && pipeline.commands.empty())
                    continue;
                return syntax(op);
            }
            pipeline.commands.push_back(std::move(command));
            command = {};
            // The connector is stored on the pipeline it ends and tells the runner how the next
            // pipeline depends on this one.
            pipeline.connector = op;
            pipelines.push_back(std::move(pipeline));
            pipeline = {};
        }
    }
    // At the end of the line a pending command closes the last pipeline, which keeps an empty
    // connector; a dangling pipe such as "ls |" fails and is reported as "|".
    if (!command.argv.empty()) {
        pipeline.commands.push_back(std::move(command));
    } else if (!pipeline.commands.empty()) {
        return syntax("|");
    }
    if (!pipeline.commands.empty())
        pipelines.push_back(std::move(pipeline));
    return true;
}

}  // namespace phonesim

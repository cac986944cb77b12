// File commands of the phone's shell: cd, ls, cat, chmod, mkdir, rm, rmdir,
// mv, cp, dd, touch, grep.
#include "Shell.h"

#include "Phone.h"
#include "PhonePaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace phonesim {

namespace {

// A type letter (d, l or -) followed by the nine permission bits, so 040755 becomes "drwxr-xr-x".
// Setuid, setgid and sticky bits are not shown.
std::string modeString(mode_t mode)
{
    std::string s = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        s += (mode & (0400 >> i)) ? rwx[i] : '-';
    return s;
}

// Parses "777", "0644" or symbolic "a+r", "u+x,go-w" against the current mode.
bool applyMode(const std::string& text, mode_t current, mode_t& result)
{
    // All-octal text of up to 4 digits replaces the whole mode, so "0644" gives 0644 and "12345"
    // is rejected. Empty text goes the symbolic way, finds no clauses and returns current & 07777.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        if (text.size() > 4)
            return false;
        result = mode_t(std::stoul(text, nullptr, 8));
        return true;
    }
    mode_t mode = current & 07777;
    std::stringstream clauses(text);
    std::string clause;
    while (std::getline(clauses, clause, ',')) {
        size_t i = 0;
        mode_t who = 0;
        // u covers 04700 (user rwx plus setuid), g covers 02070, o covers 01007 (others plus
        // sticky), and a covers everything. With no letter, everything is affected.
        for (; i < clause.size() && std::strchr("ugoa", clause[i]); ++i)
            who |= clause[i] == 'u' ? 04700 : clause[i] == 'g' ? 02070 : clause[i] == 'o' ? 01007 : 07777;
        if (who == 0)
            who = 07777;
        if (i >= clause.size() || !std::strchr("+-=", clause[i]))
            return false;
        char op = clause[i++];
        mode_t bits = 0;
        for (; i < clause.size(); ++i) {
            switch (clause[i]) {
            case 'r': bits |= 0444; break;
            case 'w': bits |= 0222; break;
            case 'x': bits |= 0111; break;
            // 'X' adds execute only for a folder or when some execute bit is already set.
            case 'X': if (S_ISDIR(current) || (current & 0111)) bits |= 0111; break;
            case 's': bits |= 06000; break;
            case 't': bits |= 01000; break;
            default: return false;
            }
        }
        // The bits are limited to the chosen users: "g+s" gives 06000 & 02070 = 02000, setgid
        // only.
        bits &= who;
        if (op == '+')
            mode |= bits;
        else if (op == '-')
            mode &= ~bits;
        else
            mode = (mode & ~(who & 0777)) | bits;
    }
    result = mode;
    return true;
}

// Splits leading "-xyz" option groups; stops at "--" or the first operand.
std::string takeFlags(const std::vector<std::string>& args, size_t& index)
{
    // "-la" and "-l -a" both give "la". A lone "-" counts as an operand, and "--" is consumed and
    // ends the flags. On return, `index` points at the first operand.
    std::string flags;
    while (index < args.size() && args[index].size() > 1 && args[index][0] == '-') {
        if (args[index] == "--") {
            ++index;
            break;
        }
        flags += args[index].substr(1);
        ++index;
    }
    return flags;
}

}  // namespace

int Shell::cmdCd(const Args& a, Io& io)
{
    // With no argument the target is "/". Links are followed by stat() on the host path, and cwd
    // stores the normalized phone path.
    std::string target = resolve(a.size() > 1 ? a[1] : "/");
    struct stat st;
    if (stat(host(target).c_str(), &st) != 0) {
        io.err(std::string(kShellName) + ": cd: " + target + ": No such file or directory\n");
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        io.err(std::string(kShellName) + ": cd: " + target + ": Not a directory\n");
        return 1;
    }
    // The shell user may pass through /data and /data/local even though they are protected, to
    // reach folders below them.
    bool crossable = target == "/data" || target == "/data/local";
    if (!isRoot() && isShellProtected(target) && !crossable) {
        io.err(std::string(kShellName) + ": cd: " + target + ": Permission denied\n");
        return 1;
    }
    levels_.back().cwd = target;
    return 0;
}

int Shell::cmdLs(const Args& a, Io& io)
{
    size_t i = 1;
    std::string flags = takeFlags(a, i);
    // Only l, a and d are recognized; other flags are ignored. With no operand, "." is listed.
    bool longForm = flags.find('l') != std::string::npos;
    bool all = flags.find('a') != std::string::npos;
    bool directoryItself = flags.find('d') != std::string::npos;
    std::vector<std::string> operands(a.begin() + long(i), a.end());
    if (operands.empty())
        operands.push_back(".");
    int status = 0;
    auto line = [&](const std::string& name, const struct stat& st) {
        if (!longForm)
            return name + "\n";
        char when[32];
        time_t t = st.st_mtime;
        struct tm tmv;
        localtime_r(&t, &tmv);
        strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tmv);
        // Owner and group are always printed as "root root", and the time is local.
        return modeString(st.st_mode) + " " + std::to_string(st.st_nlink) + " root root " +
               std::to_string(st.st_size) + " " + when + " " + name + "\n";
    };
    for (size_t k = 0; k < operands.size(); ++k) {
        const std::string& shown = operands[k];
        std::string phonePath = resolve(shown);
        struct stat st;
        // lstat on the entry itself means a link to a folder is printed as one line, not listed.
        if (lstat(entryHost(phonePath).c_str(), &st) != 0) {
            io.err("ls: " + shown + ": No such file or directory\n");
            status = 1;
            continue;
        }
        if (!S_ISDIR(st.st_mode) || directoryItself) {
            io.out(line(shown, st));
            continue;
        }
        if (!isRoot() && isShellProtected(phonePath)) {
            io.err("ls: " + shown + ": Permission denied\n");
            status = 1;
            continue;
        }
        // Headers appear only with several operands, with a blank line between folders.
        if (operands.size() > 1)
            io.out((k ? "\n" : "") + shown + ":\n");
        std::vector<std::string> names;
        if (DIR* dir = opendir(host(phonePath).c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                // Without -a, dot entries are hidden. With -a, "." and ".." are included.
                if (name[0] == '.' && !all)
                    continue;
                names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        // "total" here is the number of names, not a block count.
        if (longForm)
            io.out("total " + std::to_string(names.size()) + "\n");
        for (const auto& name : names) {
            struct stat child;
            // Entries whose lstat fails are skipped silently.
            if (lstat((host(phonePath) + "/" + name).c_str(), &child) == 0)
                io.out(line(name, child));
        }
    }
    return status;
}

int Shell::cmdCat(const Args& a, Io& io)
{
    // With no file, cat copies its piped or redirected input. Each unreadable file is reported and
    // sets status 1, and the rest still print.
    if (a.size() == 1) {
        io.out(io.input);
        return 0;
    }
    int status = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        std::string data;
        int error = 0;
        if (readFileAs(resolve(a[i]), data, error)) {
            io.out(data);
        } else {
            io.err("cat: " + a[i] + ": " + strerror(error) + "\n");
            status = 1;
        }
    }
    return status;
}

int Shell::cmdChmod(const Args& a, Io& io)
{
    size_t i = 1;
    bool recursive = false;
    // -R, -f and -v are accepted, but only -R changes anything. After them come the mode and at
    // least one path.
    while (i < a.size() && (a[i] == "-R" || a[i] == "-f" || a[i] == "-v")) {
        recursive |= a[i] == "-R";
        ++i;
    }
    if (i + 1 >= a.size()) {
        io.err("chmod: Need 2 arguments (see \"chmod --help\")\n");
        return 1;
    }
    const std::string& modeText = a[i++];
    int status = 0;
    // Links are left alone, and paths that vanished are skipped. A bad mode is reported once for
    // each path it is tried on.
    auto change = [&](const std::string& path, const std::string& shown) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return;
        if (S_ISLNK(st.st_mode))
            return;
        mode_t mode;
        if (!applyMode(modeText, st.st_mode, mode)) {
            io.err("chmod: bad mode '" + modeText + "'\n");
            status = 1;
            return;
        }
        if (::chmod(path.c_str(), mode) != 0) {
            io.err("chmod: " + shown + ": " + strerror(errno) + "\n");
            status = 1;
        }
    };
    for (; i < a.size(); ++i) {
        std::string phonePath = resolve(a[i]);
        std::string path = host(phonePath);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            io.err("chmod: " + a[i] + ": No such file or directory\n");
            status = 1;
            continue;
        }
        // Existence is checked first, so a missing protected path reports "No such file" rather
        // than "Permission denied".
        if (denied("chmod", a[i], phonePath, io)) {
            status = 1;
            continue;
        }
        change(path, a[i]);
        if (recursive && S_ISDIR(st.st_mode)) {
            std::error_code ec;
            // A walk error stops the walk silently. Names in messages are the host paths with the
            // root folder prefix cut off.
            for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                change(it->path().string(), it->path().string().substr(phone_.rootDir().size()));
        }
    }
    return status;
}

int Shell::cmdMkdir(const Args& a, Io& io)
{
    size_t i = 1;
    bool parents = false;
    mode_t mode = 0775;
    while (i < a.size() && a[i].size() > 1 && a[i][0] == '-') {
        if (a[i] == "-p") {
            parents = true;
        } else if (a[i] == "-m" && i + 1 < a.size()) {
            // "-m" parses its mode against a 0775 folder. A mode that fails to parse leaves 0775,
            // and "-m" without a value is reported as unknown option 'm'.
            applyMode(a[++i], S_IFDIR | 0775, mode);
        } else {
            io.err("mkdir: Unknown option '" + a[i].substr(1) + "'\n");
            return 1;
        }
        ++i;
    }
    if (i >= a.size()) {
        io.err("mkdir: Needs 1 argument (see \"mkdir --help\")\n");
        return 1;
    }
    int status = 0;
    for (; i < a.size(); ++i) {
        std::string phonePath = resolve(a[i]);
        if (denied("mkdir", "'" + a[i] + "'", phonePath, io)) {
            status = 1;
            continue;
        }
        std::string path = host(phonePath);
        struct stat st;
        // An existing path is an error unless -p is given, in which case it is skipped.
        if (stat(path.c_str(), &st) == 0) {
            if (!parents) {
                io.err("mkdir: '" + a[i] + "': File exists\n");
                status = 1;
            }
            continue;
        }
        std::error_code ec;
        if (parents) {
            // -p creates any missing parents, but the mode is applied only to the last folder, by
            // the chmod below.
            fs::create_directories(path, ec);
        } else if (::mkdir(path.c_str(), mode) != 0) {
            ec = std::error_code(errno, std::generic_category());
        }
        if (ec) {
            io.err("mkdir: '" + a[i] + "': " + strerror(ec.value()) + "\n");
            status = 1;
            continue;
        }
        ::chmod(path.c_str(), mode);
    }
    return status;
}

int Shell::cmdRm(const Args& a, Io& io)
{
    size_t i = 1;
    std::string flags = takeFlags(a, i);
    // r or R allows folders, and f silences missing paths. entryHost means a link is removed
    // itself, not its target.
    bool recursive = flags.find('r') != std::string::npos || flags.find('R') != std::string::npos;
    bool force = flags.find('f') != std::string::npos;
    int status = 0;
    for (; i < a.size(); ++i) {
        std::string phonePath = resolve(a[i]);
        std::string path = entryHost(phonePath);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (!force) {
                io.err("rm: " + a[i] + ": No such file or directory\n");
                status = 1;
            }
            continue;
        }
        // "/" is always refused. denied() prints its own message, while "/" needs one here.
        if (phonePath == "/" || denied("rm", a[i], phonePath, io)) {
            if (phonePath == "/")
                io.err("rm: /: Permission denied\n");
            status = 1;
            continue;
        }
        if (S_ISDIR(st.st_mode) && !recursive) {
            io.err("rm: " + a[i] + ": Is a directory\n");
            status = 1;
            continue;
        }
        std::error_code ec;
        // remove_all removes a single file or a whole tree alike.
        fs::remove_all(path, ec);
        if (ec) {
            io.err("rm: " + a[i] + ": " + ec.message() + "\n");
            status = 1;
        }
    }
    return status;
}

int Shell::cmdRmdir(const Args& a, Io& io)
{
    for (size_t i = 1; i < a.size(); ++i) {
        // -p is accepted and ignored. Any other option aborts before anything is removed.
        if (a[i].size() > 1 && a[i][0] == '-' && a[i] != "-p") {
            io.err("rmdir: Unknown option '" + a[i].substr(1, 1) + "' (see \"rmdir --help\")\n");
            return 1;
        }
    }
    int status = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "-p")
            continue;
        std::string phonePath = resolve(a[i]);
        if (denied("rmdir", "'" + a[i] + "'", phonePath, io)) {
            status = 1;
            continue;
        }
        // Only empty folders go, through rmdir. "/" is reported as EBUSY.
        if (phonePath == "/" || ::rmdir(entryHost(phonePath).c_str()) != 0) {
            io.err("rmdir: '" + a[i] + "': " + strerror(phonePath == "/" ? EBUSY : errno) + "\n");
            status = 1;
        }
    }
    return status;
}

int Shell::cmdMv(const Args& a, Io& io)
{
    size_t i = 1;
    // Flags are skipped, and exactly two operands are required.
    takeFlags(a, i);
    if (a.size() - i != 2) {
        io.err("mv: Needs 2 arguments (see \"mv --help\")\n");
        return 1;
    }
    std::string from = resolve(a[i]);
    std::string to = resolve(a[i + 1]);
    struct stat st;
    // An existing folder as the target means "move into it": "mv a.txt /sdcard" becomes
    // /sdcard/a.txt.
    if (stat(host(to).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        to = normalizePhonePath(to, baseName(from));
    // Both the source and the final target must pass the permission check.
    if (denied("mv", "'" + a[i] + "'", from, io) || denied("mv", "'" + a[i + 1] + "'", to, io))
        return 1;
    if (from == "/" || ::rename(entryHost(from).c_str(), entryHost(to).c_str()) != 0) {
        io.err("mv: bad '" + a[i] + "': " + strerror(from == "/" ? EBUSY : errno) + "\n");
        return 1;
    }
    return 0;
}

int Shell::cmdCp(const Args& a, Io& io)
{
    size_t i = 1;
    std::string flags = takeFlags(a, i);
    // Needs exactly two operands, and an existing folder target takes the source's base name, as
    // with mv.
    bool recursive = flags.find('r') != std::string::npos || flags.find('R') != std::string::npos;
    if (a.size() - i != 2) {
        io.err("cp: Needs 2 arguments (see \"cp --help\")\n");
        return 1;
    }
    std::string from = resolve(a[i]);
    std::string to = resolve(a[i + 1]);
    struct stat st;
    if (stat(host(to).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        to = normalizePhonePath(to, baseName(from));
    if (denied("cp", "'" + a[i] + "'", from, io) || denied("cp", "'" + a[i + 1] + "'", to, io))
        return 1;
    std::error_code ec;
    // Links inside a copied tree are copied as links (as cp -R does), not
    // followed on the host.
    auto options = fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks |
                   (recursive ? fs::copy_options::recursive : fs::copy_options::none);
    // A folder source without -r, or the same path on both sides, is rejected before anything is
    // copied.
    if (from == to || (stat(host(from).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !recursive)) {
        io.err("cp: '" + a[i] + "': Is a directory\n");
        return 1;
    }
    // host() follows a link given as the source itself; only links inside a recursive copy stay
    // links.
    fs::copy(host(from), host(to), options, ec);
    if (ec) {
        io.err("cp: '" + a[i] + "': " + strerror(ec.value()) + "\n");
        return 1;
    }
    return 0;
}

int Shell::cmdDd(const Args& a, Io& io)
{
    std::string in, out;
    // Defaults: 512-byte blocks, the whole input, no skip and no seek. Operands are key=value; a
    // missing "=" makes the value empty.
    uint64_t blockSize = 512, count = UINT64_MAX, skip = 0, seek = 0;
    bool noTruncate = false;
    for (size_t i = 1; i < a.size(); ++i) {
        size_t eq = a[i].find('=');
        std::string key = a[i].substr(0, eq);
        std::string value = eq == std::string::npos ? "" : a[i].substr(eq + 1);
        auto number = [&](uint64_t& target) {
            try {
                size_t used = 0;
                uint64_t n = std::stoull(value, &used);
                std::string suffix = value.substr(used);
                // Numbers accept k or K (×1024) and m or M (×1048576). Any other suffix, or a
                // number that does not parse, rejects the argument.
                if (suffix == "k" || suffix == "K") n *= 1024;
                else if (suffix == "m" || suffix == "M") n *= 1024 * 1024;
                else if (!suffix.empty()) return false;
                target = n;
                return true;
            } catch (...) {
                return false;
            }
        };
        bool ok = true;
        if (key == "if") in = value;
        else if (key == "of") out = value;
        else if (key == "bs") ok = number(blockSize) && blockSize > 0;
        else if (key == "count") ok = number(count);
        else if (key == "skip") ok = number(skip);
        else if (key == "seek") ok = number(seek);
        else if (key == "conv") noTruncate = value.find("notrunc") != std::string::npos;
        else ok = false;
        if (!ok) {
            io.err("dd: unknown argument '" + a[i] + "'\n");
            return 1;
        }
    }
    auto start = std::chrono::steady_clock::now();
    std::string data;
    if (in.empty()) {
        // Without if=, dd reads its piped or redirected input.
        data = io.input;
    } else {
        int error = 0;
        if (!readFileAs(resolve(in), data, error)) {
            io.err("dd: " + in + ": " + strerror(error) + "\n");
            return 1;
        }
    }
    // skip and count count in bs blocks. With bs=512, skip=2 and count=1 on 2000 bytes: begin
    // 1024, length min(976, 512) = 512. A skip past the end gives an empty chunk.
    uint64_t begin = std::min<uint64_t>(data.size(), skip * blockSize);
    uint64_t length = data.size() - begin;
    if (count != UINT64_MAX)
        length = std::min<uint64_t>(length, count * blockSize);
    std::string chunk = data.substr(begin, length);
    if (out.empty()) {
        io.out(chunk);
    } else {
        std::string phonePath = resolve(out);
        if (!isRoot() && isShellProtected(phonePath)) {
            io.err("dd: " + out + ": Permission denied\n");
            return 1;
        }
        std::string path = host(phonePath);
        // The file is opened for update without truncation only when notrunc or seek is given and
        // the file exists. Otherwise it is created or truncated.
        FILE* f = fopen(path.c_str(), (noTruncate || seek) && access(path.c_str(), F_OK) == 0 ? "r+b" : "wb");
        if (!f) {
            io.err("dd: " + out + ": " + strerror(errno) + "\n");
            return 1;
        }
        // seek counts in bs blocks from the start of the file.
        bool ok = fseeko(f, off_t(seek * blockSize), SEEK_SET) == 0 &&
                  (chunk.empty() || fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size());
        ok = fclose(f) == 0 && ok;
        if (!ok) {
            io.err("dd: " + out + ": I/O error\n");
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Records are full blocks plus one partial if there is a remainder: 1300 bytes with bs=512
    // give "2+1". The statistics go to stderr.
    uint64_t full = chunk.size() / blockSize;
    int partial = chunk.size() % blockSize ? 1 : 0;
    char stats[256];
    snprintf(stats, sizeof stats, "%llu+%d records in\n%llu+%d records out\n%llu bytes transferred in %.3f secs (%llu bytes/sec)\n",
             (unsigned long long)full, partial, (unsigned long long)full, partial, (unsigned long long)chunk.size(),
             seconds, (unsigned long long)(seconds > 0 ? chunk.size() / seconds : chunk.size()));
    io.err(stats);
    return 0;
}

int Shell::cmdTouch(const Args& a, Io& io)
{
    int status = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        std::string phonePath = resolve(a[i]);
        if (denied("touch", "'" + a[i] + "'", phonePath, io)) {
            status = 1;
            continue;
        }
        // Opening for append creates a missing empty file and leaves an existing file's contents
        // as they are.
        FILE* f = fopen(host(phonePath).c_str(), "ab");
        if (!f) {
            io.err("touch: '" + a[i] + "': " + strerror(errno) + "\n");
            status = 1;
            continue;
        }
        fclose(f);
    }
    return status;
}

int Shell::cmdGrep(const Args& a, Io& io)
{
    size_t i = 1;
    std::string flags = takeFlags(a, i);
    if (i >= a.size()) {
        io.err("grep: no pattern\n");
        return 2;
    }
    const std::string pattern = a[i++];
    bool invert = flags.find('v') != std::string::npos;
    bool ignoreCase = flags.find('i') != std::string::npos;
    bool fixed = flags.find('F') != std::string::npos;
    std::regex regex;
    // Flags v, i, F and E are read. A pattern that fails to compile falls back to a plain
    // substring search, which, like -F, ignores -i.
    bool useRegex = !fixed;
    if (useRegex) {
        try {
            auto options = flags.find('E') != std::string::npos ? std::regex::extended : std::regex::basic;
            if (ignoreCase)
                options |= std::regex::icase;
            regex = std::regex(pattern, options);
        } catch (const std::regex_error&) {
            useRegex = false;
        }
    }
    std::string text = io.input;
    // Named files replace the input and are joined in order. An unreadable file is reported but
    // does not change the status.
    if (i < a.size()) {
        text.clear();
        for (; i < a.size(); ++i) {
            std::string data;
            int error = 0;
            if (readFileAs(resolve(a[i]), data, error))
                text += data;
            else
                io.err("grep: " + a[i] + ": " + strerror(error) + "\n");
        }
    }
    bool matched = false;
    std::istringstream in(text);
    std::string line;
    // Splits on LF, and every printed line gets an LF even if the input's last line had none.
    while (std::getline(in, line)) {
        bool hit = useRegex ? std::regex_search(line, regex) : line.find(pattern) != std::string::npos;
        if (hit != invert) {
            io.out(line + "\n");
            matched = true;
        }
    }
    // 0 if any line was printed, 1 if none was, and 2 when the pattern is missing.
    return matched ? 0 : 1;
}

}  // namespace phonesim

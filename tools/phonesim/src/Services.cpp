/*
 * Serves the host's shell, exec, sync and tcp requests over an AdbStream, and ends each one by
 * closing its stream. The shell path builds a Shell; when it is interactive, or after a bare su,
 * runTerminal feeds it typed bytes, echoes and edits lines, and hands each finished line to
 * Shell::runLine. Shell output goes through toPty, which turns "\n" into "\r\n". The sync path
 * reads 8-byte little-endian headers and their payloads through SyncReader, which joins WRTE
 * packets into one byte stream, and SyncSession answers STAT, LIST, SEND and RECV against the
 * phone's host folder. The tcp path pumps bytes between the stream and a socket, with one thread
 * for each direction.
 */
#include "Services.h"

#include "AdbMessage.h"
#include "AdbStream.h"
#include "Phone.h"
#include "PhonePaths.h"
#include "Shell.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace phonesim {

// Returns a copy in which every LF has a CR put before it, so "a\nb" becomes "a\r\nb". All other
// bytes pass through unchanged.
std::string toPty(const std::string& text)
{
    std::string out;
    // The extra room is one byte for every 16 input bytes. Text with more line ends than that
    // simply reallocates.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

namespace {

// Feeds typed bytes to the shell the way a pty line discipline would: echo,
// CR and LF both end a line, backspace edits, Ctrl-D on an empty line ends.
// Returns false once the session is over.
bool runTerminal(AdbStream& stream, Shell& shell, int endDepth)
{
    // Only shell output goes through toPty. The echo and the prompt are already in terminal form
    // and are written raw.
    auto emit = [&](const std::string& s) { stream.write(toPty(s)); };
    // `line` lives across chunks, so a line typed over several reads builds up until a CR or LF
    // arrives.
    std::string line;
    std::string chunk;
    while (stream.read(chunk)) {
        std::string echo;
        // Lines finished in this chunk are collected first, so the echo for the whole chunk
        // reaches the host before any command output.
        std::vector<std::string> lines;
        bool endOfInput = false;
        for (char c : chunk) {
            // CR and LF each end a line, so "\r\n" in one chunk yields two lines, the second of
            // them empty.
            if (c == '\r' || c == '\n') {
                echo += "\r\n";
                lines.push_back(line);
                line.clear();
            } else if (c == '\0') {
                continue;
            } else if (c == 0x7f || c == '\b') {
                if (!line.empty()) {
                    line.pop_back();
                    echo += "\b \b";
                }
            } else if (c == 0x04 && line.empty()) {
                endOfInput = true;
                break;
            } else if (c == 0x03) {
                echo += "^C\r\n";
                line.clear();
                lines.push_back("");
            } else {
                echo += c;
                line += c;
            }
        }
        if (!echo.empty())
            stream.write(echo);
        for (const auto& l : lines) {
            shell.runLine(l, emit);
            // Ends the session once the shell has finished or an exit has dropped it below the
            // depth this session began at. For example, a session opened by su starts at depth 2
            // and ends when exit brings the shell back to 1.
            if (shell.finished() || shell.depth() < endDepth)
                return false;
            stream.write(shell.prompt());
        }
        // Ctrl-D inside a level above endDepth acts like "exit": it leaves that level and keeps
        // reading. At endDepth it ends the session.
        if (endOfInput) {
            if (shell.depth() > endDepth) {
                shell.runLine("exit", emit);
                stream.write(shell.prompt());
                continue;
            }
            return false;
        }
    }
    return false;
}

}  // namespace

void runShellService(Phone& phone, std::shared_ptr<AdbStream> stream, std::string command)
{
    auto emit = [&](const std::string& s) { stream->write(toPty(s)); };
    // Empty command: an interactive shell at depth 1. runTerminal runs until the shell finishes or
    // its depth drops below 1.
    if (command.empty()) {
        Shell shell(phone, true);
        stream->write(shell.prompt());
        runTerminal(*stream, shell, 1);
    } else {
        // A non-interactive shell does not print "[1] <pid>" for programs started in the
        // background.
        Shell shell(phone, false);
        shell.runLine(command, emit);
        // "su" without a command opened a root shell: it keeps reading, with
        // the prompt a pty shell shows, until it exits.
        if (!shell.finished() && shell.depth() > 1) {
            stream->write(shell.prompt());
            // endDepth is the depth su reached, so the exit that leaves su ends the session
            // instead of returning to the outer one-shot level.
            runTerminal(*stream, shell, shell.depth());
        }
    }
    stream->close();
}

// Output is written as it comes, without toPty, so line ends stay as bare LF.
void runExecService(Phone& phone, std::shared_ptr<AdbStream> stream, std::string command)
{
    Shell shell(phone, false);
    shell.runLine(command, [&](const std::string& s) { stream->write(s); });
    stream->close();
}

namespace {

// Largest DATA payload that SEND accepts, and the block size RECV reads.
constexpr uint32_t kSyncDataMax = 64 * 1024;
// Longest path accepted in a request.
constexpr uint32_t kSyncPathMax = 1024;

// Packs four characters little-endian, first character in the lowest byte, so id("DATA") compares
// directly with getLe32 of a wire header.
uint32_t id(const char* four)
{
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

void putLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

// Needs at + 4 <= s.size(). header() ensures this by taking exactly 8 bytes.
uint32_t getLe32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// The host packs sync requests into WRTE packets as it likes: read them as
// one byte stream.
class SyncReader {
public:
    explicit SyncReader(AdbStream& stream) : stream_(stream) {}
    // Reads chunks until at least n unread bytes are buffered, then hands out exactly n of them.
    // If the stream ends first, it returns false and keeps what it has buffered. A request for n =
    // 0 returns an empty string without reading.
    bool take(size_t n, std::string& out)
    {
        while (buffer_.size() - offset_ < n) {
            std::string chunk;
            if (!stream_.read(chunk))
                return false;
            // The consumed prefix is dropped only when more data is needed, so the buffer holds no
            // more than the unread bytes plus one chunk.
            buffer_.erase(0, offset_);
            offset_ = 0;
            buffer_ += chunk;
        }
        out = buffer_.substr(offset_, n);
        offset_ += n;
        return true;
    }
    // A request header is a command word followed by a length word, both 32-bit little-endian.
    bool header(uint32_t& command, uint32_t& length)
    {
        std::string h;
        if (!take(8, h))
            return false;
        command = getLe32(h, 0);
        length = getLe32(h, 4);
        return true;
    }

private:
    AdbStream& stream_;
    std::string buffer_;
    // Index of the first unconsumed byte in buffer_.
    size_t offset_ = 0;
};

// Answers sync requests one at a time on one stream. Every request and every reply shares the
// single SyncReader, so nested reads such as SEND's DATA packets continue from where the header
// read stopped.
class SyncSession {
public:
    SyncSession(Phone& phone, AdbStream& stream) : phone_(phone), stream_(stream), reader_(stream) {}

    // Loops over requests until QUIT, the end of the stream, or a handler returning false after a
    // failed write or a FAIL reply.
    void run()
    {
        for (;;) {
            uint32_t command, length;
            if (!reader_.header(command, length))
                return;
            // QUIT is checked before its length, so that length is never read.
            if (command == id("QUIT"))
                return;
            // The length is checked before take(), so a huge value never makes the reader wait for
            // or buffer that many bytes.
            if (length > kSyncPathMax) {
                fail("path too long");
                return;
            }
            std::string path;
            if (!reader_.take(length, path))
                return;
            bool keepGoing = false;
            if (command == id("STAT"))
                keepGoing = stat(path);
            else if (command == id("LIST"))
                keepGoing = list(path);
            else if (command == id("SEND"))
                keepGoing = send(path);
            else if (command == id("RECV"))
                keepGoing = receive(path);
            else
                fail("unknown command");
            if (!keepGoing)
                return;
        }
    }

private:
    // Sends "FAIL", the message length and the message. It always returns false, so callers can
    // `return fail(...)` and end the session.
    bool fail(const std::string& message)
    {
        std::string out = "FAIL";
        putLe32(out, uint32_t(message.size()));
        out += message;
        stream_.write(out);
        return false;
    }

    // Relative request paths are taken from "/".
    std::string phonePath(const std::string& path) { return normalizePhonePath("/", path); }

    // Replies "STAT" followed by mode, size and mtime as 32-bit little-endian words; size and time
    // are sent modulo 2^32. A path that cannot be read gets an all-zero reply. The raw request
    // path goes straight to hostPath or entryHostPath.
    bool stat(const std::string& path)
    {
        struct stat st {};
        std::string out = "STAT";
        // As lstat() on the phone: a trailing "/" follows a link at the end
        // and asks for a folder (adb tells folder links from file links so).
        bool folderOnly = path.size() > 1 && path.back() == '/';
        std::string host = folderOnly ? phone_.hostPath(path) : phone_.entryHostPath(path);
        // A failed lstat, or a non-folder when a folder was asked for, both give the zero reply.
        if (::lstat(host.c_str(), &st) != 0 || (folderOnly && !S_ISDIR(st.st_mode)))
            st = {};
        putLe32(out, st.st_mode);
        putLe32(out, uint32_t(st.st_size));
        putLe32(out, uint32_t(st.st_mtime));
        return stream_.write(out);
    }

    // Each entry becomes "DENT" followed by mode, size, mtime and name length, then the name. The
    // list ends with "DONE" and four zero words. A protected folder (for non-root) or one that
    // cannot be opened yields a lone DONE. "." and ".." are included, and entries whose lstat
    // fails are skipped.
    bool list(const std::string& path)
    {
        std::string p = phonePath(path);
        std::string host = phone_.hostPath(p);
        std::string out;
        DIR* dir = (!phone_.adbRoot && isShellProtected(p)) ? nullptr : opendir(host.c_str());
        if (dir) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                struct stat st {};
                if (::lstat((host + "/" + name).c_str(), &st) != 0)
                    continue;
                out += "DENT";
                putLe32(out, st.st_mode);
                putLe32(out, uint32_t(st.st_size));
                putLe32(out, uint32_t(st.st_mtime));
                putLe32(out, uint32_t(name.size()));
                out += name;
                // Flushes once the buffer passes 32 KiB instead of building the whole list. The
                // remainder goes out together with DONE.
                if (out.size() > 32 * 1024) {
                    if (!stream_.write(out)) {
                        closedir(dir);
                        return false;
                    }
                    out.clear();
                }
            }
            closedir(dir);
        }
        out += "DONE";
        for (int i = 0; i < 4; ++i)
            putLe32(out, 0);
        return stream_.write(out);
    }

    // The spec is "path,mode" with the mode in decimal. rfind keeps commas inside the path:
    // "/sdcard/a,b,33188" gives path "/sdcard/a,b" and mode 33188 (0100644). With no comma, or a
    // mode that does not parse, the mode stays 0644.
    bool send(const std::string& spec)
    {
        size_t comma = spec.rfind(',');
        std::string path = spec.substr(0, comma);
        mode_t mode = 0644;
        if (comma != std::string::npos) {
            try {
                mode = mode_t(std::stoul(spec.substr(comma + 1)));
            } catch (...) {
            }
        }
        std::string p = phonePath(path);
        std::string host = phone_.hostPath(p);
        std::string error;
        int fd = -1;
        // Errors are recorded rather than returned, because the host keeps sending DATA. The loop
        // below drains everything up to DONE before answering FAIL.
        if (S_ISLNK(mode)) {
            error = "symlinks are not supported";
        } else if ((!phone_.adbRoot && isShellProtected(p))) {
            error = std::string("couldn't create file: ") + strerror(EACCES);
        } else {
            std::error_code ec;
            // Missing parent folders are created. A failure here is not checked directly and shows
            // up as open() failing.
            std::filesystem::create_directories(phone_.hostPath(parentPath(p)), ec);
            fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 0777);
            if (fd < 0)
                error = std::string("couldn't create file: ") + strerror(errno);
            else
                fchmod(fd, mode & 0777);
        }
        // Take every data packet up to DONE, then answer.
        for (;;) {
            uint32_t command, length;
            if (!reader_.header(command, length)) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            // DONE's length word carries the file's mtime, which is applied as both the access and
            // modification time.
            if (command == id("DONE")) {
                if (fd >= 0) {
                    // A close error is reported only when nothing failed earlier.
                    if (::close(fd) != 0 && error.empty())
                        error = std::string("write failed: ") + strerror(errno);
                    struct utimbuf times {time_t(length), time_t(length)};
                    utime(host.c_str(), &times);
                }
                if (!error.empty())
                    return fail(error);
                std::string ok = "OKAY";
                putLe32(ok, 0);
                return stream_.write(ok);
            }
            // Anything other than a DATA packet within kSyncDataMax ends the session with FAIL.
            if (command != id("DATA") || length > kSyncDataMax) {
                if (fd >= 0)
                    ::close(fd);
                return fail("invalid data message");
            }
            std::string data;
            if (!reader_.take(length, data)) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            // After the first write error, later DATA is still read but thrown away.
            if (fd >= 0 && error.empty() && !writeAll(fd, data.data(), data.size()))
                error = std::string("write failed: ") + strerror(errno);
        }
    }

    // Streams the file as DATA blocks of up to kSyncDataMax bytes, each with an 8-byte
    // "DATA"+length head, then DONE. Open failures, including EACCES for protected paths when not
    // root, become FAIL.
    bool receive(const std::string& path)
    {
        std::string p = phonePath(path);
        int fd = -1;
        if ((!phone_.adbRoot && isShellProtected(p)))
            errno = EACCES;
        else
            fd = ::open(phone_.hostPath(p).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(std::string("open failed: ") + strerror(errno));
        // As adbd does, DATA blocks are gathered and each WRTE carries as
        // many as the connection's payload allows, not one block each.
        const size_t block = 8 + kSyncDataMax;
        // Largest whole number of blocks that fits in one payload, but at least one. For example,
        // a maxPayload of 262144 over blocks of 65544 gives 3 blocks, 196632 bytes; a maxPayload
        // of 4096 gives 0 blocks, raised to one.
        const size_t gathered = std::max<size_t>(block, stream_.maxPayload() / block * block);
        std::string out;
        out.reserve(gathered);
        for (;;) {
            const size_t at = out.size();
            // Reserves a slot for one block and reads straight past its 8 head bytes, which are
            // filled in once the read count is known.
            out.resize(at + block);
            ssize_t n = ::read(fd, out.data() + at + 8, kSyncDataMax);
            // On EINTR the unused slot is dropped and the read is retried.
            if (n < 0 && errno == EINTR) {
                out.resize(at);
                continue;
            }
            // On a read error, the blocks already gathered are sent first, then FAIL.
            if (n < 0) {
                ::close(fd);
                out.resize(at);
                if (!out.empty() && !stream_.write(out))
                    return false;
                return fail(std::string("read failed: ") + strerror(errno));
            }
            out.resize(at + 8 + size_t(n));
            // End of file: the empty slot is dropped and nothing more is read.
            if (n == 0) {
                out.resize(at);
                break;
            }
            std::string head = "DATA";
            putLe32(head, uint32_t(n));
            out.replace(at, 8, head);
            // Sends when one more full block would no longer fit in the gathered size.
            if (out.size() + block > gathered) {
                if (!stream_.write(out)) {
                    ::close(fd);
                    return false;
                }
                out.clear();
            }
        }
        ::close(fd);
        out += "DONE";
        putLe32(out, 0);
        return stream_.write(out);
    }

    Phone& phone_;
    AdbStream& stream_;
    SyncReader reader_;
};

}  // namespace

void runSyncService(Phone& phone, std::shared_ptr<AdbStream> stream)
{
    // run() returns on QUIT, at the end of the stream, or after a failed exchange. The stream is
    // closed in every case.
    SyncSession(phone, *stream).run();
    stream->close();
}

// Makes a blocking IPv4 TCP connection. The address must be dotted IPv4 text; a parse failure and
// a refused connection both return -1 with the socket closed.
int connectToPhonePort(const std::string& address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes over socketFd and closes it before returning. The main thread copies stream data to the
// socket while `fromPhone` copies socket data to the stream.
void runTcpService(std::shared_ptr<AdbStream> stream, int socketFd)
{
    // The lambda holds its own copy of the shared_ptr, so the stream stays alive for the thread's
    // whole life.
    std::thread fromPhone([stream, socketFd] {
        // Each WRTE carries as much as the connection allows: what arrived
        // while the previous one waited for its OKAY goes out in one.
        std::string buffer(stream->maxPayload(), '\0');
        for (;;) {
            ssize_t n = ::recv(socketFd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 means the peer closed the connection. awaitWritable() must succeed before
            // anything more is written.
            if (n <= 0 || !stream->awaitWritable())
                break;
            size_t filled = size_t(n);
            while (filled < buffer.size()) {
                // MSG_DONTWAIT collects only bytes already queued, to fill the payload without
                // blocking.
                ssize_t more = ::recv(socketFd, buffer.data() + filled, buffer.size() - filled, MSG_DONTWAIT);
                if (more < 0 && errno == EINTR)
                    continue;
                if (more <= 0)
                    break;  // nothing more waiting now (or the end: the next recv says so)
                filled += size_t(more);
            }
            if (!stream->write(std::string_view(buffer.data(), filled)))
                break;
        }
        stream->close();
    });
    std::string chunk;
    while (stream->read(chunk)) {
        if (!writeAll(socketFd, chunk.data(), chunk.size()))
            break;
    }
    ::shutdown(socketFd, SHUT_RDWR);
    fromPhone.join();
    ::close(socketFd);
    stream->close();
}

}  // namespace phonesim

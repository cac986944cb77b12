// libdevlink's agent link against the real agent program, run on a private
// loopback address with a temporary phone root (no adb involved).
// PS_AGENT_PROGRAM names another build of the agent (an ARM one) and
// PS_AGENT_EMULATOR the user-mode emulator that runs it (qemu-aarch64-static).

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/socket.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devlink/devlink.h"

namespace fs = std::filesystem;

namespace {

// Returns the variable only when it is set and not empty; an empty setting falls back as if it
// were unset.
std::string EnvironmentOr(const char *name, const std::string &fallback) {
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Starts `agent --root R --address A --file-port 0 --media-port 0` and reads
// the ports it chose from its first line. With a lifeline, the agent's
// standard input is a pipe held here and `--lifeline 0` is passed.
class AgentProcess {
public:
    explicit AgentProcess(const std::string &root, bool lifeline = false) {
        std::random_device seed;
        address_ = "127.0.0." + std::to_string(100 + seed() % 150);
        const std::string program = EnvironmentOr("PS_AGENT_PROGRAM", AGENT_PROGRAM);
        const std::string emulator = EnvironmentOr("PS_AGENT_EMULATOR", "");
        std::vector<std::string> args;
        // A named emulator becomes argv[0] and the program its first argument, so execv runs the
        // emulator.
        if (!emulator.empty())
            args.push_back(emulator);
        args.insert(args.end(), {program, "--root", root, "--address", address_, "--file-port", "0",
                                 "--media-port", "0"});
        if (lifeline)
            args.insert(args.end(), {"--lifeline", "0"});
        // argv points into the strings in args, so args must stay unchanged until execv; data()
        // gives the writable char pointers that execv takes.
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2], in[2] = {-1, -1};
        // If a pipe fails, the constructor returns with no process and both ports at zero, so
        // running() reports false.
        if (pipe(out) != 0 || (lifeline && pipe(in) != 0))
            return;
        pid_ = fork();
        // The child's stdout becomes the pipe the parent reads the ports line from. With a
        // lifeline, stdin becomes the read end, and the child closes both originals so only the
        // parent keeps the write end.
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (lifeline) {
                dup2(in[0], STDIN_FILENO);
                close(in[0]);
                close(in[1]);
            }
            execv(argv[0], argv.data());
            // Reached only when execv fails; _exit leaves the forked copy's inherited stdio
            // buffers unflushed.
            _exit(127);
        }
        // The parent keeps only the write end, so closing it later leaves the agent's standard
        // input at end of file.
        if (lifeline) {
            close(in[0]);
            lifeline_ = in[1];
        }
        // Without this close, fgets would block forever if the agent exited before printing, since
        // the parent's own write end would keep the pipe open.
        close(out[1]);
        FILE *lines = fdopen(out[0], "r");
        char line[256] = {};
        unsigned filePort = 0, mediaPort = 0;
        char a1[64], a2[64];
        // Only a first line in exactly this form sets the ports; any other line, or none, leaves
        // them at zero. %63[0-9.] keeps each address within its 64-byte buffer.
        if (fgets(line, sizeof line, lines) != nullptr &&
            std::sscanf(line, "agent: files on %63[0-9.]:%u, media on %63[0-9.]:%u", a1, &filePort, a2, &mediaPort) == 4) {
            filePort_ = static_cast<uint16_t>(filePort);
            mediaPort_ = static_cast<uint16_t>(mediaPort);
        }
        // fclose also closes out[0].
        fclose(lines);
    }
    // Closes the lifeline, then kills and reaps the agent. After endsWhenTheLifelineCloses has
    // reaped it, pid_ is -1 and nothing is killed or waited for.
    ~AgentProcess() {
        if (lifeline_ >= 0)
            close(lifeline_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Both ports are nonzero only when the ports line was parsed.
    bool running() const { return filePort_ != 0 && mediaPort_ != 0; }
    // Closes the lifeline and tells whether the agent ends within `seconds`.
    bool endsWhenTheLifelineCloses(int seconds) {
        // The process descriptor becomes readable when the process ends, and poll waits for that
        // up to seconds * 1000 ms. Returns false if it cannot be opened or there is no lifeline.
        const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (process < 0 || lifeline_ < 0)
            return false;
        close(lifeline_);
        lifeline_ = -1;
        pollfd ended{process, POLLIN, 0};
        const bool done = poll(&ended, 1, seconds * 1000) == 1;
        close(process);
        // Reaps the child and clears pid_, so the destructor neither kills nor waits again.
        if (done) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return done;
    }
    // Stops the agent and returns once it is stopped, or lets it go on.
    void stop() const {
        int status = 0;
        // WUNTRACED makes waitpid return only once the child has really stopped, so the caller
        // acts on a stopped agent.
        if (pid_ > 0 && kill(pid_, SIGSTOP) == 0)
            waitpid(pid_, &status, WUNTRACED);
    }
    // Undoes stop(); StoppedAgent pairs the two.
    void resume() const {
        if (pid_ > 0)
            kill(pid_, SIGCONT);
    }
    // Each call opens a new connection; tests hold it in a Connection, so NetConnectionFree runs
    // when it leaves scope.
    NetConnection *files() const { return NetConnectionOpen(address_.c_str(), filePort_); }
    NetConnection *media() const { return NetConnectionOpen(address_.c_str(), mediaPort_); }
    const std::string &address() const { return address_; }
    uint16_t filePort() const { return filePort_; }

private:
    pid_t pid_ = -1;
    int lifeline_ = -1;
    std::string address_;
    uint16_t filePort_ = 0, mediaPort_ = 0;
};

// Deleter that lets unique_ptr free a connection with NetConnectionFree.
struct ConnectionCloser {
    void operator()(NetConnection *c) const { NetConnectionFree(c); }
};
using Connection = std::unique_ptr<NetConnection, ConnectionCloser>;

// One agent, one phone root and one set of files serve every test in the suite; each test opens
// its own connections.
class AgentLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/agent-link-XXXXXX";
        root_ = new std::string(mkdtemp(pattern));
        // Tests open these by phone path, for example kDb, so they sit under the root at the same
        // relative paths.
        fs::create_directories(*root_ + "/data/data/com.android.providers.telephony/databases");
        fs::create_directories(*root_ + "/sdcard/DCIM/Camera");
        // 3 MiB + 17 bytes: a pull in 1 MiB reads gets 1 MiB three times, then 17 bytes, then 0.
        // The fixed seed 7 gives the same bytes on every run.
        content_ = new std::string(3 * 1024 * 1024 + 17, '\0');
        std::mt19937 random(7);
        for (auto &c : *content_)
            c = static_cast<char>(random());
        std::ofstream(*root_ + "/data/data/com.android.providers.telephony/databases/mmssms.db", std::ios::binary)
            << *content_;
        std::ofstream(*root_ + "/sdcard/DCIM/Camera/IMG_1.jpg") << "jpeg";
        // A FIFO is not a regular file; PhoneSideFailures expects opening it to fail with EPERM.
        mkfifo((*root_ + "/data/pipe").c_str(), 0600);
        // A sparse file past 4 GiB with a few bytes at its end.
        {
            // Writing 3 bytes at kBigSize - 3 makes the file exactly kBigSize bytes long, with
            // everything before the tail reading as zeros.
            std::ofstream big(*root_ + kBig, std::ios::binary);
            big.seekp(kBigSize - 3);
            big << "end";
        }
        // Outside the root: a file beside it, reached by a link and by "..".
        outside_ = new std::string(*root_ + "-outside");
        fs::create_directories(*outside_);
        std::ofstream(*outside_ + "/secret.txt") << "not the phone's";
        // Both links live inside the root's tree but lead out of it.
        fs::create_symlink(*outside_ + "/secret.txt", *root_ + "/sdcard/DCIM/link.jpg");
        fs::create_directory_symlink(*outside_, *root_ + "/sdcard/away");
        // Started last, so the agent sees the finished tree; a failed start shows up in each
        // test's SetUp.
        agent_ = new AgentProcess(*root_);
    }
    // Stops the agent before removing the trees it serves.
    static void TearDownTestSuite() {
        delete agent_;
        fs::remove_all(*root_);
        fs::remove_all(*outside_);
        delete outside_;
        delete root_;
        delete content_;
    }
    // Fails every test at once when the shared agent printed no ports.
    void SetUp() override { ASSERT_TRUE(agent_->running()); }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so they live for the whole
    // suite.
    static std::string *root_;
    static std::string *outside_;
    static std::string *content_;
    static AgentProcess *agent_;
    const char *kDb = "/data/data/com.android.providers.telephony/databases/mmssms.db";
    static constexpr const char *kBig = "/sdcard/big.bin";
    // (5 << 30) + 3 bytes: sizes and positions beyond 32 bits, which need the 64-bit fields.
    static constexpr int64_t kBigSize = (int64_t{5} << 30) + 3;
};
std::string *AgentLinkTest::root_;
std::string *AgentLinkTest::outside_;
std::string *AgentLinkTest::content_;
AgentProcess *AgentLinkTest::agent_;

// Gets the size by seeking to the end and telling, pulls the file in 1 MiB reads until one returns
// 0 bytes, then reads it again in one oversized request.
TEST_F(AgentLinkTest, PingThenPullAWholeFileWithSizeFromSeekAndTell) {
    Connection media(agent_->media());
    ASSERT_TRUE(media);
    EXPECT_EQ(TestPing(media.get()), 0);

    Connection files(agent_->files());
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->handle, 0u);
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_END), 0u);
    int64_t size = 0;
    ASSERT_EQ(NFCFileRefTell(files.get(), file, &size), 0u);
    EXPECT_EQ(size, static_cast<int64_t>(content_->size()));
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_SET), 0u);
    EXPECT_EQ(file->position, 0);

    std::string pulled;
    std::vector<char> buffer(1 << 20);
    // Each successful read advances file->position by count; a count of 0 marks end of file and
    // ends the loop.
    for (;;) {
        uint32_t count = static_cast<uint32_t>(buffer.size());
        ASSERT_EQ(NFCFileRefRead(files.get(), file, buffer.data(), &count), 0u);
        if (count == 0)
            break;
        pulled.append(buffer.data(), count);
    }
    EXPECT_TRUE(pulled == *content_);
    EXPECT_EQ(file->position, static_cast<int64_t>(content_->size()));
    // At the end: nothing more, position unchanged.
    uint32_t count = 10;
    ASSERT_EQ(NFCFileRefRead(files.get(), file, buffer.data(), &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file->position, static_cast<int64_t>(content_->size()));

    // The whole file in one read: an answer of several pieces.
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_SET), 0u);
    // Asks for 16 MiB; count comes back as the file's 3 MiB + 17 bytes, which the comparison
    // checks.
    std::vector<char> whole(16 << 20);
    count = static_cast<uint32_t>(whole.size());
    ASSERT_EQ(NFCFileRefRead(files.get(), file, whole.data(), &count), 0u);
    EXPECT_TRUE(std::string(whole.data(), count) == *content_);
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

// A file cut short while its answer is on the way: the answer ends short
// and the connection with it, never with bytes that were not the file's.
TEST_F(AgentLinkTest, AFileThatShrinksUnderItsAnswerEndsTheConnection) {
    const std::string host = *root_ + "/sdcard/shrinking.bin";
    constexpr uint32_t kSize = 48u << 20; // far more than the sockets hold
    std::string start(1 << 20, '\0');
    std::mt19937 random(11);
    for (auto &c : start)
        c = static_cast<char>(random());
    std::ofstream(host, std::ios::binary) << start;
    // The first 1 MiB is random; truncating up to 48 MiB makes the rest read as zeros.
    ASSERT_EQ(truncate(host.c_str(), kSize), 0);

    Connection files(agent_->files());
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), "/sdcard/shrinking.bin", "rb", &file), 0u);
    // Sends and receives the read in separate steps, so the file can be cut after the first piece
    // has arrived.
    NetConnectionLock(files.get());
    ASSERT_EQ(NFCFileRefSendRead(files.get(), file, 0, kSize), 0u);
    NFCReadAnswer answer;
    ASSERT_EQ(NFCFileRefReceiveReadBegin(files.get(), kSize, &answer), 0u);
    // The answer header announces all 48 MiB, taken from the file's size before the cut.
    ASSERT_EQ(answer.left, kSize);
    std::vector<char> part(1 << 20);
    ASSERT_EQ(NFCFileRefReceiveReadPart(files.get(), &answer, part.data(), uint32_t(part.size())), 0u);
    EXPECT_TRUE(std::string(part.data(), part.size()) == start);
    // Cuts the file to 2 MiB while most of the answer is still unsent, so the agent's later pieces
    // come up short.
    ASSERT_EQ(truncate(host.c_str(), 2 << 20), 0);
    uint32_t result = 0;
    uint64_t received = part.size();
    while (answer.left > 0 && result == 0) {
        const uint32_t piece = std::min<uint32_t>(answer.left, uint32_t(part.size()));
        result = NFCFileRefReceiveReadPart(files.get(), &answer, part.data(), piece);
        if (result == 0) { // beyond the first piece the file held only zeros, before and after the cut
            received += piece;
            EXPECT_EQ(std::count(part.begin(), part.begin() + piece, '\0'), piece);
        }
    }
    NetConnectionUnlock(files.get());
    // Once the agent closes, the rest of the announced answer never arrives, and the receive
    // reports a short payload.
    EXPECT_EQ(result, DEVLINK_ERR_SHORT_PAYLOAD);
    EXPECT_LT(received, kSize);
    NFCFileRefClose(files.get(), file);
    std::remove(host.c_str());
}

TEST_F(AgentLinkTest, SizesAndPositionsPastFourGibibytes) {
    Connection files(agent_->files());
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kBig, "rb", &file), 0u);
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_END), 0u);
    int64_t size = 0;
    ASSERT_EQ(NFCFileRefTell(files.get(), file, &size), 0u);
    EXPECT_EQ(size, kBigSize);
    // Puts the position past 4 GiB; an 8-byte read there returns only the 3 bytes written.
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, kBigSize - 3, NFC_SEEK_SET), 0u);
    char tail[8] = {};
    uint32_t count = sizeof tail;
    ASSERT_EQ(NFCFileRefRead(files.get(), file, tail, &count), 0u);
    EXPECT_EQ(std::string(tail, count), "end");
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

TEST_F(AgentLinkTest, PhoneSideFailuresKeepTheChannelHealthy) {
    Connection files(agent_->files());
    ASSERT_TRUE(files);
    // "/data/" plus 16375 x's is 16381 characters. With its NUL, "rb" and its NUL, the open
    // payload is 16385 bytes, one over the 16 KiB limit, so the agent skips it and answers
    // ENAMETOOLONG.
    const std::string tooLong = "/data/" + std::string(16381 - 6, 'x');
    struct Case {
        const char *path;
        uint32_t error;
    } cases[] = {
        {"/data/data/nothing.db", ENOENT},
        {"/data/pipe", EPERM}, // the agent serves regular files only
        {"/data", EISDIR},
        {tooLong.c_str(), ENAMETOOLONG},
    };
    for (const auto &c : cases) {
        // Starts as a non-null value, so the check below proves a failed open sets it to null.
        NFCFileRef *file = reinterpret_cast<NFCFileRef *>(1);
        EXPECT_EQ(NFCFileRefOpen(files.get(), c.path, "rb", &file), c.error) << std::string(c.path).substr(0, 40);
        EXPECT_EQ(file, nullptr);
    }
    // Error stays 0: each failure came back as an answer on a connection that still works.
    EXPECT_EQ(files->error, 0u);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

TEST_F(AgentLinkTest, PathsLeadingOutsideThePhoneRootAreRefused) {
    Connection files(agent_->files());
    ASSERT_TRUE(files);
    const std::string outsideName = fs::path(*outside_).filename().string();
    // Climbs from the phone root with ".." to the directory beside it, by its name.
    const std::string climbs = "/../" + outsideName + "/secret.txt";
    // A file symlink, a directory symlink and a ".." path; each must fail to open, with any error.
    for (const char *path : {"/sdcard/DCIM/link.jpg", "/sdcard/away/secret.txt", climbs.c_str()}) {
        NFCFileRef *file = nullptr;
        EXPECT_NE(NFCFileRefOpen(files.get(), path, "rb", &file), 0u) << path;
        EXPECT_EQ(file, nullptr) << path;
    }
    // The channel still serves the phone's own files.
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

TEST_F(AgentLinkTest, AnAgentOnALifelineEndsWhenItCloses) {
    // A second agent on its own address, whose stdin is the lifeline; the wait is bounded at 20
    // seconds.
    AgentProcess tied(*root_, true);
    ASSERT_TRUE(tied.running());
    EXPECT_TRUE(tied.endsWhenTheLifelineCloses(20));
}

TEST_F(AgentLinkTest, ListsImagesOfTheMediaFolders) {
    Connection media(agent_->media());
    ASSERT_TRUE(media);
    // Entries hang from head.next; MediaBeanFreeChain frees them and resets next.
    MediaBean head{};
    // Starts at 99, so the check proves the call wrote it.
    uint32_t count = 99;
    ASSERT_EQ(NMCListImages(media.get(), &head, &count), 0u);
    ASSERT_EQ(count, 1u);
    ASSERT_NE(head.next, nullptr);
    EXPECT_STREQ(head.next->path, "/sdcard/DCIM/Camera/IMG_1.jpg");
    EXPECT_STREQ(head.next->name, "IMG_1.jpg");
    // 4 is the length of the "jpeg" text written to IMG_1.jpg.
    EXPECT_EQ(head.next->size, 4);
    EXPECT_EQ(head.next->type, 1u);
    MediaBeanFreeChain(&head);
    EXPECT_EQ(head.next, nullptr);
}

TEST_F(AgentLinkTest, AHostileConnectionDoesNotDisturbOthers) {
    Connection files(agent_->files());
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);

    // Garbage on a second connection: the agent drops just that one.
    const int raw = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(agent_->filePort());
    inet_pton(AF_INET, agent_->address().c_str(), &where.sin_addr);
    ASSERT_EQ(connect(raw, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    const char garbage[40] = "not a packet at all, not at all";
    ASSERT_EQ(send(raw, garbage, sizeof garbage, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof garbage));
    char reply;
    EXPECT_LE(recv(raw, &reply, 1, 0), 0); // closed (or reset, with bytes unread) by the agent
    close(raw);

    // Several clients at once on their own connections.
    std::vector<std::thread> readers;
    // Four threads each open the database on their own connection and read it whole in one
    // request; good counts the readers whose bytes match.
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&good, this] {
            Connection mine(agent_->files());
            NFCFileRef *f = nullptr;
            if (!mine || NFCFileRefOpen(mine.get(), kDb, "rb", &f) != 0)
                return;
            std::vector<char> buffer(content_->size());
            uint32_t count = static_cast<uint32_t>(buffer.size());
            if (NFCFileRefRead(mine.get(), f, buffer.data(), &count) == 0 && count == content_->size() &&
                std::memcmp(buffer.data(), content_->data(), count) == 0)
                ++good;
            NFCFileRefClose(mine.get(), f);
        });
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(good.load(), 4);

    // The first connection, opened before the garbage and the readers, still answers. Its position
    // is still 0, so the 5 bytes come from the file's start.
    uint32_t count = 5;
    char head[5];
    ASSERT_EQ(NFCFileRefRead(files.get(), file, head, &count), 0u);
    EXPECT_EQ(std::string(head, 5), content_->substr(0, 5));
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

// The agent process stopped (SIGSTOP) for one scope, as a phone that hangs.
class StoppedAgent {
public:
    // Stops the agent in the constructor and resumes it in the destructor, so it runs again even
    // when an ASSERT leaves the scope early.
    explicit StoppedAgent(const AgentProcess &agent) : agent_(agent) { agent_.stop(); }
    ~StoppedAgent() { agent_.resume(); }

private:
    const AgentProcess &agent_;
};

// Counts its calls and returns 1; the second block expects this to end a read with ECANCELED after
// one call.
int giveUp(void *asked) {
    ++*static_cast<int *>(asked);
    return 1;
}

TEST_F(AgentLinkTest, AStoppedAgentEndsAReadAtTheTimeoutOrWhenTheWaitCallbackGivesUp) {
    std::vector<char> buffer(1 << 20);
    {
        Connection files(agent_->files());
        ASSERT_TRUE(files);
        NFCFileRef *file = nullptr;
        ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
        // With a 1-second timeout and the agent stopped, the read gets no answer and ends with
        // ETIMEDOUT, and the close that follows does too.
        ASSERT_EQ(NetConnectionSetTimeout(files.get(), 1), 0);
        StoppedAgent stopped(*agent_);
        uint32_t count = static_cast<uint32_t>(buffer.size());
        EXPECT_EQ(NFCFileRefRead(files.get(), file, buffer.data(), &count), static_cast<uint32_t>(ETIMEDOUT));
        EXPECT_EQ(NFCFileRefClose(files.get(), file), static_cast<uint32_t>(ETIMEDOUT));
    }
    {
        Connection files(agent_->files());
        ASSERT_TRUE(files);
        NFCFileRef *file = nullptr;
        ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
        // With a 60-second timeout, an ECANCELED result within the test can only come from giveUp.
        ASSERT_EQ(NetConnectionSetTimeout(files.get(), 60), 0);
        int asked = 0;
        NetConnectionSetThreadWaitCallback(giveUp, &asked);
        {
            StoppedAgent stopped(*agent_);
            uint32_t count = static_cast<uint32_t>(buffer.size());
            EXPECT_EQ(NFCFileRefRead(files.get(), file, buffer.data(), &count), static_cast<uint32_t>(ECANCELED));
        }
        // Cleared so that giveUp, which counts into the local asked, is not called after this
        // block.
        NetConnectionSetThreadWaitCallback(nullptr, nullptr);
        EXPECT_EQ(asked, 1);
        NFCFileRefClose(files.get(), file);
    }
    // Running again, the agent serves new connections as before.
    Connection files(agent_->files());
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kDb, "rb", &file), 0u);
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

} // namespace

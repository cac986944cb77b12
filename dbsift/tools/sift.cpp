// sift: runs one analysis over pulled database files and prints every
// delivered chunk as one JSON line, then a summary line. Every deleted
// record is kept (no filter).
//
//   sift contacts|calls|messages|whatsapp [--rom 17] [--version 6.0] FILE... [--extra FILE]...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <unordered_set>

#include <unistd.h>

#include "chunkJson.h"
#include "dbsift/analysis.h"
#include "dbsift/pulledFile.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: sift contacts|calls|messages|whatsapp [--rom N] [--version V] FILE... [--extra FILE]...\n"
                 "  FILE   main database (contacts2.db, calllog.db, mmssms.db, msgstore.db)\n"
                 "  --extra additional database (contacts2.db for messages, wa.db for whatsapp)\n");
}

class PrintingCallback : public dbsift::AnalysisCallback {
public:
    void onEnd() override { ended.set_value(); }
    void onReceive(int type, const dbsift::ChunkPtr &data, uint64_t, uint64_t total) override {
        std::string line = dbsift::chunkJson(type, *data);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        ++delivered;
        (data->isDeleted ? deletedDeliveries : existingDeliveries)++;
        lastTotal = total;
    }
    std::promise<void> ended;
    uint64_t delivered = 0, existingDeliveries = 0, deletedDeliveries = 0, lastTotal = 0;
};

// False, with a message, when path is not a file the analysis can read.
bool readable(const std::string &path) {
    std::string problem;
    const int fd = dbsift::openPulledFile(path, problem);
    if (fd < 0) {
        std::fprintf(stderr, "sift: %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    close(fd);
    return true;
}

// The analysis keeps a carved conversation once per message it holds;
// the summary counts each chunk once.
size_t distinctChunks(const dbsift::AnalysisBase &analysis) {
    std::unordered_set<const dbsift::Chunk *> seen;
    for (size_t i = 0; i < analysis.getItemCount(); ++i) seen.insert(analysis.getItem(i).get());
    return seen.size();
}

bool parseNumber(const char *text, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        usage();
        return 2;
    }
    const std::string kind = argv[1];
    int type;
    if (kind == "contacts") type = dbsift::kAnalysisContacts;
    else if (kind == "calls") type = dbsift::kAnalysisCalls;
    else if (kind == "messages") type = dbsift::kAnalysisMessages;
    else if (kind == "whatsapp") type = dbsift::kAnalysisWhatsapp;
    else {
        usage();
        return 2;
    }
    double rom = 17, version = 6.0;
    dbsift::PathList files, extra;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rom" && hasValue) {
            if (!parseNumber(argv[++i], rom)) { usage(); return 2; }
        } else if (arg == "--version" && hasValue) {
            if (!parseNumber(argv[++i], version)) { usage(); return 2; }
        } else if (arg == "--extra" && hasValue) {
            extra.push_back(argv[++i]);
        } else if (arg.rfind("--", 0) == 0) {
            usage();
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        usage();
        return 2;
    }
    for (const auto &list : {files, extra})
        for (const auto &path : list)
            if (!readable(path)) return 1;

    auto analysis = dbsift::AnalysisFactory::CreateAnalysisObj(type, static_cast<int>(rom), version);
    auto callback = std::make_shared<PrintingCallback>();
    auto ended = callback->ended.get_future();
    analysis->parse(files, callback, extra);
    ended.wait();
    std::printf("{\"summary\":{\"analysis\":\"%s\",\"deliveries\":%llu,\"existingDeliveries\":%llu,"
                "\"deletedDeliveries\":%llu,\"chunks\":%zu,\"total\":%llu}}\n",
                kind.c_str(), static_cast<unsigned long long>(callback->delivered),
                static_cast<unsigned long long>(callback->existingDeliveries),
                static_cast<unsigned long long>(callback->deletedDeliveries), distinctChunks(*analysis),
                static_cast<unsigned long long>(callback->lastTotal));
    return 0;
}

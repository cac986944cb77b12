#ifndef DEVICETRACE_DEVICE_TRACE_H
#define DEVICETRACE_DEVICE_TRACE_H

// The diagnostics of one device library: short fixed texts that go to
// standard output (or standard error) until the application installs a
// sink of its own, say to route them into its log. Each library keeps one
// DeviceTrace and exports a setter for its sink under its own prefix.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace devicetrace {

// The sink gets every text as the library would have printed it (line end
// included), on the thread that printed it.
using Sink = void (*)(void *context, const char *text);

class DeviceTrace {
public:
    enum class Stream { Output, Error };

    // sink nullptr: back to the standard streams.
    void setSink(Sink sink, void *context) {
        std::lock_guard guard(lock_);
        sink_ = sink;
        context_ = context;
    }

    void print(Stream stream, const char *format, va_list args) {
        char small[512];
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (length < 0) return;
        std::string large;
        const char *text = small;
        if (static_cast<size_t>(length) >= sizeof small) {
            large.resize(static_cast<size_t>(length));
            std::vsnprintf(large.data(), large.size() + 1, format, args);
            text = large.c_str();
        }
        Sink sink;
        void *context;
        {
            std::lock_guard guard(lock_);
            sink = sink_;
            context = context_;
        }
        if (sink != nullptr) {
            sink(context, text);
            return;
        }
        // Flushed at once, so the texts keep their order with other output.
        std::FILE *out = stream == Stream::Output ? stdout : stderr;
        std::fputs(text, out);
        std::fflush(out);
    }

private:
    std::mutex lock_;
    Sink sink_ = nullptr;
    void *context_ = nullptr;
};

} // namespace devicetrace

#endif

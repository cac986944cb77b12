// One adb stream between the host and a service on the phone. The service
// side reads and writes it from its own thread; the connection's reader
// thread feeds it. Writes keep adb's rule of one WRTE in flight.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace phonesim {

class AdbStream {
public:
    using Sender = std::function<bool(uint32_t command, uint32_t arg0, uint32_t arg1, std::string_view data)>;

    AdbStream(uint32_t localId, uint32_t remoteId, uint32_t maxPayload, Sender sender);

    uint32_t localId() const { return localId_; }
    // The most one WRTE may carry on this connection.
    uint32_t maxPayload() const { return maxPayload_; }

    // Service side.
    bool write(std::string_view data);  // false once the stream is closed
    bool read(std::string& chunk);        // false when closed and drained
    bool awaitWritable();                 // until the last WRTE is acknowledged; false once closed
    void close();                         // sends CLSE unless already closed

    // Connection side.
    void deliver(std::string data);
    void acknowledge();
    void closedByPeer();
    bool isClosed();

private:
    const uint32_t localId_;
    const uint32_t remoteId_;
    const uint32_t maxPayload_;
    Sender send_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool awaitingAck_ = false;
    std::deque<std::string> input_;
};

}  // namespace phonesim

#include "devlink/netlink.h"

#include <cstdlib>

uint16_t NetConnectionHostPort(uint16_t devicePort) {
    const char *text = std::getenv(DEVLINK_FORWARD_BASE_ENV);
    if (text == nullptr || *text == '\0')
        return devicePort;
    char *end = nullptr;
    const long base = std::strtol(text, &end, 10);
    const long port = base + (static_cast<long>(devicePort) - DEVLINK_FILE_PORT);
    // A base that is not a number, or that would move a port out of range,
    // is ignored rather than forwarding to a port nobody asked for.
    if (*end != '\0' || base <= 0 || devicePort < DEVLINK_FILE_PORT || port > 65535)
        return devicePort;
    return static_cast<uint16_t>(port);
}

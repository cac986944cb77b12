// Media listings as the agent (or anything pretending to be it) sends them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devlink/mediaop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MediaBean head;
    std::memset(&head, 0, sizeof head);
    const int count = ParseMediaBeanFromBytes(&head, data, size);
    int walked = 0;
    for (const MediaBean *bean = head.next; bean != nullptr; bean = bean->next) {
        // Every text is terminated inside its own allocation.
        walked += static_cast<int>(std::strlen(bean->thumbPath) + std::strlen(bean->path) + std::strlen(bean->name) >= 0);
    }
    if (walked != count)
        __builtin_trap();
    MediaBeanFreeChain(&head);
    return 0;
}

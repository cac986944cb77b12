#ifndef HANDSET_LISTENER_STATE_H
#define HANDSET_LISTENER_STATE_H

namespace handset {

/* True while the listener's USB hot-plug callbacks are registered, so an
 * arrival is seen. Tests wait for it before plugging devices in: one that
 * arrives earlier is only enumerated, never announced as an arrival. */
bool ListenerReceivesHotplug();

} // namespace handset

#endif

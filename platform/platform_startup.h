// Platform start-up: every seam gets its default backend here, in one place, when
// the platform library loads. Hosts then replace what they bring their own of.
#pragma once

namespace qplatform {

// Installs the default backends; runs once (later calls return at once).
void StartPlatform();

}  // namespace qplatform

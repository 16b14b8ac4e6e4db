// Platform start-up: every seam gets its default backend here, in one place, when
// the platform library loads (before any module or host that links it runs). Hosts
// then replace what they bring their own of. Seams: win/paint_seam.h,
// winsock/socket_seam.h, desktop/desktop_seam.h, acm/acm_seam.h, dsound/dsound_seam.h;
// win/loop_seam.h needs no backend.
#pragma once

namespace qplatform {

// Installs the default backends; runs once (later calls return at once).
void StartPlatform();

// ---- the default backends, one per seam ----
struct PaintSeam;
class HeadlessDesktop;
namespace winsock {
struct SocketSeam;
}

PaintSeam GdiPaintBackend();                   // gdi/window_dc.cpp
winsock::SocketSeam BsdSocketBackend();        // winsock/bsd/bsd_sockets.cpp
HeadlessDesktop& GetHeadlessDesktop();         // desktop/headless/

}  // namespace qplatform

/*
 * Puts what a platform top-level window last painted on the screen through SDL2, and turns SDL's
 * mouse and keyboard events into platform messages posted to the windows under the pointer or with
 * the focus. Create chooses a presenter that shows nothing or an SdlPresenter whose Open
 * succeeded. Each Update first delivers every pending event, offering each to the overlay before
 * the page, and then Show copies the window's pixels, draws the overlay over them and puts its
 * popups in borderless windows of their own. Points that come from a popup window are turned into
 * the page window's client coordinates before anything else uses them.
 */
#include "presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop/resources.h"
#include "gdi/gdi.h"
#include "win/system.h"

namespace host {

namespace {

// Shows nothing and never ends the host's loop itself, since Update always answers true; its popup
// area is an empty rectangle.
class HeadlessPresenter : public Presenter {
public:
    bool HasDisplay() const override { return false; }
    bool Update() override { return true; }
    void SetOverlay(Overlay*) override {}
    RECT PopupArea() const override { return RECT{}; }
};

class SdlPresenter : public Presenter {
public:
    // Opens nothing yet: Create calls Open and keeps this presenter only when Open succeeds.
    SdlPresenter(HWND top, PresenterOptions options) : top_(top), options_(std::move(options)) {}

    // The popups go first because they hold SDL windows and renderers of their own; each texture
    // goes before its renderer and each renderer before its window, and the video subsystem is
    // released last.
    ~SdlPresenter() override {
        popups_.clear();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open() {
        // This takes a reference on SDL's video subsystem, which the destructor's
        // SDL_QuitSubSystem gives back.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // Without a reachable display SDL falls back to drivers that show nothing; unless
        // the user asked for one of them, that is no window.
        const char* chosen = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // For example, with SDL_VIDEODRIVER unset and SDL settling on "dummy", Open fails and
        // Create goes headless; with SDL_VIDEODRIVER=dummy set, the window is opened on that
        // driver.
        if (chosen && (!asked || !*asked) &&
            (!std::strcmp(chosen, "offscreen") || !std::strcmp(chosen, "dummy") || !std::strcmp(chosen, "evdev"))) {
            // Create prints this text inside the parentheses of its stderr line.
            SDL_SetError("none of its drivers reaches it, only \"%s\"", chosen);
            return false;
        }
        RECT r{};
        GetClientRect(top_, &r);
        // SDL wants a positive size, so an empty client area gives a 1x1 window; Show resizes it
        // once the painted pixels have a size.
        width_ = r.right > 0 ? r.right : 1;
        height_ = r.bottom > 0 ? r.bottom : 1;
        window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                   height_, 0);
        if (!window_) return false;
        // A picture a few hundred pixels wide is copied each paint: the software renderer does
        // that without loading a GL driver (SDL_RENDER_DRIVER still chooses another).
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        // An index of -1 lets SDL choose by the hint; if that renderer cannot be made, a software
        // one is asked for by flag.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return false;
        // The texture matches the window's size and is refilled on every Show with rows of width
        // times 4 bytes.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (!texture_) return false;
        // With text input on, typed characters arrive as SDL_TEXTINPUT and reach Text; Key handles
        // only the keys that are not characters.
        SDL_StartTextInput();
        // Where windows cannot be placed beside another (Wayland), popups stay inside.
        const char* driver = SDL_GetCurrentVideoDriver();
        // An unknown driver (null) also counts as one where popups cannot be placed.
        popupsPlaced_ = driver && std::strcmp(driver, "wayland") != 0;
        return true;
    }

    bool HasDisplay() const override { return true; }
    void SetOverlay(Overlay* overlay) override { overlay_ = overlay; }

    RECT PopupArea() const override {
        // The display's bounds are moved into client coordinates by subtracting the window's
        // position. Example: a 1920x1080 screen at (0,0), a window at (100,50) and a 640x480
        // client give (-100,-50,1820,1030), which already holds the client area.
        RECT client{0, 0, width_, height_};
        if (!popupsPlaced_) return client;
        SDL_Rect screen{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        // When the window's display or its bounds cannot be read, popups keep to the client area.
        if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return client;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        RECT area{screen.x - x, screen.y - y, screen.x + screen.w - x, screen.y + screen.h - y};
        // The window itself is always room.
        UnionRect(&area, &area, &client);
        return area;
    }

    bool Update() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // What the windows' keys and clicks find GetKeyState answer: a key's own
            // modifiers, or those held at the moment.
            const Uint16 mod = e.type == SDL_KEYDOWN ? e.key.keysym.mod : (Uint16)SDL_GetModState();
            // This runs for every event, not only for keys, so a click also sees the modifiers as
            // they are now.
            qplatform::SetKeyDown(VK_SHIFT, (mod & KMOD_SHIFT) != 0);
            qplatform::SetKeyDown(VK_CONTROL, (mod & KMOD_CTRL) != 0);
            switch (e.type) {
                case SDL_QUIT:
                    // Returning here skips Show, and whatever events remain stay queued.
                    return false;
                case SDL_WINDOWEVENT:
                    // A popup's window is no reason to stop.
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window_))
                        return false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    Button(e.button);
                    break;
                case SDL_MOUSEMOTION:
                    Motion(e.motion);
                    break;
                case SDL_KEYDOWN:
                    Key(e.key);
                    break;
                case SDL_TEXTINPUT:
                    Text(e.text.text);
                    break;
                default:
                    break;
            }
        }
        // The screen is painted once per Update, after every pending event was delivered.
        Show();
        return true;
    }

private:
    void Show() {
        qplatform::Pixels pixels;
        // When the window's pixels cannot be read, the screen keeps its last picture.
        if (!qplatform::ReadWindowPixels(top_, &pixels)) return;
        // The SDL window and its texture follow the size the page last painted at;
        // SDL_SetWindowSize sets the client size.
        if (pixels.width != width_ || pixels.height != height_) {
            width_ = pixels.width;
            height_ = pixels.height;
            SDL_SetWindowSize(window_, width_, height_);
            SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_,
                                         height_);
            if (!texture_) return;
        }
        // Popups show only while the overlay does; an empty list closes every popup window.
        const bool showing = overlay_ && overlay_->Showing();
        if (showing) DrawOverlay(&pixels);
        ShowPopups(showing ? overlay_->Popups() : std::vector<RECT>());
        // The callback sees the picture with the overlay drawn, after every popup of this update
        // was shown.
        if (options_.onShown) options_.onShown(pixels);
        // The pitch is width times 4 bytes, matching the ARGB8888 texture.
        SDL_UpdateTexture(texture_, nullptr, pixels.data.data(), width_ * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // The page's picture with the overlay drawn over it.
    void DrawOverlay(qplatform::Pixels* pixels) {
        // The pixels go into a memory bitmap, the overlay draws on it, and the result is read back
        // into the same Pixels. The old object is selected back in before the bitmap is read and
        // deleted.
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, pixels->width, pixels->height);
        HGDIOBJ old = SelectObject(dc, bitmap);
        qplatform::DrawPixels(dc, 0, 0, pixels->width, pixels->height, pixels->data.data());
        overlay_->Draw(dc, pixels->width, pixels->height);
        SelectObject(dc, old);
        qplatform::ReadBitmapPixels(bitmap, pixels);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    // A borderless window of its own for what the overlay draws beside the page's.
    struct Popup {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        RECT rect{};  // in the page window's client coordinates
        Popup() = default;
        Popup(const Popup&) = delete;
        Popup& operator=(const Popup&) = delete;
        ~Popup() {
            if (texture) SDL_DestroyTexture(texture);
            if (renderer) SDL_DestroyRenderer(renderer);
            if (window) SDL_DestroyWindow(window);
        }
    };

    // Shows one window for each rectangle, made, moved or closed as they change.
    void ShowPopups(const std::vector<RECT>& rects) {
        // These are the windows from before the change, compared afterwards to tell whether any
        // popup window was made or closed.
        const std::vector<SDL_Window*> before = PopupWindows();
        DrawPopups(rects);
        // Without a window manager X gives a new window the keyboard, and nobody once it
        // is gone: the keys stay with the page's window.
        if (PopupWindows() != before) SDL_SetWindowInputFocus(window_);
    }

    std::vector<SDL_Window*> PopupWindows() const {
        std::vector<SDL_Window*> windows;
        for (const auto& popup : popups_) windows.push_back(popup->window);
        return windows;
    }

    void DrawPopups(const std::vector<RECT>& rects) {
        // This keeps popups_ in step with `rects`: extra popups are dropped, and from the first
        // rectangle that changed, every later popup is made anew. Example: popups at A,B,C and new
        // rects A,D leave A, drop B and C, and make one for D; an unchanged popup is still redrawn
        // every time.
        if (popups_.size() > rects.size()) popups_.resize(rects.size());
        int wx = 0, wy = 0;
        // A popup sits on the screen at the window's position plus its rectangle's offset.
        if (!rects.empty()) SDL_GetWindowPosition(window_, &wx, &wy);
        for (size_t i = 0; i < rects.size(); ++i) {
            const RECT& r = rects[i];
            // An empty or inverted rectangle still gives a 1x1 window.
            const int w = std::max(1, (int)(r.right - r.left)), h = std::max(1, (int)(r.bottom - r.top));
            if (i < popups_.size() && !EqualRect(&popups_[i]->rect, &r)) popups_.resize(i);
            if (i == popups_.size()) {
                auto popup = std::make_unique<Popup>();
                popup->rect = r;
                popup->window = SDL_CreateWindow("", wx + r.left, wy + r.top, w, h,
                                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU |
                                                     SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
                if (popup->window) popup->renderer = SDL_CreateRenderer(popup->window, -1, 0);
                if (popup->window && !popup->renderer)
                    popup->renderer = SDL_CreateRenderer(popup->window, -1, SDL_RENDERER_SOFTWARE);
                if (popup->renderer)
                    popup->texture = SDL_CreateTexture(popup->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_STREAMING, w, h);
                // When any of the popup's window, renderer or texture cannot be made, that popup
                // is destroyed along with every one from `i` on. PopupArea keeps to the client
                // area from then on, and the remaining rectangles are not drawn this time.
                if (!popup->texture) {
                    popupsPlaced_ = false;  // from now on the overlay keeps inside the window
                    popups_.resize(i);
                    return;
                }
                popups_.push_back(std::move(popup));
            }
            Popup& popup = *popups_[i];
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
            HGDIOBJ old = SelectObject(dc, bitmap);
            // Index `i` is the rectangle's place in the overlay's last Popups().
            overlay_->DrawPopup(i, dc);
            SelectObject(dc, old);
            qplatform::Pixels pixels;
            qplatform::ReadBitmapPixels(bitmap, &pixels);
            DeleteObject(bitmap);
            DeleteDC(dc);
            // The callback gets the rectangle's top-left in the page window's client coordinates,
            // not its place on the screen.
            if (options_.onPopupShown) options_.onPopupShown(pixels, POINT{r.left, r.top});
            SDL_UpdateTexture(popup.texture, nullptr, pixels.data.data(), pixels.width * 4);
            SDL_RenderClear(popup.renderer);
            SDL_RenderCopy(popup.renderer, popup.texture, nullptr, nullptr);
            SDL_RenderPresent(popup.renderer);
        }
    }

    // A mouse point of the window `id`, in the page window's client coordinates.
    POINT ClientPoint(Uint32 id, int x, int y) const {
        // A point from the page window or from an unknown window passes through unchanged; a point
        // from a popup is shifted by that popup's top-left.
        for (const auto& popup : popups_)
            if (popup->window && SDL_GetWindowID(popup->window) == id)
                return POINT{x + popup->rect.left, y + popup->rect.top};
        return POINT{x, y};
    }

    // Offers input to the overlay; true when it took it.
    // `mod`: the modifier keys held with it.
    bool ToOverlay(UINT message, WPARAM key, int x, int y, Uint16 mod = SDL_GetModState()) {
        // A hidden or absent overlay takes nothing, so everything goes to the page.
        if (!overlay_ || !overlay_->Showing()) return false;
        OverlayInput in;
        in.message = message;
        in.key = key;
        in.point = POINT{x, y};
        in.shift = (mod & KMOD_SHIFT) != 0;
        in.ctrl = (mod & KMOD_CTRL) != 0;
        return overlay_->Input(in);
    }

    // These are the MK_ bits of a mouse message's wParam, read from the button and modifier state
    // SDL holds now.
    WPARAM Flags() const {
        WPARAM flags = 0;
        Uint32 state = SDL_GetMouseState(nullptr, nullptr);
        if (state & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
        if (state & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
        SDL_Keymod mod = SDL_GetModState();
        if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
        if (mod & KMOD_CTRL) flags |= MK_CONTROL;
        return flags;
    }

    // While a button is held, the window it went down on gets the mouse, as with a capture.
    HWND Target(int x, int y, POINT* local) {
        // A captured window that was destroyed no longer holds the mouse, and the point is
        // hit-tested again. Otherwise the point travels from top_'s client area through the screen
        // into the captured window's client area.
        if (captured_ && IsWindow(captured_)) {
            POINT p{x, y};
            ClientToScreen(top_, &p);
            ScreenToClient(captured_, &p);
            *local = p;
            return captured_;
        }
        return WindowAt(top_, POINT{x, y}, local);
    }

    void Button(SDL_MouseButtonEvent b) {
        const POINT at = ClientPoint(b.windowID, b.x, b.y);
        b.x = at.x;
        b.y = at.y;
        UINT msg;
        if (b.button == SDL_BUTTON_LEFT)
            msg = b.type == SDL_MOUSEBUTTONDOWN ? (b.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        else if (b.button == SDL_BUTTON_RIGHT)
            msg = b.type == SDL_MOUSEBUTTONDOWN ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return;
        if (ToOverlay(msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg, 0, b.x, b.y)) {
            // What the overlay took ends any press that began on the page.
            captured_ = nullptr;
            return;
        }
        POINT local{};
        HWND target = Target(b.x, b.y, &local);
        if (b.type == SDL_MOUSEBUTTONDOWN) {
            // A press captures and focuses the window under it. A release frees the capture only
            // once SDL reports neither the left nor the right button still held.
            captured_ = target;
            SetFocus(target);
        } else if (!(SDL_GetMouseState(nullptr, nullptr) & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK))) {
            captured_ = nullptr;
        }
        // lParam packs the point in the target's own client coordinates.
        PostMessageA(target, msg, Flags(), MAKELPARAM(local.x, local.y));
    }

    void Motion(SDL_MouseMotionEvent m) {
        const POINT at = ClientPoint(m.windowID, m.x, m.y);
        m.x = at.x;
        m.y = at.y;
        // The overlay is offered the move first; otherwise the move goes to the capturing window
        // or the one underneath, so a drag's wParam still carries MK_LBUTTON.
        if (ToOverlay(WM_MOUSEMOVE, 0, m.x, m.y)) return;
        POINT local{};
        HWND target = Target(m.x, m.y, &local);
        PostMessageA(target, WM_MOUSEMOVE, Flags(), MAKELPARAM(local.x, local.y));
    }

    HWND Focus() const {
        HWND f = GetFocus();
        // With no focus, or a focused window since destroyed, keys go to the top window.
        return f && IsWindow(f) ? f : top_;
    }

    void Key(const SDL_KeyboardEvent& k) {
        WPARAM vk = 0;
        int hostKey = 0;
        // Only the keys listed here are delivered; printable characters come through Text instead.
        // The arrows also carry a KeyCode for the host's onKey.
        switch (k.keysym.sym) {
            case SDLK_BACKSPACE: vk = kVkBack; break;
            case SDLK_TAB: vk = kVkTab; break;
            case SDLK_RETURN: vk = kVkReturn; break;
            case SDLK_ESCAPE: vk = kVkEscape; break;
            case SDLK_LEFT: vk = kVkLeft; hostKey = KEY_LEFT; break;
            case SDLK_UP: vk = kVkUp; hostKey = KEY_UP; break;
            case SDLK_RIGHT: vk = kVkRight; hostKey = KEY_RIGHT; break;
            case SDLK_DOWN: vk = kVkDown; hostKey = KEY_DOWN; break;
            case SDLK_HOME:
            case SDLK_END:
            case SDLK_DELETE:
            case SDLK_a:
                // The edit fields' keys: for what is drawn over the page only.
                if (k.keysym.sym == SDLK_a && !(k.keysym.mod & KMOD_CTRL)) return;
                // Home, End, Delete and Ctrl+A go to the overlay only, with the key's own
                // modifiers, and never reach the page.
                ToOverlay(WM_KEYDOWN, k.keysym.sym == SDLK_HOME ? kVkHome : k.keysym.sym == SDLK_END ? kVkEnd
                                      : k.keysym.sym == SDLK_DELETE ? kVkDelete : kVkA, 0, 0, k.keysym.mod);
                return;
            default: return;
        }
        // Each key is tried on the overlay, then on the host's onKey (arrows only), and is posted
        // to the focused window only when neither took it.
        if (ToOverlay(WM_KEYDOWN, vk, 0, 0, k.keysym.mod)) return;
        if (hostKey && options_.onKey && options_.onKey(hostKey)) return;
        PostMessageA(Focus(), WM_KEYDOWN, vk, 0);
        // These four keys' character codes equal their virtual keys, so a WM_CHAR follows as it
        // would for a typed character.
        if (vk == kVkBack || vk == kVkTab || vk == kVkReturn || vk == kVkEscape)
            PostMessageA(Focus(), WM_CHAR, vk, 0);
    }

    void Text(const char* text) {
        if (overlay_ && overlay_->Showing()) {
            // Typed into a box or dialog: its texts are in the ANSI code page.
            for (char c : qplatform::AnsiFromUtf8(text))
                if (!ToOverlay(WM_CHAR, static_cast<unsigned char>(c), 0, 0)) PostMessageA(Focus(), WM_CHAR, static_cast<unsigned char>(c), 0);
            return;
        }
        // The UTF-8 bytes are posted one by one, so "é" arrives as two WM_CHARs, 0xC3 and 0xA9.
        // Only bytes below 0x80 are offered to onKey.
        for (const char* p = text; *p; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (options_.onKey && c < 0x80 && options_.onKey(c)) continue;
            PostMessageA(Focus(), WM_CHAR, c, 0);
        }
    }

    // The page's top window, not owned; its client coordinates are the ones every point is given
    // in.
    HWND top_;
    PresenterOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    // The window that took the last press, which gets the mouse until every button is up.
    HWND captured_ = nullptr;
    Overlay* overlay_ = nullptr;
    // True only where popup windows can be put beside the page's window; it goes false for good
    // once a popup could not be made.
    bool popupsPlaced_ = false;
    // Kept in the same order as the rectangles last drawn, so index i is the overlay's popup i.
    std::vector<std::unique_ptr<Popup>> popups_;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The session bus connection libdbus keeps for SDL's video subsystem (SDL 2.26 cannot shut
// it down) is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

// A non-empty DISPLAY or WAYLAND_DISPLAY counts as a display; only Auto mode asks.
bool DisplayExists() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

std::unique_ptr<Presenter> Presenter::Create(HWND top, const PresenterOptions& options) {
    // Headless mode, or Auto mode with no display, gives a presenter that shows nothing. Window
    // mode still falls back to one when Open fails.
    if (options.mode == PresentMode::Headless || (options.mode == PresentMode::Auto && !DisplayExists()))
        return std::make_unique<HeadlessPresenter>();
    auto sdl = std::make_unique<SdlPresenter>(top, options);
    if (sdl->Open()) return sdl;
    // Said once, so a user with a display knows why no window came.
    std::fprintf(stderr, "no window could be opened on the display (%s): the page runs headless\n", SDL_GetError());
    return std::make_unique<HeadlessPresenter>();
}

// Starting at `top`, this descends through visible children whose window rectangle holds the
// point, taking the last such sibling at each level, until no child holds it. `local` may be null;
// otherwise it gets the point in the found window's client coordinates.
HWND WindowAt(HWND top, POINT client, POINT* local) {
    HWND found = top;
    POINT screen = client;
    ClientToScreen(top, &screen);
    for (;;) {
        HWND hit = nullptr;
        // The last sibling in the list is drawn last, so it is the one on top.
        for (HWND c = GetWindow(found, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!IsWindowVisible(c)) continue;
            RECT r{};
            GetWindowRect(c, &r);
            if (PtInRect(&r, screen)) hit = c;
        }
        if (!hit) break;
        found = hit;
    }
    POINT p = screen;
    ScreenToClient(found, &p);
    if (local) *local = p;
    return found;
}

}  // namespace host

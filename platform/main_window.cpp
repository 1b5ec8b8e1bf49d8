/*
 * Owns the game window and turns its messages into shared state that other code polls.
 * handle_window_message writes key, character, mouse and focus data into main_window and
 * mouse_state; was_key_pressed and clear_key_states consume the keys. display_mode is what a
 * full-screen game returns to after losing focus, and window_size is what scales mouse positions,
 * so code that changes the mode or size must keep both in step. Creation runs from display mode to
 * window to renderer device, and destruction starts with the device.
 */
#include "platform/main_window.h"

#include "platform/renderer_services.h"

WindowInfo main_window;
MouseState mouse_state;
DisplayMode display_mode = {800, 600, 32};
// The size of the drawing area without the caption. mouse_position divides by it, so neither value
// may be 0.
WindowSize window_size = {800, 600};
POINT saved_cursor_pos = {0, 0};

// A key's position here is its index, and the KEY_ constants name fixed positions, so entries
// cannot be reordered or inserted freely. Entry 0 stands for no key. The down arrow precedes
// Num_2, against the order of its neighbours, and KEY_DOWN = 28 relies on that.
const KeyEntry key_table[KEY_TABLE_SIZE] = {
    {0x00, 0x00, ""},
    {0x08, 0x0E, "Backspace"},
    {0x09, 0x0F, "Tab"},
    {0x0C, 0x4C, "Num_5"},
    {0x0D, 0x1C, "Enter"},
    {0x0D, 0x11C, "Num_Enter"},
    {0x10, 0x2A, "Shift Esquerdo"},
    {0x10, 0x36, "Shift Direito"},
    {0x11, 0x1D, "Ctrl Esquerdo"},
    {0x11, 0x11D, "Ctrl Direito"},
    {0x13, 0x45, "Pause"},
    {0x14, 0x3A, "Caps Lock"},
    {0x1B, 0x01, "Esc"},
    {0x20, 0x39, "Espaco"},
    {0x21, 0x49, "Num_9"},
    {0x21, 0x149, "Page Up"},
    {0x22, 0x51, "Num_3"},
    {0x22, 0x151, "Page Down"},
    {0x23, 0x4F, "Num_1"},
    {0x23, 0x14F, "End"},
    {0x24, 0x47, "Num_7"},
    {0x24, 0x147, "Home"},
    {0x25, 0x4B, "Num_4"},
    {0x25, 0x14B, "Seta Esquerda"},
    {0x26, 0x48, "Num_8"},
    {0x26, 0x148, "Seta Acima"},
    {0x27, 0x4D, "Num_6"},
    {0x27, 0x14D, "Seta Direita"},
    {0x28, 0x150, "Seta Abaixo"},
    {0x28, 0x50, "Num_2"},
    {0x2D, 0x52, "Num_0"},
    {0x2D, 0x152, "Insert"},
    {0x2E, 0x53, "Num_Del"},
    {0x2E, 0x153, "Delete"},
    {0x30, 0x0B, "0"},
    {0x31, 0x02, "1"},
    {0x32, 0x03, "2"},
    {0x33, 0x04, "3"},
    {0x34, 0x05, "4"},
    {0x35, 0x06, "5"},
    {0x36, 0x07, "6"},
    {0x37, 0x08, "7"},
    {0x38, 0x09, "8"},
    {0x39, 0x0A, "9"},
    {0x41, 0x1E, "A"},
    {0x42, 0x30, "B"},
    {0x43, 0x2E, "C"},
    {0x44, 0x20, "D"},
    {0x45, 0x12, "E"},
    {0x46, 0x21, "F"},
    {0x47, 0x22, "G"},
    {0x48, 0x23, "H"},
    {0x49, 0x17, "I"},
    {0x4A, 0x24, "J"},
    {0x4B, 0x25, "K"},
    {0x4C, 0x26, "L"},
    {0x4D, 0x32, "M"},
    {0x4E, 0x31, "N"},
    {0x4F, 0x18, "O"},
    {0x50, 0x19, "P"},
    {0x51, 0x10, "Q"},
    {0x52, 0x13, "R"},
    {0x53, 0x1F, "S"},
    {0x54, 0x14, "T"},
    {0x55, 0x16, "U"},
    {0x56, 0x2F, "V"},
    {0x57, 0x11, "W"},
    {0x58, 0x2D, "X"},
    {0x59, 0x15, "Y"},
    {0x5A, 0x2C, "Z"},
    {0x6A, 0x37, "Num_Asterisco"},
    {0x6B, 0x4E, "Num_Mais"},
    {0x6D, 0x4A, "Num_Menos"},
    {0x6F, 0x135, "Num_Barra"},
    {0x70, 0x3B, "F1"},
    {0x71, 0x3C, "F2"},
    {0x72, 0x3D, "F3"},
    {0x73, 0x3E, "F4"},
    {0x74, 0x3F, "F5"},
    {0x75, 0x40, "F6"},
    {0x76, 0x41, "F7"},
    {0x77, 0x42, "F8"},
    {0x78, 0x43, "F9"},
    {0x7A, 0x57, "F11"},
    {0x7B, 0x58, "F12"},
    {0x90, 0x145, "Num Lock"},
    {0x91, 0x46, "Scroll Lock"},
    {0xBA, 0x27, "Ponto_e_Virgula"},
    {0xBB, 0x0D, "="},
    {0xBC, 0x33, "Virgula,"},
    {0xBD, 0x0C, "-"},
    {0xBE, 0x34, "Ponto"},
    {0xBF, 0x35, "Barra"},
    {0xC0, 0x29, "~"},
    {0xDB, 0x1A, "["},
    {0xDC, 0x2B, "Barra Contraria"},
    {0xDD, 0x1B, "]"},
    {0xDE, 0x28, "Aspas"},
};

namespace {

constexpr f32 kViewHalfWidth = 1.3333f;  // exactly this, not 4/3
// Added to the drawing height of a window with a caption: 600 becomes an outer height of 626.
constexpr int kCaptionHeight = 26;

// The desktop's own mode, as GetDeviceCaps reports it.
DisplayMode desktop_mode() {
    // Reports the mode in effect at the moment of the call, so after a full-screen switch it
    // returns the game's mode.
    HDC dc = GetDC(GetDesktopWindow());
    DisplayMode mode = {static_cast<u32>(GetDeviceCaps(dc, HORZRES)), static_cast<u32>(GetDeviceCaps(dc, VERTRES)),
                        static_cast<u32>(GetDeviceCaps(dc, BITSPIXEL))};
    ReleaseDC(GetDesktopWindow(), dc);
    return mode;
}

// Window coordinates are signed: a captured mouse left of or above the window is negative.
void mouse_position(LPARAM lparam, f32* x, f32* y) {
    // The cast to i16 turns 0xFFFF into -1 rather than 65535. In an 800x600 window, pixel (400,
    // 150) gives x = (800/800 - 1) * 1.3333 = 0 and y = 1 - 300/600 = 0.5.
    auto px = static_cast<f32>(static_cast<i16>(LOWORD(lparam)));
    auto py = static_cast<f32>(static_cast<i16>(HIWORD(lparam)));
    *x = ((2.0f * px) / static_cast<f32>(window_size.width) - 1.0f) * kViewHalfWidth;
    *y = 1.0f - (2.0f * py) / static_cast<f32>(window_size.height);
}

// Gives the screen back before minimising. It calls Windows directly and not change_display_mode,
// because that would overwrite display_mode, which handle_focus_regain needs to restore the game's
// mode.
void handle_focus_loss(WPARAM next_window) {
    if (main_window.fullscreen) ChangeDisplaySettingsA(nullptr, 0);
    ShowWindow(main_window.hwnd, SW_MINIMIZE);
    // WM_KILLFOCUS passes the window that gains the focus, or null when there is none to show.
    if (next_window) ShowWindow(reinterpret_cast<HWND>(next_window), SW_SHOWDEFAULT);
    // ShowCursor keeps a counter, so this call has to be balanced by the FALSE in
    // handle_focus_regain.
    ShowCursor(TRUE);
    main_window.focus_lost = 1;
    if (main_window.on_focus_lost) main_window.on_focus_lost();
}

void handle_focus_regain() {
    // Cleared first, so that a WM_SETFOCUS arriving during the calls below does not start a second
    // restore.
    main_window.focus_lost = 0;
    if (main_window.fullscreen) change_display_mode(display_mode.width, display_mode.height, display_mode.bpp);
    ShowWindow(main_window.hwnd, SW_SHOW);
    // Drops keys and characters from before the switch, so they cannot act on a menu now.
    main_window.last_key_index = 0;
    main_window.last_char = 0;
    ShowCursor(FALSE);
    if (main_window.on_focus_regained) main_window.on_focus_regained();
}

}  // namespace

// Both codes are needed because the virtual key alone does not separate twin keys. Bits 16-23 of
// lparam are the scan code and bit 24 the extended flag, which lands on 0x100. The main Enter
// gives 0x1C and index 4, the pad's Enter 0x11C and index 5.
u32 find_key_index(WPARAM virtual_key, LPARAM lparam) {
    u32 vk = static_cast<u32>(virtual_key);
    u32 scan = static_cast<u32>((lparam >> 16) & 0x1FF);
    // The pad's digits become the navigation keys they carry with Num Lock off, so that both
    // states find the same entry.
    switch (vk) {
    // The scan code still tells the pad from the arrows: pad 8 becomes VK_UP with scan 0x48 and
    // finds index 24, while the up arrow has 0x148 and finds index 25.
    case VK_NUMPAD0: vk = VK_INSERT; break;
    case VK_NUMPAD1: vk = VK_END; break;
    case VK_NUMPAD2: vk = VK_DOWN; break;
    case VK_NUMPAD3: vk = VK_NEXT; break;
    case VK_NUMPAD4: vk = VK_LEFT; break;
    case VK_NUMPAD5: vk = VK_CLEAR; break;
    case VK_NUMPAD6: vk = VK_RIGHT; break;
    case VK_NUMPAD7: vk = VK_HOME; break;
    case VK_NUMPAD8: vk = VK_UP; break;
    case VK_NUMPAD9: vk = VK_PRIOR; break;
    case VK_DECIMAL: vk = VK_DELETE; break;
    default: break;
    }
    for (u32 i = 0; i < KEY_TABLE_SIZE; ++i)
        if (key_table[i].virtual_key == vk && key_table[i].scan_code == scan) return i;
    // One past the last entry, so it equals no table index and no KEY_ constant.
    return KEY_TABLE_SIZE;
}

// Returning 0 consumes a message; leaving the switch passes it on to the default procedure.
// CreateWindowExA already sends messages here, before it has returned a handle.
LRESULT handle_window_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_MOUSEMOVE: mouse_position(lparam, &mouse_state.x, &mouse_state.y); return 0;
    case WM_LBUTTONDOWN:
        // The held state ends with the button's release, but clicked stays set until its reader
        // clears it, so a quick click between two frames is not missed. The click position is kept
        // apart from the moving cursor.
        mouse_state.left_down = 1;
        mouse_state.clicked = 1;
        mouse_position(lparam, &mouse_state.click_x, &mouse_state.click_y);
        return 0;
    case WM_LBUTTONUP: mouse_state.left_down = 0; return 0;
    case WM_RBUTTONDOWN:
        mouse_state.right_down = 1;
        mouse_state.right_went_down = 1;
        return 0;
    case WM_RBUTTONUP: mouse_state.right_down = 0; return 0;
    // Only the latest key is remembered, and a key missing from the table replaces it with
    // KEY_TABLE_SIZE. Auto-repeat sends this message again while a key is held, which sets the
    // index anew.
    case WM_KEYDOWN: main_window.last_key_index = find_key_index(wparam, lparam); return 0;
    case WM_KEYUP: return 0;
    case WM_CHAR: main_window.last_char = static_cast<u32>(wparam); break;
    case WM_SETFOCUS:
        // The first focus after creation finds the flag at 0 and restores nothing.
        if (main_window.focus_lost) handle_focus_regain();
        return 0;
    case WM_KILLFOCUS: handle_focus_loss(wparam); return 0;
    case WM_CLOSE: return 0;  // the close box and Alt+F4 are ignored: the game ends from its menus
    case WM_SYSCOMMAND:
        // The default procedure would enter the menu loop, start the screen saver or power down
        // the monitor, each of which would interrupt the game.
        if (wparam == SC_KEYMENU || wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER) return 0;
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The display mode comes first so that the window opens at its final size, and the renderer comes
// last because it needs the window handle. A refused display mode does not stop the creation.
bool create_main_window(HINSTANCE instance, u32 width, u32 height, u32 bpp, bool fullscreen) {
    WNDCLASSA window_class{};
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = handle_window_message;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(103));
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.lpszClassName = "Janela";
    RegisterClassA(&window_class);

    if (fullscreen) change_display_mode(width, height, bpp);
    else change_display_mode(0, 0, 0);
    // Set before the window exists, because a focus message can arrive during creation and
    // handle_focus_loss reads this flag.
    main_window.fullscreen = fullscreen ? 1 : 0;

    // WS_VISIBLE without WS_POPUP makes an overlapped window, which has a caption and so needs the
    // extra height below.
    DWORD style = fullscreen ? (WS_POPUP | WS_VISIBLE) : WS_VISIBLE;
    int outer_height = static_cast<int>(fullscreen ? height : height + kCaptionHeight);
    main_window.hwnd = CreateWindowExA(0, "Janela", "Korvan Beta", style, 0, 0, static_cast<int>(width), outer_height,
                                       nullptr, nullptr, instance, nullptr);
    window_size = {width, height};
    if (!main_window.hwnd) {
        MessageBoxA(nullptr, "N\xE3o foi possivel criar janela.", "Korvan", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const RendererServices* renderer = renderer_services();
    // Without renderer services the window still counts as created, just with no device.
    if (renderer && !renderer->create_device(&main_window, width, height, true)) {
        MessageBoxA(nullptr, "Impossivel iniciar suporte 3D.", "Korvan", MB_OK | MB_ICONEXCLAMATION);
        DestroyWindow(main_window.hwnd);
        // Marks the window as gone, so that destroy_main_window does not destroy it twice.
        main_window.hwnd = nullptr;
        return false;
    }
    return true;
}

// The device is shut down while the window it draws into still exists. If the window cannot be
// destroyed its handle is kept, and the call can be repeated.
bool destroy_main_window() {
    if (const RendererServices* renderer = renderer_services()) renderer->shutdown_device();
    if (main_window.hwnd) {
        if (!DestroyWindow(main_window.hwnd)) return false;
        main_window.hwnd = nullptr;
        change_display_mode(0, 0, 0);
    }
    return true;
}

// A width or height of 0 asks for the desktop's own mode. Otherwise display_mode is updated only
// after a switch that succeeded, so a refused mode leaves the record as it was.
bool change_display_mode(u32 width, u32 height, u32 bpp) {
    if (width == 0 || height == 0) {
        bool changed = ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL;
        // Read after the switch, so it records the restored mode and not the one being left.
        display_mode = desktop_mode();
        return changed;
    }
    DisplayMode desktop = desktop_mode();
    if (desktop.width == width && desktop.height == height && desktop.bpp == bpp) return true;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Windows looks only at the fields flagged here; the refresh rate is left for it to choose.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = bpp;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    // CDS_TEST only asks whether the mode would work, so an unsupported one is refused before the
    // screen changes.
    if (ChangeDisplaySettingsA(&mode, CDS_TEST) != DISP_CHANGE_SUCCESSFUL) return false;
    if (ChangeDisplaySettingsA(&mode, 0) != DISP_CHANGE_SUCCESSFUL) return false;
    display_mode = {width, height, bpp};
    return true;
}

// Resizes the existing window in place of creating a new one. The branches compare the request
// with the old fullscreen flag, so that flag must not be updated until the end.
bool set_video_mode(u32 width, u32 height, u32 bpp, bool fullscreen) {
    auto w = static_cast<int>(width), h = static_cast<int>(height);
    if (fullscreen) {
        change_display_mode(width, height, bpp);
        if (!main_window.fullscreen) SetWindowLongA(main_window.hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        // SWP_FRAMECHANGED makes Windows recompute the frame; without it a style set by
        // SetWindowLongA would not fully take effect.
        SetWindowPos(main_window.hwnd, nullptr, 0, 0, w, h, SWP_FRAMECHANGED);
    } else {
        change_display_mode(0, 0, 0);
        if (main_window.fullscreen) {
            SetWindowLongA(main_window.hwnd, GWL_STYLE, static_cast<LONG>(WS_VISIBLE | WS_CAPTION));
            // Coming from full screen there is no earlier position to keep, so the window is
            // placed at 50, 50.
            SetWindowPos(main_window.hwnd, nullptr, 50, 50, w, h + kCaptionHeight, SWP_FRAMECHANGED);
        } else {
            // SWP_NOMOVE ignores the zeros, so a window the user has dragged stays where it is.
            SetWindowPos(main_window.hwnd, nullptr, 0, 0, w, h + kCaptionHeight, SWP_NOMOVE | SWP_FRAMECHANGED);
        }
    }
    window_size = {width, height};
    // Replaces the desktop mode that change_display_mode recorded in the windowed case with the
    // requested one.
    display_mode = {width, height, bpp};
    main_window.fullscreen = fullscreen ? 1 : 0;
    return true;
}

// Holds a single callback: a new one replaces the last, and null turns the notification off.
void set_focus_lost_handler(FocusCallback callback) { main_window.on_focus_lost = callback; }
void set_focus_regained_handler(FocusCallback callback) { main_window.on_focus_regained = callback; }

// A match consumes the key, so the first reader to ask takes it, while a different key stays for
// others. Index 0 is the idle value and would match when nothing was pressed, so it is not a key
// to ask for.
bool was_key_pressed(u8 key_index) {
    if (main_window.last_key_index != key_index) return false;
    main_window.last_key_index = 0;
    return true;
}

// Forgets a pending key and character together, so that neither carries over into the next screen.
void clear_key_states() {
    main_window.last_key_index = 0;
    main_window.last_char = 0;
}

bool is_focus_lost() { return main_window.focus_lost != 0; }
// Keeps one position in screen coordinates: a second save overwrites the first, and restoring
// before any save moves the cursor to 0, 0.
void save_cursor_position() { GetCursorPos(&saved_cursor_pos); }
void restore_cursor_position() { SetCursorPos(saved_cursor_pos.x, saved_cursor_pos.y); }
void minimize_main_window() { ShowWindow(main_window.hwnd, SW_MINIMIZE); }

// A clipboard owner for the integration tests that xclip cannot play: several targets at once, an owner
// that never answers, and one that disappears in the middle of a transfer.
//
//   varnok-test-owner [--hang | --vanish-after-targets] [--primary] TARGET=FILE...   (split at the last
//   "=": a target such as text/plain;charset=UTF-8 has one of its own)
//
// Prints "ready" once it owns CLIPBOARD (with --primary: the primary selection) and serves until it loses
// the selection or is killed.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// One offered target: its atom and the whole content of the file named after the last "=".
struct Target {
    xcb_atom_t atom;
    std::string data;
};

// Interns the name with only-if-exists false, so the server creates the atom if it is missing, and
// blocks for the reply. The reply is released with free, and a missing reply gives ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

int main(int argc, char** argv)
{
    bool hang = false;
    bool vanish = false;
    bool primary = false;
    // A null display name connects to the display named in DISPLAY.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<Target> targets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hang") {
            hang = true;
            continue;
        }
        if (arg == "--primary") {
            primary = true;
            continue;
        }
        if (arg == "--vanish-after-targets") {
            vanish = true;
            continue;
        }
        // Splitting at the last "=" turns "text/plain;charset=UTF-8=/tmp/f" into the target
        // "text/plain;charset=UTF-8" and the file "/tmp/f".
        const auto eq = arg.rfind('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "bad argument %s\n", arg.c_str());
            return 2;
        }
        // A file that cannot be opened gives empty data, and that target is still offered with
        // zero bytes.
        std::ifstream file(arg.substr(eq + 1), std::ios::binary);
        targets.push_back(
            {atom(c, arg.substr(0, eq).c_str()),
             std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // A 1×1 input-only window that is never mapped. It exists only to own the selection and to
    // appear as the owner in requests.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : atom(c, "CLIPBOARD");
    const xcb_atom_t targetsAtom = atom(c, "TARGETS");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Masking off the top bit makes events sent with SendEvent match the same types as events
        // from the server.
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        // With --hang every request is read and dropped, with no property written and no notify
        // sent, so the requestor is never answered.
        if (type != XCB_SELECTION_REQUEST || hang) {
            std::free(event);
            continue;
        }
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        // A request with property None is answered in a property named after its target.
        xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
        bool answered = true;
        if (request->target == targetsAtom) {
            // TARGETS lists itself first, then every target in argument order, as 32-bit atoms.
            std::vector<xcb_atom_t> list{targetsAtom};
            for (const Target& t : targets) {
                list.push_back(t.atom);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
        } else {
            answered = false;
            // A target that was not offered leaves answered false, so the notify carries property
            // None, which refuses the request. A target given twice is written twice, and the
            // second write replaces the first.
            for (const Target& t : targets) {
                if (t.atom == request->target) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        request->target, 8, uint32_t(t.data.size()), t.data.data());
                    answered = true;
                }
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
        xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
        // Read before the event is freed, because request points into it.
        const bool wasTargets = request->target == targetsAtom;
        std::free(event);
        // With --vanish-after-targets, the program disconnects right after answering the first
        // TARGETS request. Its window and its ownership then go away before any data request is
        // served.
        if (vanish && wasTargets) {
            break;
        }
    }
    xcb_disconnect(c);
    return 0;
}

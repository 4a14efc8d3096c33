// A clipboard source for the Wayland integration tests that wl-copy cannot play: several types at once
// (a secret marked for clipboard managers beside its text), and a source that never sends its data.
//
//   varnok-test-wl-source [--hang] TYPE=FILE...   (split at the last "=")
//
// Sets the selection through wlr-data-control, prints "ready", and serves until another selection replaces
// it or it is killed.

#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One offered MIME type and the whole content of its file.
struct Type {
    std::string name;
    std::string data;
};

// Shared by all listeners through their user-data pointer. seat and manager are filled in by the
// registry callback during the first roundtrip in main.
struct State {
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::vector<Type> types;
    bool hang = false;
    bool cancelled = false;
    std::vector<int> held; // descriptors a hung source keeps open
};

// Binds only the first wl_seat, so later seats are ignored. Each data-control manager announced is
// bound at version 1, and a later announcement replaces the stored pointer.
void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && !state->seat) {
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        state->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

// Called once per paste request with the write end of a pipe. It writes the full data of every
// type whose name matches, looping over partial writes and stopping on an error or a zero write.
// It then closes the descriptor, which ends the transfer. A type that was not offered gets an
// empty transfer.
void send(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd)
{
    auto* state = static_cast<State*>(data);
    if (state->hang) {
        // Holding the descriptor open means the reader sees neither data nor end of stream for as
        // long as this process runs.
        state->held.push_back(fd); // never written, never closed
        return;
    }
    for (const Type& type : state->types) {
        if (type.name == mimeType) {
            const char* bytes = type.data.data();
            size_t left = type.data.size();
            while (left > 0) {
                const ssize_t n = write(fd, bytes, left);
                if (n <= 0) {
                    break;
                }
                bytes += n;
                left -= size_t(n);
            }
        }
    }
    close(fd);
}

// What others copy is not this program's business: their offers are let go at once.
void dataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    zwlr_data_control_offer_v1_destroy(offer);
}
void selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void finished(void*, zwlr_data_control_device_v1*) {}
// These device events need no action: the program only sets the selection and never reads one.
void primarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}

// The compositor cancels the source when another selection replaces it. The main loop checks this
// flag after each dispatch and exits.
void cancelled(void* data, zwlr_data_control_source_v1*)
{
    static_cast<State*>(data)->cancelled = true;
}

} // namespace

int main(int argc, char** argv)
{
    State state;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hang") {
            state.hang = true;
            continue;
        }
        // The split is at the last "=", as in TYPE=FILE, so a type containing "=" keeps it.
        const size_t equals = argument.rfind('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "usage: varnok-test-wl-source [--hang] TYPE=FILE...\n");
            return 2;
        }
        std::ifstream file(argument.substr(equals + 1), std::ios::binary);
        state.types.push_back({argument.substr(0, equals), std::string(std::istreambuf_iterator<char>(file),
                                                                       std::istreambuf_iterator<char>())});
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "varnok-test-wl-source: no Wayland display\n");
        return 1;
    }
    static const wl_registry_listener registryListener{&global, &globalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    // The roundtrip makes the registry callbacks run, so seat and manager are set, or known to be
    // missing, before the check below.
    wl_display_roundtrip(display);
    if (!state.seat || !state.manager) {
        std::fprintf(stderr, "varnok-test-wl-source: the compositor has no wlr-data-control\n");
        return 1;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
    static const zwlr_data_control_device_v1_listener deviceListener{&dataOffer, &selection, &finished,
                                                                     &primarySelection};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, &state);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(state.manager);
    static const zwlr_data_control_source_v1_listener sourceListener{&send, &cancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &state);
    // Every type is offered on the source before it is set as the selection.
    for (const Type& type : state.types) {
        zwlr_data_control_source_v1_offer(source, type.name.c_str());
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    // The roundtrip ensures the compositor has handled set_selection before "ready" tells the test
    // that the selection is in place.
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    // Each dispatch blocks until events arrive and runs the listeners. The loop ends after a
    // cancel or when dispatching fails, for example when the connection is lost.
    while (!state.cancelled && wl_display_dispatch(display) >= 0) {
    }
    zwlr_data_control_source_v1_destroy(source);
    wl_display_disconnect(display);
    return 0;
}

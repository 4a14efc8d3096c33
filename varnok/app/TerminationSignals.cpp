/*
 * Carries termination signals to the main thread through a pipe. The handler writes each signal's
 * number as one byte into the write end. A socket notifier on the read end wakes the event loop,
 * which reads the bytes back and emits received for each one. The pipe ends live at file scope so
 * that the handler can reach them.
 */
#include "TerminationSignals.h"

#include "core/Logging.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};
constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

// Only what is safe in a signal handler: one write to the pipe.
void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // The write end is non-blocking, so the handler never waits on a full pipe.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "termination signals end the process at once: no pipe for them";
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // The read end is non-blocking, so this loop drains every byte queued since the last
        // wake-up and stops when read finds none.
        while (::read(pipeEnds[0], &byte, 1) == 1) {
            qCInfo(lcApp) << "quitting on signal" << int(byte);
            Q_EMIT received(byte);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handled) {
        ::sigaction(number, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    // Default dispositions come back before the pipe closes, so a later signal no longer writes
    // into closed descriptors.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : handled) {
        ::sigaction(number, &action, nullptr);
    }
    if (pipeEnds[0] >= 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        pipeEnds[0] = pipeEnds[1] = -1;
    }
}

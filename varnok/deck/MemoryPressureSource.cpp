#include "MemoryPressureSource.h"

#include <QSocketNotifier>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<MemoryPressureSource> MemoryPressureSource::create(QObject* parent)
{
    const int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // Wake when tasks stalled on memory for 150 ms within any second ("warning"); the kernel signals it as
    // an exceptional condition on the file. Kernels that let other users than root watch at all accept
    // only windows of whole multiples of 2 s from them: the same share over 2 s.
    bool armed = false;
    for (const char* trigger : {"some 150000 1000000", "some 300000 2000000"}) {
        if (::write(fd, trigger, std::strlen(trigger) + 1) >= 0) {
            armed = true;
            break;
        }
    }
    if (!armed) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<MemoryPressureSource>(new MemoryPressureSource(fd, parent));
}

MemoryPressureSource::MemoryPressureSource(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Exception))
{
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &MemoryPressureSource::pressure);
}

MemoryPressureSource::~MemoryPressureSource()
{
    m_notifier.reset();
    ::close(m_fd);
}

#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Tells when the system runs short of memory, from the kernel's pressure stall information
// (/proc/pressure/memory). Where the kernel offers none, there is no source.
class MemoryPressureSource : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<MemoryPressureSource> create(QObject* parent = nullptr);
    ~MemoryPressureSource() override;

Q_SIGNALS:
    void pressure();

private:
    MemoryPressureSource(int fd, QObject* parent);

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

#pragma once
// A device that passes writes on to another until a number of bytes has gone through, then
// fails every write, as a full disk or a pulled cable would. FailingSaves makes every safe save
// of its lifetime write through one.

#include "platform/safe_save.h"

#include <QIODevice>

class FailDevice final : public QIODevice
{
public:
    FailDevice(QIODevice& target, qint64 failAfter) : m_target(target), m_left(failAfter)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (size > m_left) {
            setErrorString(QStringLiteral("simulated write failure"));
            return -1;
        }
        m_left -= size;
        return m_target.write(data, size);
    }

private:
    QIODevice& m_target;
    qint64 m_left;
};

class FailingSaves
{
public:
    explicit FailingSaves(qint64 failAfter)
    {
        SafeSave::setDeviceWrapperForTests(
            [failAfter](QIODevice& file) { return std::make_unique<FailDevice>(file, failAfter); });
    }
    ~FailingSaves() { SafeSave::setDeviceWrapperForTests({}); }
    FailingSaves(const FailingSaves&) = delete;
    FailingSaves& operator=(const FailingSaves&) = delete;
};

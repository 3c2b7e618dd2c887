#include "platform/safe_save.h"

#include <QSaveFile>
#include <mutex>

namespace SafeSave
{

namespace
{
std::mutex wrapperMutex;
DeviceWrapper wrapper;

DeviceWrapper currentWrapper()
{
    std::lock_guard lock(wrapperMutex);
    return wrapper;
}
} // namespace

void setDeviceWrapperForTests(DeviceWrapper w)
{
    std::lock_guard lock(wrapperMutex);
    wrapper = std::move(w);
}

bool save(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const DeviceWrapper wrap = currentWrapper();
    const std::unique_ptr<QIODevice> wrapped = wrap ? wrap(file) : nullptr;
    QIODevice& target = wrapped ? *wrapped : static_cast<QIODevice&>(file);
    bool ok = false;
    try {
        ok = write(target);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!ok || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit(); // flushes, syncs to disk and renames
}

bool save(const QString& path, const QByteArray& bytes)
{
    return save(path, [&bytes](QIODevice& dev) { return dev.write(bytes) == bytes.size(); });
}

} // namespace SafeSave

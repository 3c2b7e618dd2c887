/*
 * Runs the whole-file writes of tables on one worker thread. save() fills a Job and enqueue() puts
 * it into the deque under m_mutex, replacing a waiting job for the same path. The worker takes
 * jobs one at a time and writes each with the mutex released. It keeps the first failure and asks
 * deliver() to emit it on the owner's thread. busy(), wait() and finish() read m_running and the
 * queue under the same mutex. The destructor sets m_stop, and the worker empties the queue before
 * the join returns.
 */
#include "store/background_save.h"

#include "platform/safe_save.h"
#include "store/lzh_container.h"

#include <QDir>
#include <QMetaObject>

// The thread starts in the initializer list. m_thread is the last member declared, so the mutex,
// condition variables and queue already exist when work() first runs.
BackgroundSave::BackgroundSave(QObject* parent) : QObject(parent), m_thread([this] { work(); }) {}

BackgroundSave::~BackgroundSave()
{
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundSave::save(const QString& path, QByteArray plain, FileForm form)
{
    Job job;
    job.path = path;
    job.plain = std::move(plain);
    job.form = form;
    enqueue(std::move(job));
}

void BackgroundSave::save(const QString& path, Table::Snapshot snapshot, FileForm form, TableJournal* journal,
                          quint64 through)
{
    Job job;
    job.path = path;
    job.snapshot = std::move(snapshot);
    job.form = form;
    job.journal = journal;
    job.through = through;
    enqueue(std::move(job));
}

void BackgroundSave::enqueue(Job job)
{
    {
        std::unique_lock lock(m_mutex);
        auto same =
            std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) { return j.path == job.path; });
        // A replacement keeps the older job's place in the queue, so the file is not pushed behind
        // later files.
        if (same != m_queue.end())
            *same = std::move(job);
        else
            m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void BackgroundSave::write(const Job& job)
{
    if (!job.journal) {
        // A job with a null plain array is a snapshot job; its stream is built here on the worker
        // thread.
        Table::saveStream(job.path, job.plain.isNull() ? job.snapshot.stream() : job.plain, job.form);
        return;
    }
    const QByteArray plain = job.snapshot.stream();
    const QByteArray bytes = job.form == FileForm::Compressed ? LzhContainer::compressTable(plain) : plain;
    // The FileId is taken from the exact bytes that go to disk, compressed or not.
    const TableJournal::FileId id = TableJournal::FileId::of(bytes);
    // The journal is told of the new file before the file replaces the old one. It is told again,
    // with rewritten(), only when saveVia succeeded.
    job.journal->noteRewrite(id, job.through);
    if (!SafeSave::saveVia(job.path, Table::temporaryFile(job.path), bytes))
        throw MedrovaError(
            QStringLiteral("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(job.path)));
    job.journal->rewritten(id, job.through);
}

bool BackgroundSave::busy() const
{
    std::unique_lock lock(m_mutex);
    return m_running || !m_queue.empty();
}

void BackgroundSave::wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running && m_queue.empty(); });
}

std::optional<MedrovaError> BackgroundSave::finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running && m_queue.empty(); });
    // The failure is taken out here, so a deliver() still queued finds nothing and emits nothing.
    return std::exchange(m_failure, std::nullopt);
}

void BackgroundSave::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Queued saves are written before stopping: each holds posted changes.
        if (m_queue.empty())
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        // Unlocked during the write, so save(), busy() and enqueue on the owner's thread do not
        // wait for a large file.
        lock.unlock();
        std::optional<MedrovaError> failure;
        try {
            write(job);
        } catch (const MedrovaError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = MedrovaError(QString::fromUtf8(e.what()));
        }
        // The snapshot and bytes are released before the lock is taken again.
        job = {};
        lock.lock();
        m_running = false;
        // While one failure waits for delivery, later failures are dropped. Only one queued
        // deliver() is pending at a time.
        if (failure && !m_failure) {
            m_failure = std::move(failure);
            QMetaObject::invokeMethod(this, &BackgroundSave::deliver, Qt::QueuedConnection);
        }
        // Waiters are woken only when the queue is empty. A job queued during the write keeps
        // wait() blocked.
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

void BackgroundSave::deliver()
{
    std::optional<MedrovaError> failure;
    {
        std::unique_lock lock(m_mutex);
        // Taken under the lock, so a failure is either emitted here or returned by finish(), never
        // both.
        failure = std::exchange(m_failure, std::nullopt);
    }
    if (failure)
        Q_EMIT failed(failure->text());
}

#include "moc_background_save.cpp"

#include "macro/macro_runner.h"

#include "macro/macro_interpreter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The hand-over between the worker and the user-interface thread uses the standard library's
// mutex and condition variable, so that every wait is a proper wait and a thread sanitizer sees
// each hand-over. Calls are queued here and the user-interface thread is only woken by name.

namespace
{

// One call handed to the user-interface thread. It lives as long as either side holds it: a
// worker that gave up waiting leaves it to the user-interface side, which then skips it.
struct UiCall {
    virtual ~UiCall() = default;
    virtual void run() = 0;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
};

template <class R> struct UiCallOf final : UiCall {
    explicit UiCallOf(std::function<R()> f) : fn(std::move(f)) {}
    void run() override { value = fn(); }
    std::function<R()> fn;
    std::optional<R> value;
};

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MedrovaError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

class WorkerHost;

} // namespace

class MacroRunnerPrivate
{
public:
    MacroRunnerPrivate(MacroRunner* q, MacroServices& ui, MacroSession& session)
        : q(q), ui(ui), session(session)
    {
    }

    // Worker side: runs fn on the user-interface thread and waits for its result. A failure
    // there comes back here as HostCallFailed; an abandoned wait returns `fallback`.
    template <class R, class F> R callOnUi(F fn, R fallback)
    {
        auto call = std::make_shared<UiCallOf<R>>(std::function<R()>(std::move(fn)));
        {
            std::unique_lock lock(mutex);
            if (abandoned)
                return fallback;
            calls.push_back(call);
        }
        QMetaObject::invokeMethod(q, "serveCalls", Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        cond.wait(lock, [&] { return call->done || abandoned; });
        if (!call->done) {
            call->abandoned = true;
            return fallback;
        }
        if (call->error)
            throw HostCallFailed(describe(call->error));
        return std::move(*call->value);
    }

    PickAction pick(const PickRequest& request)
    {
        {
            std::unique_lock lock(mutex);
            if (abandoned)
                return PickAction::cancel();
            pickAnswer.reset();
            pendingPick = request;
        }
        QMetaObject::invokeMethod(q, "showPickList", Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        cond.wait(lock, [&] { return pickAnswer || abandoned || interpreter->stopRequested(); });
        pendingPick.reset();
        return pickAnswer.value_or(PickAction::cancel());
    }

    MacroRunner* q;
    MacroServices& ui;
    MacroSession& session;

    // Made and released on the user-interface thread while no worker runs.
    std::unique_ptr<MacroHost> host;
    std::unique_ptr<MacroInterpreter> interpreter;
    std::thread worker;
    bool running = false;
    quint64 serial = 0;

    std::mutex mutex;
    std::condition_variable cond;
    // Under the mutex.
    std::deque<std::shared_ptr<UiCall>> calls;
    bool abandoned = false;                 // stopAndWait: no call will be answered
    std::optional<PickRequest> pendingPick; // the list the worker waits on
    std::optional<PickAction> pickAnswer;
    quint64 endedSerial = 0;    // the last run whose worker has finished
    std::exception_ptr failure; // what ended that run, if a host call failed
};

namespace
{

// The interpreter's host on the worker thread: every call is carried to the UI thread.
class WorkerHost final : public MacroHost
{
public:
    explicit WorkerHost(MacroRunnerPrivate& d) : d(d) {}
    bool paste(const QString& text, bool bold) override
    {
        return d.callOnUi([this, text, bold] { return d.ui.paste(text, bold); }, false);
    }
    Answer message(MessageType type, Buttons buttons, const QString& text) override
    {
        return d.callOnUi([this, type, buttons, text] { return d.ui.message(type, buttons, text); },
                          Answer::Cancel);
    }
    MacroRow patient() override
    {
        return d.callOnUi([this] { return d.ui.patient(); }, MacroRow{});
    }
    std::optional<MacroRow> synchronizeData() override
    {
        return d.callOnUi([this] { return d.ui.synchronizeData(); }, std::optional<MacroRow>{});
    }
    bool fieldMode() override
    {
        return d.callOnUi([this] { return d.ui.fieldMode(); }, false);
    }
    QDate defaultNoteDate() override
    {
        return d.callOnUi([this] { return d.ui.defaultNoteDate(); }, QDate());
    }
    QString userName() override
    {
        return d.callOnUi([this] { return d.ui.userName(); }, QString());
    }
    QString textBeforeCursor() override
    {
        return d.callOnUi([this] { return d.ui.textBeforeCursor(); }, QString());
    }
    void setFontSize(int size) override
    {
        d.callOnUi([this, size] { return d.ui.setFontSize(size), 0; }, 0);
    }
    void setFontName(const QString& name) override
    {
        d.callOnUi([this, name] { return d.ui.setFontName(name), 0; }, 0);
    }
    bool pickPrinter(const QString& argument) override
    {
        return d.callOnUi([this, argument] { return d.ui.pickPrinter(argument); }, false);
    }
    PickAction pick(const PickRequest& request) override { return d.pick(request); }
    void closePickList() override
    {
        d.callOnUi([this] { return Q_EMIT d.q->pickListClosed(), 0; }, 0);
    }

private:
    MacroRunnerPrivate& d;
};

} // namespace

MacroRunner::MacroRunner(MacroServices& ui, MacroSession& session, QObject* parent)
    : QObject(parent), d(std::make_unique<MacroRunnerPrivate>(this, ui, session))
{
}

MacroRunner::~MacroRunner()
{
    if (d->running) {
        d->interpreter->requestStop();
        endRun(false);
    }
}

bool MacroRunner::start(const QString& macroText)
{
    if (d->running)
        return false;
    d->host = std::make_unique<WorkerHost>(*d);
    d->interpreter = std::make_unique<MacroInterpreter>(*d->host, d->session);
    d->running = true;
    const quint64 serial = ++d->serial;
    MacroInterpreter* interpreter = d->interpreter.get();
    MacroRunnerPrivate* p = d.get();
    d->worker = std::thread([p, interpreter, macroText, serial] {
        std::exception_ptr failure;
        try {
            interpreter->run(macroText);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::unique_lock lock(p->mutex);
            p->endedSerial = serial;
            p->failure = failure;
        }
        QMetaObject::invokeMethod(p->q, "workerEnded", Qt::QueuedConnection);
    });
    return true;
}

bool MacroRunner::isRunning() const
{
    return d->running;
}

void MacroRunner::requestStop()
{
    if (!d->running)
        return;
    d->interpreter->requestStop();
    std::unique_lock lock(d->mutex);
    d->cond.notify_all();
}

void MacroRunner::stopAndWait()
{
    if (!d->running)
        return;
    d->interpreter->requestStop();
    endRun(true);
}

void MacroRunner::answerPick(const PickAction& action)
{
    std::unique_lock lock(d->mutex);
    if (!d->pendingPick)
        return;
    d->pickAnswer = action;
    d->cond.notify_all();
}

void MacroRunner::serveCalls()
{
    for (;;) {
        std::shared_ptr<UiCall> call;
        {
            std::unique_lock lock(d->mutex);
            if (d->calls.empty())
                return;
            call = d->calls.front();
            d->calls.pop_front();
            if (call->abandoned)
                continue;
        }
        std::exception_ptr error;
        try {
            call->run();
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(d->mutex);
        call->error = error;
        call->done = true;
        d->cond.notify_all();
    }
}

void MacroRunner::showPickList()
{
    std::optional<PickRequest> request;
    {
        std::unique_lock lock(d->mutex);
        if (!d->pendingPick || d->pickAnswer)
            return;
        request = d->pendingPick;
    }
    Q_EMIT pickListRequested(*request);
}

void MacroRunner::workerEnded()
{
    {
        std::unique_lock lock(d->mutex);
        // A notice from a run that stopAndWait() has already ended.
        if (!d->running || d->endedSerial != d->serial)
            return;
    }
    endRun(true);
}

void MacroRunner::endRun(bool emitSignals)
{
    {
        std::unique_lock lock(d->mutex);
        d->abandoned = true;
        d->cond.notify_all();
    }
    d->worker.join();
    std::exception_ptr failure;
    {
        std::unique_lock lock(d->mutex);
        d->abandoned = false;
        d->calls.clear();
        d->pendingPick.reset();
        d->pickAnswer.reset();
        failure = std::exchange(d->failure, nullptr);
    }
    d->interpreter.reset();
    d->host.reset();
    d->running = false;
    if (!emitSignals)
        return;
    if (failure)
        Q_EMIT failed(describe(failure));
    Q_EMIT finished();
}

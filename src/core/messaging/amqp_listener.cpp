/*
 * Runs one consumer on its own thread and reports to the owner in two stages. Until the consumer
 * is running, the outcome goes into the future that `start` returned; after that, messages and a
 * broken connection are emitted as signals. The owner and the worker share the atomic stop flag,
 * which the connection also receives by pointer, so this object has to outlive the thread.
 */
#include "core/messaging/amqp_listener.h"

#include "core/messaging/amqp_connection.h"
#include "core/messaging/amqp_exception.h"

#include <QThread>

namespace {

// Short enough that a stop or a replacement is honoured at once, long enough not to spin.
constexpr int kPollMs = 200;
// The broker and the station each notice a dead peer after two missed beats.
constexpr int kHeartbeatSeconds = 10;

} // namespace

AmqpListener::AmqpListener(const AmqpConnectionSettings &settings, const QString &exchange,
                           const QString &bindingKey, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_exchange(exchange)
    , m_bindingKey(bindingKey)
{
}

AmqpListener::~AmqpListener()
{
    // `run` uses this object's members, so the thread must have ended before they are destroyed.
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

QFuture<QString> AmqpListener::start()
{
    // One listener serves one start: the promise can be finished only once, and a second thread
    // would replace the pointer to the first.
    Q_ASSERT(!m_thread);
    QFuture<QString> future = m_started.future();
    m_started.start();
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("amqp-listener"));
    m_thread->start();
    return future;
}

void AmqpListener::stop()
{
    m_stop = true;
}

void AmqpListener::retire()
{
    stop();
    if (m_retired)
        return;
    m_retired = true;
    // Cuts the receivers off from signals emitted after this point. The connection made below has
    // the thread as its sender, so this call would not touch it.
    disconnect(this, nullptr, nullptr, nullptr);
    if (!m_thread || m_thread->isFinished()) {
        deleteLater();
        return;
    }
    connect(m_thread, &QThread::finished, this, &QObject::deleteLater);
}

bool AmqpListener::wait(int ms)
{
    return !m_thread || m_thread->wait(QDeadlineTimer(ms));
}

bool AmqpListener::isFinished() const
{
    return !m_thread || m_thread->isFinished();
}

void AmqpListener::run()
{
    bool started = false;
    try {
        AmqpConnection connection(m_settings, &m_stop, kHeartbeatSeconds);
        connection.openChannel();
        connection.declareExchange(m_exchange);
        const QString queue = connection.declarePrivateQueue();
        connection.bindQueue(queue, m_exchange, m_bindingKey);
        connection.consume(queue);
        // A stop that arrives during set-up still has to complete the future, so it takes the
        // error path below.
        if (m_stop)
            throw AmqpException(QStringLiteral("The listener on \"%1\" was replaced before it started").arg(m_bindingKey));

        // Set before the promise is finished, so that a later exception is emitted as `failed` and
        // does not finish the promise twice.
        started = true;
        m_started.addResult(QString());
        m_started.finish();

        QByteArray body;
        QString routingKey;
        while (!m_stop) {
            if (connection.waitDelivery(kPollMs, body, routingKey))
                emit delivered(body, routingKey);
        }
        connection.close();
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        if (!started) {
            m_started.addResult(error);
            // After a requested stop, an error while closing is expected and is not reported.
            m_started.finish();
        } else if (!m_stop) {
            emit failed(error);
        }
    }
}

/*
 * Holds one running program per user through a lock file and carries the wake-up call of a second
 * start over a local socket. The process that gets the lock listens; one that doesn't connects,
 * writes a single line and leaves. Both sides work out the socket's name for themselves, so they
 * must be built with the same folder and name.
 */
#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

SingleInstance::SingleInstance(QString runtimeDir, QString name, QObject* parent)
    : QObject(parent), dir_(runtimeDir.isEmpty() ? userRuntimeDir() : std::move(runtimeDir)), name_(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    // Closed while the lock is still held: closing later could remove the socket file a successor
    // has just created.
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

QString SingleInstance::userRuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
#ifdef Q_OS_WIN
        dir = QDir::temp().filePath(QStringLiteral("quelvo-vendas-") + qEnvironmentVariable("USERNAME"));
#else
        // The temporary folder is shared between users, so the user id keeps their folders apart.
        dir = QDir::temp().filePath(QStringLiteral("quelvo-vendas-%1").arg(::getuid()));
#endif
    }
    return dir;
}

QString SingleInstance::lockPath() const { return QDir(dir_).filePath(name_ + QStringLiteral(".lock")); }

QString SingleInstance::serverName() const
{
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the user's name keeps them apart.
    return name_ + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    // A full path puts the socket in the per-user folder.
    return QDir(dir_).filePath(name_ + QStringLiteral(".sock"));
#endif
}

bool SingleInstance::acquire()
{
    QDir().mkpath(dir_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    // With a zero timeout a second start learns at once that it lost.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A crash can leave the socket file behind, and listening on it would then fail. Holding the
    // lock means that no live owner is using it.
    QLocalServer::removeServer(serverName());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    server_->listen(serverName());
    return true;
}

void SingleInstance::onConnection()
{
    // One signal can stand for several waiting connections.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A line may arrive in pieces, so an incomplete one waits for the next readyRead; more
            // than 64 bytes without a newline end the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            if (socket->readLine(64) == kActivate) emit activateRequested();
            socket->disconnectFromServer();
        });
    }
}

// Uses blocking waits and needs no event loop. The timeout applies to each of up to three waits,
// so the default can add up to about 3 seconds.
bool SingleInstance::activateRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

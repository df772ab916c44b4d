#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

// One running program per user: a lock file in the user's runtime folder, and a local socket
// beside it on which a second start asks the first to bring its window forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeDir` empty: the user's runtime folder.
    explicit SingleInstance(QString runtimeDir = {}, QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; it then listens for "activate". A lock left by a
    // process that no longer runs is taken over.
    bool acquire();
    // Tells the running instance to show its window; false when it could not be reached.
    bool activateRunning(int timeoutMs = 1000);

    QString lockPath() const;
    QString serverName() const;

    // Names the product, so no unrelated program's lock can stop this one.
    static QString defaultName() { return QStringLiteral("quelvo-vendas-tarmelo"); }
    static QString userRuntimeDir();

signals:
    void activateRequested();

private:
    void onConnection();

    QString dir_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
